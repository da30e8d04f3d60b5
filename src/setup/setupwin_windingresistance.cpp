/*
 * Shows and collects the settings of a DC winding resistance measurement, with controls that
 * depend on each other. The tested winding decides which measurement types are offered, which tap
 * changer rows appear and how high the current may go; the type decides the source ranges, and the
 * range narrows the current again. SettingsToForm fills the widgets in that order and then runs
 * the handlers itself, since setting a radio button from code does not emit clicked. A change of
 * winding is written to Settings and the whole form is filled again. FormToSettings goes the other
 * way: defaults first, then nameplate values, then the widgets.
 */
#include "setupwin_windingresistance.h"

#include "constants.h"
#include "objectlevel.h"
#include "oltcparamswin.h"
#include "pagecontrols.h"
#include "pagerows.h"
#include "setuphelpers.h"
#include "testlevel.h"
#include "ui_setupwin_windingresistance.h"

#include <QIcon>
#include <QSignalBlocker>

namespace {
constexpr int PageType = 3;
// Upper limit of the current box when neither the source range nor the nameplate gives a lower
// one.
constexpr double MaxCurrent = 100.0;

// Windings are numbered 0 for HV, 1 for MV and 2 for LV. The check guards array indexing by
// winding, so any other value, such as -1, must fail it.
bool IsWinding(int winding)
{
    return winding >= 0 && winding <= 2;
}

// The changer counts when it sits on the tested winding.
int ChangerOnWinding(int changer, int tested)
{
    return IsWinding(tested) && changer == tested ? changer : -1;
}

// A rated current is a limit of the current box only when the nameplate gives a usable one.
bool UsableRating(double current)
{
    // A rating of 25 limits the box to 25; 0 or 250 is ignored and RatedCurrentLimit falls back to
    // 100.
    return current > 0.0 && current <= MaxCurrent;
}
} // namespace

TSetupWin_WindingResistance::TSetupWin_WindingResistance(QWidget* parent)
    : TSetupMeasurementWinTemplate(parent)
    , ui(std::make_unique<Ui::TSetupWin_WindingResistance>())
    , OLTCParams(DefaultOLTCParams())
{
    ui->setupUi(this);
    ConnectPageButtons();
    ui->label_Norms0->setText(NormCaption(PageType, 0));
}

// Defaulted here because deleting the form needs its full type, which the header only
// forward-declares.
TSetupWin_WindingResistance::~TSetupWin_WindingResistance() = default;

TPageNorms TSetupWin_WindingResistance::NormRow() const
{
    return {ui->comboBox_Norms, {ui->doubleSpinBox_Norms0}};
}

// Runs its fill on every call, while ConnectForm guards itself. A stored T0 of 0 only marks the
// correction as off, so it is replaced in the box by a usable constant: 235 for winding material
// 1, otherwise 225.
void TSetupWin_WindingResistance::InitSetupWin(
    TObjectLevel* object, TTestLevel* test, const QString& name, const QString& comment)
{
    if (!InitCommon(object, test, name, comment))
        return;
    // With the correction off the box starts from the material, ready for switching it on.
    if (test->T0 == 0)
        ui->spinBox_T0->setValue(Nameplate().WindingMaterial == 1 ? 235 : 225);
    ConnectForm();
}

