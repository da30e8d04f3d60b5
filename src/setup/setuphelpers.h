#pragma once

#include <QString>

class TMeasurementSettingsStruct;
class TObjectParams;

// The short name of one measurement: method, winding or phase pair and tap position, for
// example "КТ A РПН 5". It titles the steps of a test program too. Without a transformer the
// phase and winding labels are left out.
QString MeasurementShortDescription(const TMeasurementSettingsStruct& settings, const TObjectParams* object, int phase);
