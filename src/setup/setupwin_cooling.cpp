/*
 * Moves the settings of a cooling test between a TMeasurementSettingsStruct and the form.
 * SettingsToForm copies the record through the base class, then sets the arrangement, phase, tap
 * positions, current and cooling values; FormToSettings rebuilds a record from the same controls.
 * Both treat Regime as a set of bits, so a change to the coding has to be made in both.
 * TypeChanged and CheckedAutoStop keep captions and enabled states in step with the radio buttons,
 * after user clicks and at the end of each filling.
 */
#include "setupwin_cooling.h"

#include "constants.h"
#include "hardwareinterface.h"
#include "objectlevel.h"
#include "pagerows.h"
#include "setuphelpers.h"
#include "ui_setupwin_cooling.h"

namespace {
// Separate bits that can be combined: 4 + 8 = 12 is the external short with three windings, and
// adding 2 gives 14 for its second range.
constexpr int Regime_SecondRange = 2;
constexpr int Regime_ExternalShort = 4;
constexpr int Regime_ThreeWindings = 8;
constexpr double MaxCurrent = 100.0;

// Whether the unit can take the 100 A arrangements; until it has answered it is taken as able.
bool UnitTakes100A()
{
    return (HardwareInterface ? HardwareInterface->DeviceStruct.HwrTypeR : TDeviceStruct().HwrTypeR) > 0;
}
} // namespace

TSetupWin_Cooling::TSetupWin_Cooling(QWidget* parent)
    : TSetupMeasurementWinTemplate(parent)
    , ui(std::make_unique<Ui::TSetupWin_Cooling>())
{
    ui->setupUi(this);
    ConnectPageButtons();
}

TSetupWin_Cooling::~TSetupWin_Cooling() = default;

void TSetupWin_Cooling::InitSetupWin(
    TObjectLevel* object, TTestLevel* test, const QString& name, const QString& comment)
{
    // InitCommon runs on each call, but the connections are made once; connecting again would run
    // the slots twice per click.
    if (!InitCommon(object, test, name, comment) || Connected)
        return;
    Connected = true;
    // The clicked signal comes from the user and not from setChecked, which is why SettingsToForm
    // calls both slots itself.
    for (QRadioButton* type :
        {ui->radioButton_2x33, ui->radioButton_3x33, ui->radioButton_2x100, ui->radioButton_3x100})
        connect(type, &QRadioButton::clicked, this, &TSetupWin_Cooling::TypeChanged);
    for (QRadioButton* stop : {ui->radioButton_AutoOff, ui->radioButton_AutoOn})
        connect(stop, &QRadioButton::clicked, this, &TSetupWin_Cooling::CheckedAutoStop);
}