void TSetupWin_WindingResistance::ConnectForm()
{
    // Qt keeps duplicate connections, so without this guard each reopening would add one more run
    // of every handler.
    if (Connected)
        return;
    Connected = true;
    // The supplied side matters to the list only on a single-phase transformer, where it selects
    // the channel names; -1 asks to keep the current entry if its text is still there.
    for (QRadioButton* side : {ui->radioButton_SideHV, ui->radioButton_SideLV})
        connect(side, &QRadioButton::clicked, this, [this] { FillPhaseCombo(-1); });
    for (QRadioButton* winding : {ui->radioButton_HV, ui->radioButton_MV, ui->radioButton_LV})
        connect(winding, &QRadioButton::clicked, this, &TSetupWin_WindingResistance::WindingChanged);
    connect(ui->comboBox_Type, &QComboBox::currentIndexChanged, this, &TSetupWin_WindingResistance::TypeChanged);
    for (QRadioButton* mode :
        {ui->radioButton_Mode0, ui->radioButton_Mode1, ui->radioButton_Mode2, ui->radioButton_Mode3})
        connect(mode, &QRadioButton::clicked, this, &TSetupWin_WindingResistance::CheckedMode);
    for (QRadioButton* automation : {ui->radioButton_OLTCManual, ui->radioButton_OLTCAuto})
        connect(automation, &QRadioButton::clicked, this, &TSetupWin_WindingResistance::CheckedOLTCAuto);
    for (QRadioButton* stop : {ui->radioButton_AutoOff, ui->radioButton_AutoOn})
        connect(stop, &QRadioButton::clicked, this, &TSetupWin_WindingResistance::CheckedAutoStop);
    for (QRadioButton* temp : {ui->radioButton_TempOff, ui->radioButton_TempOn})
        connect(temp, &QRadioButton::clicked, this, &TSetupWin_WindingResistance::CheckedTempOn);
    connect(ui->toolButton_OLTCParams, &QToolButton::clicked, this, &TSetupWin_WindingResistance::DoOLTCParams);
    ConnectRangeSwap(ui->toolButton_OLTCExchange, ui->spinBox_OLTCStart, ui->spinBox_OLTCEnd);
    ConnectRangeSwap(ui->toolButton_NLTCExchange, ui->spinBox_NLTCStart, ui->spinBox_NLTCEnd);
    ConnectAveraging(ui->radioButton_Measure, ui->radioButton_Generate, ui->spinBox_Avg);
    connect(ui->comboBox_Norms, &QComboBox::currentIndexChanged, this, &TSetupWin_WindingResistance::NormsChanged);
    connect(ui->doubleSpinBox_Norms0, &QDoubleSpinBox::valueChanged, this, &TSetupWin_WindingResistance::onNormChanged);
}

