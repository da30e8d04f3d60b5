/*
 * Fills and reads the settings page on which the unit is used as a power source. The row number of
 * a source ties everything together: it is the index into Sources and PowerSourceModes and the
 * button id in SourceGroup. SettingsToForm finds the row for the stored settings, applies its
 * limits and then fills in the values; a click on a source applies the limits alone.
 * FormToSettings takes the row back from the group and stores the mode's type and regime with the
 * values from the form.
 */
#include "setupwin_usermeasurement.h"

#include "constants.h"
#include "objectlevel.h"
#include "pagecontrols.h"
#include "testlevel.h"
#include "ui_setupwin_usermeasurement.h"

#include <QButtonGroup>
#include <QStandardItemModel>

namespace {
// Rows from this one on count as DC: they accept negative values and have the frequency box
// disabled. The order of the rows must keep to this split.
constexpr int FirstDCRow = 8;
constexpr int StepUpRow = 4;
constexpr int MaxAveragesHighCurrent = 10;

struct TPhaseEntry {
    const char* Icon;
    const char* Text;
    int Phase;
    int Side;
};
// The position in this table is also the index in the combo box. Each side takes four entries,
// three-phase first, so an entry is found as side start plus phase: LV phase 2 is 4 + 2 = 6, LVb.
constexpr TPhaseEntry PhaseEntries[] = {
    {":/images/phase_color_3.png", "HV 3 фазы", 0, 0},
    {":/images/phase_color_a.png", "HVA (Ж)", 1, 0},
    {":/images/phase_color_b.png", "HVB (З)", 2, 0},
    {":/images/phase_color_c.png", "HVC (К)", 3, 0},
    {":/images/phase_color_3.png", "LV 3 фазы", 0, 1},
    {":/images/phase_color_a.png", "LVa (Ж)", 1, 1},
    {":/images/phase_color_b.png", "LVb (З)", 2, 1},
    {":/images/phase_color_c.png", "LVc (К)", 3, 1},
};
constexpr int EntryHV3 = 0;
constexpr int EntryLV3 = 4;

// Tells which quantity is driven. For these types the current is the test value and the voltage is
// the limit; for the others it is the reverse.
bool IsCurrentSource(int testMode)
{
    return testMode == 257 || testMode == 258 || testMode == 263 || testMode == 264;
}

// The 100 A sources measure only with averaging, at most ten times.
bool IsHighCurrentRow(int row)
{
    return row == 7 || row == 14;
}

// A combo box has no call to disable one entry, so this goes through its item model and does
// nothing if the model is of another kind. The entry must already be in the list.
void SetEntryEnabled(QComboBox* combo, int entry, bool enabled)
{
    if (auto* model = qobject_cast<QStandardItemModel*>(combo->model()))
        model->item(entry)->setEnabled(enabled);
}
} // namespace

TSetupWin_UserMeasurement::TSetupWin_UserMeasurement(QWidget* parent)
    : TSetupMeasurementWinTemplate(parent)
    , ui(std::make_unique<Ui::TSetupWin_UserMeasurement>())
{
    ui->setupUi(this);
    ConnectPageButtons();
    ConnectAveraging(ui->radioButton_Measure, ui->radioButton_Generate, ui->spinBox_Avg);
    // Must be in the same order as PowerSourceModes, because the index serves both.
    Sources = {ui->radioButton_11, ui->radioButton_12, ui->radioButton_13, ui->radioButton_14, ui->radioButton_15,
        ui->radioButton_21, ui->radioButton_22, ui->radioButton_23, ui->radioButton_31, ui->radioButton_32,
        ui->radioButton_33, ui->radioButton_34, ui->radioButton_41, ui->radioButton_42, ui->radioButton_43};
    // The buttons sit in four group boxes but are one choice.
    SourceGroup = new QButtonGroup(this);
    SourceGroup->setObjectName(QStringLiteral("buttonGroup"));
    for (int row = 0; row < SourceCount; ++row) {
        SourceGroup->addButton(Sources[row], row);
        Sources[row]->setText(PowerSourceModes[row].Name);
        connect(Sources[row], &QRadioButton::clicked, this, [this, row] { ApplySourceLimits(row); });
    }
}

TSetupWin_UserMeasurement::~TSetupWin_UserMeasurement() = default;

void TSetupWin_UserMeasurement::InitSetupWin(
    TObjectLevel* object, TTestLevel* test, const QString& name, const QString& comment)
{
    InitCommon(object, test, name, comment);
}

// An exact match of type and regime wins. Otherwise types 260, 263 and 264 still lead to a row of
// their own, so 264 with an unlisted regime gives row 7; anything else gives row 0.
int TSetupWin_UserMeasurement::SourceModeIndex(const TMeasurementSettingsStruct& settings)
{
    for (int row = 0; row < SourceCount; ++row) {
        if (PowerSourceModes[row].TestMode == settings.TestMode && PowerSourceModes[row].Regime == settings.Regime)
            return row;
    }
    switch (settings.TestMode) {
    case 260:
        return 4;
    case 263:
        return 14;
    case 264:
        return 7;
    default:
        return 0;
    }
}

