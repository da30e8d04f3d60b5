/*
 * Gives result windows their common font and colours, and fills their status and error labels from
 * the unit's last status, or with the initialisation notice while there has been none.
 */
#include "resultwinhelpers.h"

#include "constants.h"
#include "devicetexts.h"
#include "hardwareinterface.h"
#include "statusstruct.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

QFont ResultWinFont(int points)
{
    QFont font(QStringLiteral("Liberation Sans"), points);
    font.setBold(true);
    return font;
}

void SetLabelColour(QLabel* label, const QColor& colour)
{
    // A widget hands out its palette read-only, so a copy is changed and set back; the other
    // colours stay as they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QPalette SelectionKeepingPalette(QPalette palette)
{
    palette.setBrush(QPalette::Inactive, QPalette::Highlight, palette.brush(QPalette::Active, QPalette::Highlight));
    palette.setBrush(
        QPalette::Inactive, QPalette::HighlightedText, palette.brush(QPalette::Active, QPalette::HighlightedText));
    return palette;
}

void KeepSelectionColours(QWidget* widget)
{
    widget->setPalette(SelectionKeepingPalette(widget->palette()));
}

bool UnitStatusReceived()
{
    return HardwareInterface && HardwareInterface->StatusReceived;
}

void ShowUnitStatus(QLabel* statusLabel, QLabel* errorLabel, const TStatusStruct* status, int averages)
{
    if (!UnitStatusReceived()) {
        statusLabel->setText(HardwareInitNotice);
        // The minimum size follows the notice, so that the layout cannot cut it short.
        statusLabel->setMinimumSize(statusLabel->sizeHint());
        statusLabel->show();
        SetErrorLabelText(errorLabel, QString());
        return;
    }
    if (!status) {
        SetErrorLabelText(errorLabel, QString());
        return;
    }
    // The line sets the averages made so far, from the status, against the number the test asks
    // for.
    statusLabel->setText(DeviceStatusLine(*status, status->Avrgs, averages));
    SetErrorLabelText(errorLabel, status->Errors != 0 ? DeviceErrorsText(unsigned(status->Errors)) : QString());
}