void TSetupWin_WindingResistance::SettingsToForm(TObjectLevel* object, const TMeasurementSettingsStruct* settings)
{
    const TFormFill fill(this);
    TSetupMeasurementWinTemplate::SettingsToForm(object, settings);
    const TObjectParams& plate = Nameplate();
    const TMeasurementSettingsStruct& s = Settings;

    if (s.HVLVTest == 0)
        ui->radioButton_SideHV->setChecked(true);
    else if (s.HVLVTest == 1)
        ui->radioButton_SideLV->setChecked(true);

    const int w = plate.Windings;
    // With two windings the middle button is hidden, and a stored winding other than 2 shows as
    // HV. With 4 in the nameplate the same three buttons stay, but the last two are captioned as
    // two low-voltage windings.
    ui->radioButton_MV->setVisible(w != 2);
    if (w == 2) {
        (s.Windings == 2 ? ui->radioButton_LV : ui->radioButton_HV)->setChecked(true);
    } else if (IsWinding(s.Windings)) {
        QRadioButton* const buttons[] = {ui->radioButton_HV, ui->radioButton_MV, ui->radioButton_LV};
        buttons[s.Windings]->setChecked(true);
    }
    ui->radioButton_HV->setText(QStringLiteral("ВН"));
    ui->radioButton_MV->setText(w == 4 ? QStringLiteral("НН1") : w == 2 ? QString() : QStringLiteral("СН"));
    ui->radioButton_LV->setText(w == 4 ? QStringLiteral("НН2") : QStringLiteral("НН"));

    // Must follow the side and winding buttons, because the list is built from what they show. The
    // signal is blocked inside, so TypeChanged has to be called separately below.
    FillPhaseCombo(s.Phase);

    // Regimes 4 and 5 share the buttons of 1 and 2; FormToSettings tells them apart again by the
    // phase code.
    if (s.Regime == 0)
        ui->radioButton_Mode0->setChecked(true);
    else if (s.Regime == 1 || s.Regime == 4)
        ui->radioButton_Mode1->setChecked(true);
    else if (s.Regime == 2 || s.Regime == 5)
        ui->radioButton_Mode2->setChecked(true);
    else if (s.Regime == 3)
        ui->radioButton_Mode3->setChecked(true);
    // The range of the tested winding first, so a stored current is not cut by the last one's.
    const double rated = RatedCurrentLimit();
    ui->doubleSpinBox_Current->setRange(-rated, rated);
    ui->doubleSpinBox_Current->setValue(s.Current);

    OLTCWinding = ChangerOnWinding(plate.OLTC, s.Windings);
    // The on-load changer wins: with both changers on winding 0 and winding 0 tested, OLTCWinding
    // is 0 and NLTCWinding is -1, so only one set of tap rows is shown.
    NLTCWinding = OLTCWinding >= 0 ? -1 : ChangerOnWinding(plate.NLTC, s.Windings);
    const bool oltc = OLTCWinding >= 0;
    const bool nltc = NLTCWinding >= 0;
    SetWidgetsVisible(oltc,
        {ui->label_OLTCPos, ui->frame_OLTCPos, ui->label_OLTCAuto, ui->frame_OLTCAuto, ui->label_OLTCDiap,
            ui->frame_OLTCDiap});
    SetWidgetsVisible(nltc, {ui->label_NLTCTap, ui->spinBox_NLTCTap, ui->label_NLTCDiap, ui->frame_NLTCDiap});
    TPageTapRows::Of(*ui).Show(plate, s, OLTCWinding, NLTCWinding, &OLTCParams);

    // Without an on-load changer on the tested winding the source mode is locked to on/off, and a
    // stored PowerOnMode of 1 is not shown.
    ui->radioButton_SrcOnOff->setEnabled(oltc);
    ui->radioButton_SrcAlways->setEnabled(oltc);
    (oltc && s.PowerOnMode == 1 ? ui->radioButton_SrcAlways : ui->radioButton_SrcOnOff)->setChecked(true);

    TPageAutoStop::Of(*ui).Show(s);

    (s.T0 == 0 ? ui->radioButton_TempOff : ui->radioButton_TempOn)->setChecked(true);
    ui->spinBox_T0->setValue(int(s.T0));
    ui->doubleSpinBox_T1->setValue(s.T1);
    ui->doubleSpinBox_T2->setValue(s.T2);

    (s.Averages != 0 ? ui->radioButton_Measure : ui->radioButton_Generate)->setChecked(true);
    if (s.Averages != 0)
        ui->spinBox_Avg->setValue(s.Averages);

    ui->label_Norms0->setText(NormCaption(PageType, 0));
    NormRow().Show(PageType, s);

    // These calls replace the signals that did not fire. They stand last because they read what
    // was set above: TypeChanged needs the phase entry and the range button, CheckedAutoStop the
    // stop and averaging buttons.
    TypeChanged(ui->comboBox_Type->currentIndex());
    EnableOLTCControls(oltc);
    CheckedAutoStop();
    CheckedTempOn();
}

