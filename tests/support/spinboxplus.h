/*
 * Asks a spin box's style for the rectangle of its up button, in the spin box's own coordinates.
 */
#pragma once

#include <QAbstractSpinBox>
#include <QRect>
#include <QStyle>
#include <QStyleOptionSpinBox>

// The "+" of a spin box, where the frame's style draws it.
inline QRect PlusOf(QAbstractSpinBox* spin)
{
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.buttonSymbols = spin->buttonSymbols();
    option.frame = spin->hasFrame();
    option.subControls
        = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    // Both steps are given as enabled whatever the value, so the option does not reflect a box at
    // its limit.
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    return spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, spin);
}
