#pragma once

#include "oltcparamstruct.h"
#include "pagecontrols.h"

#include <array>

class QComboBox;
class QDoubleSpinBox;
class QObject;
class QSpinBox;
class TMeasurementSettingsStruct;
class TNormsStruct;
class TObjectParams;

// The norm row of a set-up page: the choice list "comboBox_Norms" and up to three limit boxes.
struct TPageNorms {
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
    // file is still there and loads; an edited limit makes the choice "Заданные пользователем"
    // without loading anything.
    void Connect(QObject* context) const;
};