void TSetupWin_WindingResistance::FillPhaseCombo(int phase)
{
    QComboBox* combo = ui->comboBox_Type;
    // Clearing and refilling would otherwise emit currentIndexChanged and run TypeChanged on a
    // half-built list.
    const QSignalBlocker blocker(combo);
    const QString previous = combo->currentText();
    combo->clear();
    const TObjectParams& plate = Nameplate();
    if (plate.Phases == 1) {
        // A single-phase transformer is measured through the unit's channels of the supplied side.
        const int firstChannel = ui->radioButton_SideLV->isChecked() ? 3 : 0;
        // The item data stays 1 to 3 on either side and only the caption moves: code 2 is channel
        // 1 on the HV side and channel 4 on the LV side. The stored phase therefore does not
        // depend on the side.
        for (int code = 1; code <= 3; ++code)
            combo->addItem(QIcon(PhaseIconPath(code)), WindingChannelName(firstChannel + code - 1), code);
    } else {
        const int winding = ui->radioButton_MV->isChecked() ? 1 : ui->radioButton_LV->isChecked() ? 2 : 0;
        const int connection = plate.VectorGroup[winding];
        // Only a winding with an accessible neutral (YN, Z) is measured phase by phase.
        const QList<int> codes
            = connection == 0 || connection == 3 ? QList<int>{4, 1, 2, 3, 0, 8, 5, 6, 7} : QList<int>{8, 5, 6, 7};
        for (int code : codes)
            AddPhaseItem(code);
    }
    // The choice is kept by caption, not by position, since the lists differ in length and order.
    if (!previous.isEmpty() && combo->findText(previous) >= 0)
        combo->setCurrentIndex(combo->findText(previous));
    if (combo->currentIndex() < 0 && combo->count() > 0)
        combo->setCurrentIndex(0);
    // An explicit code overrides the kept choice. One that is not in the list gives -1 from
    // findData and so the first entry: a stored 4 on a single-phase transformer becomes code 1.
    if (phase >= 0 && phase <= 8)
        combo->setCurrentIndex(qMax(0, combo->findData(phase)));
}

void TSetupWin_WindingResistance::AddPhaseItem(int code)
{
    FillPhaseComboBox(ui->comboBox_Type, Object, code);
}

int TSetupWin_WindingResistance::CurrentPhase() const
{
    return ui->comboBox_Type->currentIndex() < 0 ? -1 : ui->comboBox_Type->currentData().toInt();
}

double TSetupWin_WindingResistance::RatedCurrentLimit() const
{
    // Reads the winding from Settings, not from the buttons, so Settings must be updated before
    // the limit is asked for, as WindingChanged does.
    const int winding = Settings.Windings;
    const double rated = IsWinding(winding) ? Nameplate().PhaseCurrent[winding] : 0.0;
    return UsableRating(rated) ? rated : MaxCurrent;
}

void TSetupWin_WindingResistance::TypeChanged(int currentIndex)
{
    Q_UNUSED(currentIndex)
    const int phase = CurrentPhase();
    // Phase code 0 measures three phases at once and has no third range. A hidden radio button can
    // stay checked, so the choice is moved to the second range before CheckedMode reads it.
    if (phase == 0) {
        ui->radioButton_Mode1->setText(QStringLiteral("3х16А, 113В"));
        ui->radioButton_Mode2->setText(QStringLiteral("3х33А, 56В"));
        ui->radioButton_Mode3->setText(QStringLiteral("-"));
        ui->radioButton_Mode3->hide();
        if (ui->radioButton_Mode3->isChecked())
            ui->radioButton_Mode2->setChecked(true);
    } else {
        ui->radioButton_Mode1->setText(QStringLiteral("1х16А, 340В"));
        ui->radioButton_Mode2->setText(QStringLiteral("1х33А, 170В"));
        ui->radioButton_Mode3->setText(
            phase >= 5 && phase <= 8 ? QStringLiteral("1х50А, 57В") : QStringLiteral("1х100А, 57В"));
        ui->radioButton_Mode3->show();
    }
    CheckedMode();
}

// Limits the current to the smaller of source range and winding rating: range 33 with a rating of
// 25 gives 25, range 16 with the same rating gives 16. Lowering the maximum also cuts a larger
// value already in the box. The 5 to 8 test must match the one behind the caption in TypeChanged.
void TSetupWin_WindingResistance::CheckedMode()
{
    const int phase = CurrentPhase();
    double source = MaxCurrent;
    if (ui->radioButton_Mode1->isChecked())
        source = 16.0;
    else if (ui->radioButton_Mode2->isChecked())
        source = 33.0;
    else if (ui->radioButton_Mode3->isChecked())
        source = phase >= 5 && phase <= 8 ? 50.0 : 100.0;
    ui->doubleSpinBox_Current->setMaximum(qMin(source, RatedCurrentLimit()));
}

