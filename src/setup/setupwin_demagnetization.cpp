/*
 * Moves the settings of a demagnetization between a TMeasurementSettingsStruct and the form:
 * winding, phase, current and voltage. SettingsToForm offers only the windings and phases that
 * suit the nameplate, and FormToSettings reads the choice back.
 */
#include "setupwin_demagnetization.h"

#include "constants.h"
#include "objectparams.h"
#include "setuphelpers.h"
#include "ui_setupwin_demagnetization.h"

TSetupWin_Demagnetization::TSetupWin_Demagnetization(QWidget* parent)
    : TSetupMeasurementWinTemplate(parent)
    , ui(std::make_unique<Ui::TSetupWin_Demagnetization>())
{
    ui->setupUi(this);
    ConnectPageButtons();
}

TSetupWin_Demagnetization::~TSetupWin_Demagnetization() = default;

void TSetupWin_Demagnetization::InitSetupWin(
    TObjectLevel* object, TTestLevel* test, const QString& name, const QString& comment)
{
    // The result can be ignored, since this page has no steps of its own to follow.
    InitCommon(object, test, name, comment);
}

void TSetupWin_Demagnetization::SettingsToForm(TObjectLevel* object, const TMeasurementSettingsStruct* settings)
{
    // Comes first because it sets Object, which Nameplate depends on, and the Settings copy read
    // below.
    TSetupMeasurementWinTemplate::SettingsToForm(object, settings);
    const TObjectParams& nameplate = Nameplate();

    ui->radioButton_HV->setText(QStringLiteral("ВН"));
    ui->radioButton_MV->setText(QStringLiteral("СН"));
    // Only a three-winding transformer offers the MV winding. For others HV is checked even if the
    // record holds 1, so FormToSettings then writes 0.
    if (nameplate.Windings == 3) {
        ui->radioButton_MV->setEnabled(true);
        ui->radioButton_MV->show();
        (Settings.Windings == 1 ? ui->radioButton_MV : ui->radioButton_HV)->setChecked(true);
    } else {
        ui->radioButton_MV->hide();
        ui->radioButton_HV->setChecked(true);
    }

    QComboBox* phases = ui->comboBox_Type;
    phases->clear();
    // The entries of code 4 go in ahead of the rest, which makes them the default at index 0.
    if (nameplate.Phases == 0)
        FillPhaseComboBox(phases, Object, 4);
    for (int code : {1, 2, 3})
        FillPhaseComboBox(phases, Object, code);
    int current = 0;
    // A stored phase outside 0 to 8 or missing from the list ends at index 0; qMax lifts the -1 of
    // a failed search.
    if (Settings.Phase >= 0 && Settings.Phase <= 8)
        current = qMax(0, phases->findData(Settings.Phase));
    phases->setCurrentIndex(current);

    ui->doubleSpinBox_Current->setValue(Settings.Current);
    ui->doubleSpinBox_Voltage->setValue(Settings.Voltage);
}

bool TSetupWin_Demagnetization::FormToSettings(TMeasurementSettingsStruct* out, QString* name, QString* comment)
{
    // With a null out nothing is written, not even the name, and the result is false.
    if (!out)
        return false;
    if (name)
        *name = ui->lineEdit_Name->text();
    // Fixed values first. Winding, phase, voltage and current are overwritten from the controls
    // below, while Averages and HVLVTest stay 0.
    out->TestMode = TDevice::Test_Demagnetization;
    out->Averages = 0;
    out->Phase = Nameplate().Phases == 1 ? 1 : 4;
    out->HVLVTest = 0;
    out->Windings = 0;
    out->Voltage = 0.0;
    out->Current = 5.0;

    out->Windings = ui->radioButton_MV->isChecked() ? 1 : 0;
    // An empty selection is stored as -1, which SettingsToForm later shows as the first entry.
    out->Phase = ui->comboBox_Type->currentIndex() >= 0 ? ui->comboBox_Type->currentData().toInt() : -1;
    out->Current = ui->doubleSpinBox_Current->value();
    out->Voltage = ui->doubleSpinBox_Voltage->value();
    if (comment)
        *comment = ui->plainTextEdit_Comment->toPlainText();
    return true;
}
