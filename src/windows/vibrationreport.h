#pragma once

class QWidget;
class TMeasurementLevel;

void ShowVibrationDiagReport(QWidget* frame, TMeasurementLevel* first, TMeasurementLevel* second);
