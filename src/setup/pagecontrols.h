#pragma once

#include "oltcparamstruct.h"

#include <initializer_list>

class QAbstractButton;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class QWidget;
class TMeasurementSettingsStruct;
class TNormsStruct;
class TObjectParams;

// Controls that several set-up pages share: the norm choice list, the tap-position boxes and
// the tap-changer switching parameters.

// Entry 1 of every norm choice list: limits typed by the operator.
constexpr int NormChoice_UserDefined = 1;

// Fills the norm choice of a page: "Не используются", "Заданные пользователем", then the
// templates of the type from the program directory and from "base". The boxes given are enabled
// when an entry of that name exists past entry 0, the stored limits are shown when they belong
// to the type, and last that entry (entry 0 when there is none) becomes current.
void ShowNormChoice(
    QComboBox* combo, int testMode, const TNormsStruct& norms, QDoubleSpinBox* box0, QDoubleSpinBox* box1);
// A new entry was chosen: the boxes are enabled past entry 0, and a template's limits are shown
// when its file is still there and loads; otherwise the boxes keep their values.
void ShowChosenNorms(QComboBox* combo, int index, QDoubleSpinBox* box0, QDoubleSpinBox* box1);
// An edited limit: the choice becomes "Заданные пользователем" without loading anything.
void MarkNormsUserDefined(QComboBox* combo);
// The norms as the choice says: entry 0 (or none) clears the type and the name and keeps the
// limits; any other entry gives the type, the entry's text and the limits in the boxes.
void ReadNormChoice(
    const QComboBox* combo, int testMode, TNormsStruct* norms, QDoubleSpinBox* box0, QDoubleSpinBox* box1);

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