void TSetupWin_WindingResistance::CheckedOLTCAuto() { }

void TSetupWin_WindingResistance::DoOLTCParams()
{
    // The dialog works on the page's own member, which FormToSettings later passes to ReadRange.
    RunOLTCParamsWin(Frame, &OLTCParams);
}

// Puts side, winding and phase into Settings, then refills the form from a separate copy. The
// phase still comes from the old winding's list; if the new winding does not offer it,
// FillPhaseCombo takes the first entry. Other widgets return to the values held in Settings.
void TSetupWin_WindingResistance::WindingChanged()
{
    const QSignalBlocker blocker(this);
    Settings.HVLVTest = ui->radioButton_SideLV->isChecked() ? 1 : 0;
    Settings.Windings = ui->radioButton_MV->isChecked() ? 1 : ui->radioButton_LV->isChecked() ? 2 : 0;
    Settings.Phase = CurrentPhase();
    TMeasurementSettingsStruct shown;
    Settings.CopyTo(&shown);
    SettingsToForm(Object, &shown);
}

// Automatic stop and averaging exclude each other here, as they do in FormToSettings. The averages
// box needs both automatic stop off and Measure chosen.
void TSetupWin_WindingResistance::CheckedAutoStop()
{
    const bool autoStop = ui->radioButton_AutoOn->isChecked();
    ui->doubleSpinBox_Percent->setEnabled(autoStop);
    ui->spinBox_Time->setEnabled(autoStop);
    ui->radioButton_Measure->setEnabled(!autoStop);
    ui->radioButton_Generate->setEnabled(!autoStop);
    ui->spinBox_Avg->setEnabled(!autoStop && ui->radioButton_Measure->isChecked());
}

void TSetupWin_WindingResistance::CheckedTempOn()
{
    const bool on = ui->radioButton_TempOn->isChecked();
    ui->spinBox_T0->setEnabled(on);
    ui->doubleSpinBox_T1->setEnabled(on);
    ui->doubleSpinBox_T2->setEnabled(on);
}

void TSetupWin_WindingResistance::EnableOLTCControls(bool enable)
{
    SetWidgetsEnabled(enable,
        {ui->frame_OLTCAuto, ui->frame_OLTCDiap, ui->spinBox_OLTCTap, ui->toolButton_OLTCParams,
            ui->radioButton_OLTCManual, ui->radioButton_OLTCAuto, ui->spinBox_OLTCStart, ui->spinBox_OLTCEnd});
}

bool TSetupWin_WindingResistance::CheckTapPositions()
{
    // Relies on the changer windings worked out by the last SettingsToForm; both start at -1,
    // meaning no changer to check.
    return TPageTapRows::Of(*ui).CheckPositions(OLTCWinding >= 0, NLTCWinding >= 0);
}

void TSetupWin_WindingResistance::NormsChanged(int currentIndex)
{
    NormRow().ShowChosen(currentIndex);
}

void TSetupWin_WindingResistance::onNormChanged(double d)
{
    Q_UNUSED(d)
    NormRow().MarkUserDefined();
}