void TSetupWin_UserMeasurement::ApplySourceLimits(int row)
{
    if (row < 0 || row >= SourceCount || !Sources[row]->isChecked())
        return;
    const TPowerSourceMode& mode = PowerSourceModes[row];
    QComboBox* phase = ui->comboBox_Phase;
    // Disabling an entry does not deselect it, so a three-phase choice is first moved to the first
    // phase of the same side: 0 becomes 1, 4 becomes 5.
    if (mode.SinglePhase) {
        if (phase->currentIndex() == EntryHV3)
            phase->setCurrentIndex(EntryHV3 + 1);
        else if (phase->currentIndex() == EntryLV3)
            phase->setCurrentIndex(EntryLV3 + 1);
    }
    SetEntryEnabled(phase, EntryHV3, !mode.SinglePhase);
    SetEntryEnabled(phase, EntryLV3, !mode.SinglePhase);

    const bool dc = row >= FirstDCRow;
    ui->doubleSpinBox_Voltage->setRange(dc ? -mode.MaxVoltage : 0.0, mode.MaxVoltage);
    ui->doubleSpinBox_Current->setRange(dc ? -mode.MaxCurrent : 0.0, mode.MaxCurrent);
    // The limiting quantity is preset to the most the source allows, while the driven one keeps
    // its value as far as the new range permits.
    if (IsCurrentSource(mode.TestMode)) {
        ui->label_Voltage->setText(QStringLiteral("Предельное значение напряжения, В"));
        ui->label_Current->setText(QStringLiteral("Испытательный ток, A"));
        ui->doubleSpinBox_Voltage->setValue(mode.MaxVoltage);
    } else {
        ui->label_Voltage->setText(QStringLiteral("Испытательное напряжение, В"));
        ui->label_Current->setText(QStringLiteral("Предельное значение тока, A"));
        ui->doubleSpinBox_Current->setValue(mode.MaxCurrent);
    }
    ui->doubleSpinBox_Freq->setEnabled(!dc);
    const bool high = IsHighCurrentRow(row);
    // Measuring is selected before the other button is disabled, or the disabled choice would stay
    // checked.
    if (high)
        ui->radioButton_Measure->setChecked(true);
    ui->radioButton_Generate->setEnabled(!high);
    ui->spinBox_Avg->setMaximum(high ? MaxAveragesHighCurrent : 100);
}

void TSetupWin_UserMeasurement::SettingsToForm(TObjectLevel* object, const TMeasurementSettingsStruct* settings)
{
    TSetupMeasurementWinTemplate::SettingsToForm(object, settings);
    const TMeasurementSettingsStruct& s = Settings;
    QComboBox* phase = ui->comboBox_Phase;
    // The form can be filled more than once, so old entries are removed first.
    phase->clear();
    for (const TPhaseEntry& entry : PhaseEntries)
        phase->addItem(QIcon(QString::fromLatin1(entry.Icon)), QString::fromUtf8(entry.Text));
    phase->setIconSize(QSize(57, 20));
    // A phase outside 1 to 3 is shown as three-phase.
    const int single = s.Phase >= 1 && s.Phase <= 3 ? s.Phase : 0;
    phase->setCurrentIndex((s.HVLVTest == 1 ? EntryLV3 : EntryHV3) + single);

    const int row = SourceModeIndex(s);
    Sources[row]->setChecked(true);
    // Must come before the values: it presets one of them to its maximum, and the boxes would
    // clamp stored values to the ranges of the previous source.
    ApplySourceLimits(row);
    ui->doubleSpinBox_Voltage->setValue(s.Voltage);
    ui->doubleSpinBox_Current->setValue(s.Current);
    ui->doubleSpinBox_Freq->setValue(s.Freq);
    (s.Averages != 0 ? ui->radioButton_Measure : ui->radioButton_Generate)->setChecked(true);
    ui->spinBox_Avg->setEnabled(s.Averages != 0);
    if (s.Averages != 0)
        ui->spinBox_Avg->setValue(s.Averages);
}

bool TSetupWin_UserMeasurement::FormToSettings(TMeasurementSettingsStruct* out, QString* name, QString* comment)
{
    if (name)
        *name = ui->lineEdit_Name->text();
    // Without a target the name is still delivered and the call succeeds, but the comment is not
    // filled in.
    if (!out)
        return true;
    TMeasurementSettingsStruct& s = *out;
    // With no button checked the id is -1, which is turned into row 0. The phase index below is
    // treated the same way.
    const int row = qMax(0, SourceGroup->checkedId());
    const TPowerSourceMode& mode = PowerSourceModes[row];
    s.TestMode = mode.TestMode;
    s.Regime = mode.Regime;
    const TPhaseEntry& entry = PhaseEntries[qMax(0, ui->comboBox_Phase->currentIndex())];
    s.Phase = entry.Phase;
    s.HVLVTest = entry.Side;
    s.Voltage = ui->doubleSpinBox_Voltage->value();
    s.Current = ui->doubleSpinBox_Current->value();
    s.Freq = ui->doubleSpinBox_Freq->value();
    // The limit takes the sign of the driven quantity.
    if (row >= FirstDCRow && s.Current != 0.0 && s.Voltage != 0.0 && (s.Current < 0.0) != (s.Voltage < 0.0)) {
        // With a current source, -10 A and 50 V are stored as -10 A and -50 V; with a voltage
        // source it is the current that flips. A zero has no sign to match and is left alone.
        if (IsCurrentSource(mode.TestMode))
            s.Voltage = -s.Voltage;
        else
            s.Current = -s.Current;
    }
    // This source is stored without a current limit, whatever the box shows.
    if (row == StepUpRow)
        s.Current = 0.0;
    s.Averages = ui->radioButton_Measure->isChecked() ? ui->spinBox_Avg->value() : 0;
    // Overrides the line above: a high-current row gets 1 to 10 averages even if the generate
    // button is checked.
    if (IsHighCurrentRow(row))
        s.Averages = qBound(1, ui->spinBox_Avg->value(), MaxAveragesHighCurrent);
    if (comment)
        *comment = ui->plainTextEdit_Comment->toPlainText();
    return true;
}
