/*
 * Moves values between the widgets of a set-up page and the norm or measurement settings, for the
 * norm row, the tap-changer rows and the automatic stop row. The rows hold widget pointers and no
 * values of their own, so between a Show and the matching Read the widgets are the only state.
 * Norm limits pass through ApplyNormsToSpinBoxes and ReadNormsFromSpinBoxes, which pick the norm
 * field of each box by test type. The norm row tolerates null pointers; the other two use theirs
 * directly, so these must be set first.
 */
#include "pagerows.h"

#include "measurementsettingsstruct.h"
#include "normsstruct.h"
#include "normsstructfile.h"
#include "normtemplates.h"
#include "objectparams.h"
#include "setuphelpers.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cmath>

namespace {
// Entries 0 and 1 are the fixed ones Show adds, so a template, whose item data ShowChosen reads as
// a file path, starts at 2.
constexpr int Choice_FirstTemplate = 2;
} // namespace

void TPageNorms::Show(int testMode, const TNormsStruct& norms) const
{
    if (!Combo)
        return;
    Combo->clear();
    Combo->addItem(QStringLiteral("Не используются"));
    Combo->addItem(QStringLiteral("Заданные пользователем"));
    FillNormsComboBox(NormsProgramDir(), testMode, Combo);
    FillNormsComboBox(NormsBaseDir(), testMode, Combo);
    Combo->setCurrentIndex(0);
    Combo->setEnabled(Combo->count() > 1);
    // findText gives -1 for an absent name, so a missing template and entry 0 both leave the boxes
    // disabled. A name that differs only in case counts as absent.
    const int found = Combo->findText(norms.Name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    for (QDoubleSpinBox* box : Boxes) {
        if (box)
            box->setEnabled(found > 0);
    }
    if (norms.TestMode == testMode)
        ApplyNormsToSpinBoxes(testMode, &norms, Boxes[0], Boxes[1], Boxes[2]);
    Combo->setCurrentIndex(found < 0 ? 0 : found);
}

void TPageNorms::Read(int testMode, TNormsStruct* norms) const
{
    if (!Combo || !norms)
        return;
    // The index is -1 when nothing is current, which is treated as entry 0.
    if (Combo->currentIndex() <= 0) {
        norms->TestMode = 0;
        norms->Name.clear();
        return;
    }
    norms->TestMode = testMode;
    norms->Name = Combo->currentText();
    ReadNormsFromSpinBoxes(testMode, norms, Boxes[0], Boxes[1], Boxes[2]);
}

void TPageNorms::ShowChosen(int index) const
{
    for (QDoubleSpinBox* box : Boxes) {
        if (box)
            box->setEnabled(index > 0);
    }
    if (!Combo || index < Choice_FirstTemplate)
        return;
    const QString path = Combo->itemData(index).toString();
    if (!QFileInfo::exists(path))
        return;
    TNormsStructFile file;
    // The type stored in the template, not the page's, decides which fields go to the boxes.
    if (file.LoadFromFile(path))
        ApplyNormsToSpinBoxes(file.TestMode, &file, Boxes[0], Boxes[1], Boxes[2]);
}

void TPageNorms::MarkUserDefined() const
{
    if (!Combo)
        return;
    // Without the blocker the index change would reach the page as if the operator had chosen the
    // entry. Signals return to their former state when the method ends.
    const QSignalBlocker blocker(Combo);
    Combo->setCurrentIndex(UserDefined);
}

void TPageTapRows::Show(const TObjectParams& nameplate, const TMeasurementSettingsStruct& settings, int oltcWinding,
    int nltcWinding, TOLTCParamStruct* params) const
{
    // Hidden or not, the position boxes hold the positions the test came with (the page shows the
    // transformer's record over them at the end of its fill): they are written back.
    SetTapBox(OLTCTap, nameplate, nameplate.OLTC, settings.LTCPos);
    SetTapBox(NLTCTap, nameplate, nameplate.NLTC, settings.PBVPos);
    if (oltcWinding >= 0) {
        (settings.LTCActive == 0 ? OLTCManual : OLTCAuto)->setChecked(true);
        SetTapBox(OLTCStart, nameplate, oltcWinding, settings.OLTC0);
        SetTapBox(OLTCEnd, nameplate, oltcWinding, settings.OLTC1);
        *params = OLTCParamsOf(settings);
    }
    NLTCTap->setEnabled(nltcWinding >= 0);
    if (nltcWinding >= 0) {
        // The settings hold a single range, OLTC0 to OLTC1, for either changer; LTCChange, written
        // by ReadRange, tells whose it is.
        SetTapBox(NLTCStart, nameplate, nltcWinding, settings.OLTC0);
        SetTapBox(NLTCEnd, nameplate, nltcWinding, settings.OLTC1);
    }
}

bool TPageTapRows::ReadRange(
    bool oltcRange, bool nltcRange, const TOLTCParamStruct& params, TMeasurementSettingsStruct* settings) const
{
    if (oltcRange) {
        settings->LTCActive = OLTCAuto->isChecked() ? 1 : 0;
        settings->OLTC0 = OLTCStart->value();
        settings->OLTC1 = OLTCEnd->value();
        PutOLTCParams(params, settings);
        settings->LTCChange = 1;
        return true;
    }
    if (nltcRange) {
        settings->OLTC0 = NLTCStart->value();
        settings->OLTC1 = NLTCEnd->value();
        settings->LTCChange = 2;
        return true;
    }
    return false;
}

bool TPageTapRows::CheckPositions(bool oltcRange, bool nltcRange) const
{
    if (oltcRange && !CheckTapInRange(OLTCTap, OLTCStart, OLTCEnd, true))
        return false;
    // With neither changer stepped there is nothing to check and the result is true.
    return !nltcRange || CheckTapInRange(NLTCTap, NLTCStart, NLTCEnd, false);
}

void TPageAutoStop::Show(const TMeasurementSettingsStruct& settings) const
{
    if (settings.R_mode == 0) {
        Off->setChecked(true);
    } else if (settings.R_mode == 1) {
        On->setChecked(true);
        Percent->setValue(settings.RLimit / 100.0);
        Time->setValue(settings.RTime);
    }
}

void TPageAutoStop::Read(TMeasurementSettingsStruct* settings) const
{
    if (On->isChecked()) {
        settings->R_mode = 1;
        // Rounding matters because 0.29 * 100.0 is slightly below 29 in binary; a plain cast would
        // store 28, lround stores 29.
        settings->RLimit = int(std::lround(Percent->value() * 100.0));
        settings->RTime = Time->value();
    } else {
        settings->R_mode = 0;
    }
}