void TSetupWin_Cooling::SettingsToForm(TObjectLevel* object, const TMeasurementSettingsStruct* settings)
{
    // Declared first so that it lives until the method ends, after the position boxes have been
    // set.
    const TFormFill fill(this);
    // Has to come before the rest: it refreshes Settings, which s refers to, and Object.
    TSetupMeasurementWinTemplate::SettingsToForm(object, settings);
    const TMeasurementSettingsStruct& s = Settings;
    const TObjectParams& nameplate = Nameplate();

    // With the range bit removed, four arrangements remain: 0, 8, 4 and 12. A stored 14 gives 12
    // here, and its bit 2 selects radioButton_Regime2 below.
    const int arrangement = s.Regime & ~Regime_SecondRange;
    const bool can100 = UnitTakes100A();
    ui->radioButton_2x100->setVisible(can100);
    ui->radioButton_3x100->setVisible(can100);
    // A 100 A arrangement on a unit that cannot take it falls back to the first arrangement.
    QRadioButton* type = nullptr;
    switch (arrangement) {
    case 0:
        type = ui->radioButton_2x33;
        break;
    case Regime_ThreeWindings:
        type = ui->radioButton_3x33;
        break;
    case Regime_ExternalShort:
        type = can100 ? ui->radioButton_2x100 : ui->radioButton_2x33;
        break;
    case Regime_ExternalShort | Regime_ThreeWindings:
        type = can100 ? ui->radioButton_3x100 : ui->radioButton_2x33;
        break;
    // An unknown combination, such as 1, leaves the radio buttons of the arrangement as they were.
    default:
        break;
    }
    if (type)
        type->setChecked(true);
    ((s.Regime & Regime_SecondRange) ? ui->radioButton_Regime2 : ui->radioButton_Regime1)->setChecked(true);

    ui->comboBox_Phase->clear();
    for (int code : {1, 2, 3})
        FillPhaseComboBox(ui->comboBox_Phase, Object, code);
    ui->comboBox_Phase->setIconSize(QSize(57, 20));
    // A phase from 0 to 8 that is not in the list selects the first entry; one outside that range,
    // such as -1, leaves the selection alone.
    if (s.Phase >= 0 && s.Phase <= 8) {
        const int index = ui->comboBox_Phase->findData(s.Phase);
        ui->comboBox_Phase->setCurrentIndex(index < 0 ? 0 : index);
    }

    const int w = s.Windings;
    const bool onWinding = Object && w >= 0 && w <= 2;
    // A changer counts only if it sits on the measured winding. With Windings 1, OLTC 1 and NLTC 0
    // this gives OLTCWinding 1 and NLTCWinding -1, so only the OLTC box is shown.
    OLTCWinding = onWinding && nameplate.OLTC == w ? w : -1;
    NLTCWinding = onWinding && nameplate.NLTC == w ? w : -1;
    ui->label_OLTCPos->setVisible(OLTCWinding >= 0);
    ui->spinBox_OLTCTap->setVisible(OLTCWinding >= 0);
    // Filled even when hidden, because FormToSettings reads both tap boxes whatever their
    // visibility.
    SetTapBox(ui->spinBox_OLTCTap, nameplate, nameplate.OLTC, s.LTCPos);
    ui->label_NLTCTap->setVisible(NLTCWinding >= 0);
    ui->spinBox_NLTCTap->setVisible(NLTCWinding >= 0);
    SetTapBox(ui->spinBox_NLTCTap, nameplate, nameplate.NLTC, s.PBVPos);
    ui->spinBox_NLTCTap->setEnabled(false);

    TPageAutoStop::Of(*ui).Show(s);
    // FormToSettings stores 0 averages unless radioButton_AutoOff is checked, so 0 is no count to
    // show and the box keeps its value.
    if (s.Averages != 0)
        ui->spinBox_Avg->setValue(s.Averages);

    // The range first: a stored current below 1 A, or a negative one, must be shown as stored.
    const double rated = w >= 0 && w <= 2 ? nameplate.PhaseCurrent[w] : 0.0;
    // A rated current of 30 A gives a range of -30 to 30; an unknown one (0) or one of 150 A gives
    // -100 to 100.
    const double limit = rated > 0.0 && rated <= MaxCurrent ? rated : MaxCurrent;
    ui->doubleSpinBox_Current->setRange(-limit, limit);
    ui->doubleSpinBox_Current->setValue(s.Current);

    ui->doubleSpinBox_IntervalTime->setValue(s.Cooling_Interval);
    ui->doubleSpinBox_TotalTime->setValue(s.Cooling_TotalTime);
    ui->doubleSpinBox_Rb->setValue(s.Cooling_BaseTemp);
    ui->doubleSpinBox_R1b->setValue(s.Cooling_R1b);
    ui->doubleSpinBox_R2b->setValue(s.Cooling_R2b);
    ui->doubleSpinBox_R3b->setValue(s.Cooling_R3b);

    TypeChanged();
    ui->spinBox_OLTCTap->setEnabled(OLTCWinding >= 0);
    CheckedAutoStop();
}

