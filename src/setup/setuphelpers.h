#pragma once

#include <QString>

class QComboBox;
class QDoubleSpinBox;
class TMeasurementSettingsStruct;
class TNormsStruct;
class TObjectLevel;
class TObjectParams;
class TSetupMeasurementWinTemplate;

// The short name of one measurement: method, winding or phase pair and tap position, for
// example "КТ A РПН 5". It titles the steps of a test program too. Without a transformer the
// phase and winding labels are left out.
QString MeasurementShortDescription(const TMeasurementSettingsStruct& settings, const TObjectParams* object, int phase);

// The letter of a phase (0 to 2) in a phase notation: 1 "U", "V", "W"; 2 "1", "2", "3"; any
// other the Cyrillic "А" with the Latin "B", "C". Empty for another phase.
QString PhaseLetter(int notation, int phase);

// Phase codes (settings key "Phase"): 0 three phases at once, 1-3 one phase, 4 the phases one
// after another, 5-7 the line pairs A-B, B-C, C-A, 8 the line pairs one after another.
QString PhaseIconPath(int code);
// Empty without a record or for an unknown code.
QString PhaseCaption(const TObjectParams* record, int code);
// Appends the entry of one phase code (icon, text, the code as data); without a transformer the
// captions of a three-phase one in notation 0.
void FillPhaseComboBox(QComboBox* combo, const TObjectLevel* object, int code);

// The scheme preview behind every page's scheme button: the scheme of the settings the form
// holds now; nothing without a transformer.
void ShowSchemeForSettings(TSetupMeasurementWinTemplate* page);

// Test types that have norms.
bool HasNorms(int testMode);
// The caption of norm box 0 to 2 of a test type; empty where the type has none.
QString NormCaption(int testMode, int index);
// Shows the limits of the type in the given boxes (any may be null); a type without norms hides
// them all and leaves their signals blocked.
void ApplyNormsToSpinBoxes(
    int testMode, const TNormsStruct* norms, QDoubleSpinBox* box0, QDoubleSpinBox* box1, QDoubleSpinBox* box2);
// Reads the limits of the type back; false, and nothing stored, for a type without norms.
bool ReadNormsFromSpinBoxes(
    int testMode, TNormsStruct* norms, QDoubleSpinBox* box0, QDoubleSpinBox* box1, QDoubleSpinBox* box2);
