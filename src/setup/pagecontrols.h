#pragma once

#include "oltcparamstruct.h"

#include <initializer_list>

class QAbstractButton;
class QSpinBox;
class QWidget;
class TMeasurementSettingsStruct;
class TObjectParams;

// Controls that several set-up pages share: the tap-position boxes and the tap-changer switching
// parameters (the norm and tap rows as a whole are in pagerows.h).

// A tap-position box showing a position; its range ends at the tap count of the winding when the
// winding (0 to 2) has taps, and stays as it is otherwise.
void SetTapBox(QSpinBox* box, const TObjectParams& nameplate, int winding, int position);
// Whether the current position lies between start and end, in either order; refuses with the
// page's message ("РПН" for the on-load changer, else "ПБВ") when it does not.
bool CheckTapInRange(const QSpinBox* tap, const QSpinBox* start, const QSpinBox* end, bool onLoadChanger);
// The swap button of a tap range.
void ConnectRangeSwap(QAbstractButton* button, QSpinBox* start, QSpinBox* end);
// Measurement with averaging enables the count, continuous measurement disables it.
void ConnectAveraging(QAbstractButton* measure, QAbstractButton* generate, QSpinBox* averages);
void SetWidgetsVisible(bool visible, std::initializer_list<QWidget*> widgets);
void SetWidgetsEnabled(bool enabled, std::initializer_list<QWidget*> widgets);
// Whether a winding (0 HV, 1 MV, 2 LV) belongs to a winding pair (0 HV-LV, 1 HV-MV, 2 MV-LV).
bool PairHoldsWinding(int pair, int winding);

// The tap-changer parameters a page starts with: pulse 2000 ms, switching 7000 ms.
TOLTCParamStruct DefaultOLTCParams();
// The parameters the settings carry ("LTCPulse", "LTCSwitch").
TOLTCParamStruct OLTCParamsOf(const TMeasurementSettingsStruct& settings);
// Writes them back; the switching time is never shorter than the pulse.
void PutOLTCParams(const TOLTCParamStruct& params, TMeasurementSettingsStruct* settings);