bool TSetupWin_Cooling::FormToSettings(TMeasurementSettingsStruct* out, QString* name, QString* comment)
{
    if (name)
        *name = ui->lineEdit_Name->text();
    // A caller may ask for the name alone: with a null out the comment is not written, and the
    // result is still true.
    if (!out)
        return true;
    TMeasurementSettingsStruct& s = *out;
    // Fixed values go in first; the regime, phase, current and tap positions are then replaced
    // from the controls, so this block has to stay above them.
    s.Phase = 2;
    s.LTCActive = 0;
    s.LTCAdjust = 0;
    s.LTCChange = 0;
    s.TestMode = TDevice::Test_Cooling;
    s.Regime = 0;
    s.Current = 1.0;
    s.AutoC = 1;
    s.LTCPos = 1;
    s.OLTC0 = 1;
    s.OLTC1 = 1;
    s.PBVPos = 1;
    s.R_mode = 1;
    s.RLimit = 50;
    s.RTime = 3;
    if (Object) {
        if (Object->OLTC >= 0 && Object->OLTC <= 2)
            s.LTCPos = Object->NominalTap[Object->OLTC];
        if (Object->NLTC >= 0 && Object->NLTC <= 2)
            s.PBVPos = Object->NominalTap[Object->NLTC];
    }

    const bool external = ui->radioButton_2x100->isChecked() || ui->radioButton_3x100->isChecked();
    const bool three = ui->radioButton_3x33->isChecked() || ui->radioButton_3x100->isChecked();
    // The reverse of the decoding in SettingsToForm: radioButton_3x100 with radioButton_Regime2
    // gives 4 | 8 | 2 = 14.
    s.Regime = (external ? Regime_ExternalShort : 0) | (three ? Regime_ThreeWindings : 0)
        | (ui->radioButton_Regime2->isChecked() ? Regime_SecondRange : 0);
    s.AutoC = external ? 0 : 1;
    // An empty selection is stored as -1, which SettingsToForm does not try to look up.
    s.Phase = ui->comboBox_Phase->currentIndex() < 0 ? -1 : ui->comboBox_Phase->currentData().toInt();
    s.Current = ui->doubleSpinBox_Current->value();
    s.LTCChange = 0;
    s.LTCPos = ui->spinBox_OLTCTap->value();
    s.LTCActive = 0;
    s.PBVPos = ui->spinBox_NLTCTap->value();
    TPageAutoStop::Of(*ui).Read(&s);
    s.Averages = ui->radioButton_AutoOff->isChecked() ? ui->spinBox_Avg->value() : 0;
    s.Cooling_BaseTemp = ui->doubleSpinBox_Rb->value();
    s.Cooling_R1b = ui->doubleSpinBox_R1b->value();
    s.Cooling_R2b = ui->doubleSpinBox_R2b->value();
    s.Cooling_R3b = ui->doubleSpinBox_R3b->value();
    s.Cooling_Interval = ui->doubleSpinBox_IntervalTime->value();
    s.Cooling_TotalTime = ui->doubleSpinBox_TotalTime->value();
    if (comment)
        *comment = ui->plainTextEdit_Comment->toPlainText();
    return true;
}

// Only the captions change. The second-range bit stays the same, so it stands for 33 A or 100 A
// depending on the arrangement.
void TSetupWin_Cooling::TypeChanged()
{
    const bool short33 = ui->radioButton_2x33->isChecked() || ui->radioButton_3x33->isChecked();
    ui->radioButton_Regime1->setText(short33 ? QStringLiteral("16А, 113В") : QStringLiteral("50А, 113В"));
    ui->radioButton_Regime2->setText(short33 ? QStringLiteral("33А, 56В") : QStringLiteral("100А, 56В"));
}

// Automatic stop uses the percent and time boxes, a manual one the number of averages, so one
// group is disabled whenever the other is enabled.
void TSetupWin_Cooling::CheckedAutoStop()
{
    const bool on = ui->radioButton_AutoOn->isChecked();
    ui->doubleSpinBox_Percent->setEnabled(on);
    ui->spinBox_Time->setEnabled(on);
    ui->spinBox_Avg->setEnabled(!on);
}
