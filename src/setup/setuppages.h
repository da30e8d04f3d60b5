#pragma once

class QWidget;
class TSetupMeasurementWinTemplate;

// The set-up page of a test type, created with the given parent (a frame's content host); null
// for a type that has no page.
TSetupMeasurementWinTemplate* CreateSetupPage(int testMode, QWidget* parent);
