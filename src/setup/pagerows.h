#pragma once

#include "oltcparamstruct.h"
#include "pagecontrols.h"

#include <array>

class QAbstractButton;
class QComboBox;
class QDoubleSpinBox;
class QObject;
class QSpinBox;
class TMeasurementSettingsStruct;
class TNormsStruct;
class TObjectParams;

// The norm row of a set-up page: the choice list "comboBox_Norms" and up to three limit boxes
// (a box a page does not show is left null).
struct TPageNorms {
    // Entry 1 of every choice: limits typed by the operator.
    static constexpr int UserDefined = 1;

    QComboBox* Combo = nullptr;
    std::array<QDoubleSpinBox*, 3> Boxes{};

    // Fills the choice: "Не используются", "Заданные пользователем", then the templates of the
    // type from the program directory and from "base"; the boxes are enabled when the stored
    // name is found past entry 0, the stored limits are shown when they belong to the type, and
    // last that entry (entry 0 when none) becomes current.
    void Show(int testMode, const TNormsStruct& norms) const;
    // The choice says what is written: entry 0 (or none) clears the type and the name and keeps
    // the limits; another entry gives the type, the entry's text and the boxes' limits.
    void Read(int testMode, TNormsStruct* norms) const;
    // A newly chosen entry enables the boxes past entry 0 and shows a template's limits when its
    // file is still there and loads; otherwise the boxes keep their values.
    void ShowChosen(int index) const;
    // An edited limit: the choice becomes "Заданные пользователем" without loading anything.
    void MarkUserDefined() const;
};

// The tap-changer rows of a page that steps through positions: the present position of either
// changer and the range of the one being stepped, with the on-load changer's automation.
struct TPageTapRows {
    QSpinBox* OLTCTap = nullptr;
    QSpinBox* NLTCTap = nullptr;
    QAbstractButton* OLTCAuto = nullptr;
    QAbstractButton* OLTCManual = nullptr;
    QSpinBox* OLTCStart = nullptr;
    QSpinBox* OLTCEnd = nullptr;
    QSpinBox* NLTCStart = nullptr;
    QSpinBox* NLTCEnd = nullptr;

    // The rows of a form that names its widgets as the stepping pages do.
    template <typename TForm> static TPageTapRows Of(const TForm& form)
    {
        return {form.spinBox_OLTCTap, form.spinBox_NLTCTap, form.radioButton_OLTCAuto, form.radioButton_OLTCManual,
            form.spinBox_OLTCStart, form.spinBox_OLTCEnd, form.spinBox_NLTCStart, form.spinBox_NLTCEnd};
    }

    // Shows the stored positions (the page's fill puts the record's counts over them), and the
    // range and automation of a changer that sits on a tested winding (oltcWinding, nltcWinding;
    // -1 none); the on-load changer's timing goes to params.
    void Show(const TObjectParams& nameplate, const TMeasurementSettingsStruct& settings, int oltcWinding,
        int nltcWinding, TOLTCParamStruct* params) const;
    // Writes the range of the changer being stepped (the on-load one first) with its "LTCChange";
    // false, writing nothing, when neither is.
    bool ReadRange(
        bool oltcRange, bool nltcRange, const TOLTCParamStruct& params, TMeasurementSettingsStruct* settings) const;
    // The present position of the changer being stepped lies in its range; the page's message
    // when it does not.
    bool CheckPositions(bool oltcRange, bool nltcRange) const;
};

// The automatic stop row of the resistance pages: off or on, and when on the settling limit in
// percent ("RLimit" holds hundredths) and the time it must hold.
struct TPageAutoStop {
    QAbstractButton* Off = nullptr;
    QAbstractButton* On = nullptr;
    QDoubleSpinBox* Percent = nullptr;
    QSpinBox* Time = nullptr;

    template <typename TForm> static TPageAutoStop Of(const TForm& form)
    {
        return {form.radioButton_AutoOff, form.radioButton_AutoOn, form.doubleSpinBox_Percent, form.spinBox_Time};
    }

    // A stored mode other than 0 and 1 leaves the row as it is.
    void Show(const TMeasurementSettingsStruct& settings) const;
    // Writes "R_mode", and "RLimit" and "RTime" when the stop is on.
    void Read(TMeasurementSettingsStruct* settings) const;
};