bool TSetupWin_WindingResistance::FormToSettings(TMeasurementSettingsStruct* out, QString* name, QString* comment)
{
    // Nothing is handed out without a record, not even the name, and the call fails.
    if (!out)
        return false;
    if (name)
        *name = ui->lineEdit_Name->text();
    TMeasurementSettingsStruct& s = *out;
    s.TestMode = PageType;
    // Starting values for a complete record. Many are replaced further down; fields with no
    // assignment from a widget, such as Voltage, keep what is set here.
    s.Regime = 1;
    s.HVLVTest = 0;
    s.LTCChange = 1;
    s.Freq = 50.0;
    s.Voltage = 0.0;
    s.Current = 1.0;
    s.TrType = 0;
    s.Phase = 4;
    s.LTCPos = 1;
    s.LTCActive = 0;
    s.OLTC0 = 1;
    s.OLTC1 = 1;
    s.Windings = 0;
    s.LTCAdjust = 1;
    s.WindingResistance_SerialOrder = 0;
    s.LTCPulse = 2000;
    s.LTCSwitch = 7000;
    s.PBVPos = 1;
    s.R_mode = 1;
    s.RLimit = 50;
    s.RTime = 10;
    s.T0 = 225;
    s.T1 = 20;
    s.T2 = 20;
    s.PowerOnMode = 0;

    const TObjectParams& plate = Nameplate();
    if (plate.Phases == 1) {
        s.TrType = 1;
        s.Phase = 1;
    }
    s.Freq = plate.Frequency;
    // An on-load changer index outside 0 to 2 means there is no winding to look up, and using it
    // would read past the tap arrays.
    if (IsWinding(plate.OLTC)) {
        s.LTCPos = plate.NominalTap[plate.OLTC];
        s.OLTC1 = plate.CountTaps[plate.OLTC];
    }
    s.T0 = plate.WindingMaterial == 1 ? 235 : 225;

    s.HVLVTest = ui->radioButton_SideLV->isChecked() ? 1 : 0;
    s.Windings = ui->radioButton_MV->isChecked() ? 1 : ui->radioButton_LV->isChecked() ? 2 : 0;
    s.Phase = CurrentPhase();
    // Three phases at once run the source's three-phase ranges 4 and 5.
    if (ui->radioButton_Mode1->isChecked())
        s.Regime = s.Phase == 0 ? 4 : 1;
    else if (ui->radioButton_Mode2->isChecked())
        s.Regime = s.Phase == 0 ? 5 : 2;
    else if (ui->radioButton_Mode3->isChecked())
        s.Regime = 3;
    else
        s.Regime = 0;
    s.Current = ui->doubleSpinBox_Current->value();
    s.LTCChange = 0;
    s.LTCPos = ui->spinBox_OLTCTap->value();
    s.PBVPos = ui->spinBox_NLTCTap->value();
    s.LTCActive = 0;

    // When no range is read, it collapses to the present tap: with LTCPos 9 both ends become 9.
    // The scheme window then sees no tap movement and leaves the changer picture out.
    if (!TPageTapRows::Of(*ui).ReadRange(OLTCWinding >= 0, NLTCWinding >= 0, OLTCParams, &s)) {
        s.OLTC0 = s.LTCPos;
        s.OLTC1 = s.LTCPos;
        s.LTCActive = 0;
    }

    TPageAutoStop::Of(*ui).Read(&s);
    s.PowerOnMode = OLTCWinding >= 0 && ui->radioButton_SrcAlways->isChecked() ? 1 : 0;

    // Whole non-negative degrees.
    const auto degrees = [](double value) { return unsigned(qMax(0, int(value))); };
    s.T0 = unsigned(ui->spinBox_T0->value());
    // Fractions are cut and negatives become 0, so 20.9 gives 20 and -5.5 gives 0; without the
    // clamp a negative would wrap to a huge unsigned number.
    s.T1 = degrees(ui->doubleSpinBox_T1->value());
    s.T2 = degrees(ui->doubleSpinBox_T2->value());
    // Zero is the stored mark for correction off, so it must be written after the box value. T1
    // and T2 are kept either way.
    if (!ui->radioButton_TempOn->isChecked())
        s.T0 = 0;

    s.Averages = ui->radioButton_Measure->isChecked() ? ui->spinBox_Avg->value() : 0;
    // Has to come after the automatic stop row is read, because that row supplies R_mode.
    if (s.R_mode == 1)
        s.Averages = 0;

    NormRow().Read(PageType, out);
    if (comment)
        *comment = ui->plainTextEdit_Comment->toPlainText();
    return true;
}
