/*
 * Fills and reads the settings page shared by the turns ratio test and the vector group check.
 * InitSetupWin prepares the page and then connects its signals. SettingsToForm turns Settings and
 * the nameplate into widget states, while FormToSettings builds a record from defaults, the
 * nameplate and the widgets, in that order. PageType chooses between the rules of the two tests.
 * OLTCWinding and NLTCWinding are worked out while the form is filled and read later by the slots,
 * the position check and FormToSettings, so the form must be filled before those are used.
 */
#include "setupwin_turnsratio.h"

#include "constants.h"
#include "objectlevel.h"
#include "oltcparamswin.h"
#include "pagecontrols.h"
#include "pagerows.h"
#include "setuphelpers.h"
#include "testlevel.h"
#include "ui_setupwin_turnsratio.h"

namespace {
// Values of TestMode; PageType returns one of these two, and FormToSettings stores it.
constexpr int TurnsRatio = 1;
constexpr int VectorGroup = 2;

} // namespace

// An empty caption means that the type has no such range: type 11 has range 2 alone, types 1 and 2
// have ranges 1 and 2. Type 3 differs, as a range other than 2 gets the 16 A caption. The
// singlePhase flag matters for types 1 and 2 only.
QString SourceRangeCaption(int testType, bool singlePhase, int range)
{
    switch (testType) {
    case 1:
    case 2:
        if (range == 1)
            return singlePhase ? QStringLiteral("1х70В") : QStringLiteral("3х120В (L-L)");
        if (range == 2)
            return singlePhase ? QStringLiteral("1х240В") : QStringLiteral("3х400В (L-L)");
        return QString();
    case 3:
        return range == 2 ? QStringLiteral("1х33А, 170В") : QStringLiteral("1х16А, 340В");
    case 11:
        return range == 2 ? QStringLiteral("33А, 56В") : QString();
    default:
        return QString();
    }
}

TSetupWin_TurnsRatio::TSetupWin_TurnsRatio(QWidget* parent)
    : TSetupMeasurementWinTemplate(parent)
    , ui(std::make_unique<Ui::TSetupWin_TurnsRatio>())
    , OLTCParams(DefaultOLTCParams())
{
    ui->setupUi(this);
    ConnectPageButtons();
    // Start with the turns ratio captions; SettingsToForm sets them again once the type is known.
    ui->label_Norms0->setText(NormCaption(TurnsRatio, 0));
    ui->label_Norms1->setText(NormCaption(TurnsRatio, 1));
}

// Defined here, where the generated Ui class is complete: unique_ptr needs the full type to delete
// it, and the header only declares it.
TSetupWin_TurnsRatio::~TSetupWin_TurnsRatio() = default;

// Built anew on each call, because the number of limits depends on PageType, which can change with
// Settings. The null second box stands for the missing limit.
TPageNorms TSetupWin_TurnsRatio::NormRow() const
{
    // The vector group has one limit only.
    return {
        ui->comboBox_Norms, {ui->doubleSpinBox_Norms0, PageType() == VectorGroup ? nullptr : ui->doubleSpinBox_Norms1}};
}

int TSetupWin_TurnsRatio::PageType() const
{
    // A TestMode other than 2 falls back to the turns ratio rules.
    return Settings.TestMode == VectorGroup ? VectorGroup : TurnsRatio;
}

void TSetupWin_TurnsRatio::InitSetupWin(
    TObjectLevel* object, TTestLevel* test, const QString& name, const QString& comment)
{
    // When the common part fails, the signals stay unconnected.
    if (!InitCommon(object, test, name, comment))
        return;
    if (test->TestMode == VectorGroup) {
        const QString caption = TestTypeCaption(VectorGroup);
        setWindowTitle(caption);
        if (Frame)
            Frame->setWindowTitle(caption);
        ui->label_Title->setText(caption);
        // The usual phase-shift limit for a test that has none of its own yet; a stored limit stands.
        const TNormsStruct& norms = *test;
        if (norms.TestMode != VectorGroup)
            ui->doubleSpinBox_Norms0->setValue(5.0);
    }
    // Comes last, so on the first call the limit preset above is not taken by onNormChanged for a
    // change made by the user.
    ConnectForm();
}

void TSetupWin_TurnsRatio::ConnectForm()
{
    // A second connect would run each slot twice per click, so the connections are made once in
    // the life of the page.
    if (Connected)
        return;
    Connected = true;
    // The radio buttons use clicked, which setChecked does not emit. Filling the form therefore
    // does not start these slots, and SettingsToForm calls the ones it needs itself.
    for (QRadioButton* pair : {ui->radioButton_HVLV, ui->radioButton_HVMV, ui->radioButton_MVLV})
        connect(pair, &QRadioButton::clicked, this, &TSetupWin_TurnsRatio::CheckedWindings);
    for (QRadioButton* phases : {ui->radioButton_3phases, ui->radioButton_1phase})
        connect(phases, &QRadioButton::clicked, this, &TSetupWin_TurnsRatio::Checked3Phase);
    for (QRadioButton* mode : {ui->radioButton_ModeAuto, ui->radioButton_Mode120V, ui->radioButton_Mode400V})
        connect(mode, &QRadioButton::clicked, this, &TSetupWin_TurnsRatio::CheckedMode);
    for (QRadioButton* change :
        {ui->radioButton_LTCChange_None, ui->radioButton_LTCChange_OLTC, ui->radioButton_LTCChange_NLTC})
        connect(change, &QRadioButton::clicked, this, &TSetupWin_TurnsRatio::CheckedLTCChange);
    for (QRadioButton* automation : {ui->radioButton_OLTCManual, ui->radioButton_OLTCAuto})
        connect(automation, &QRadioButton::clicked, this, &TSetupWin_TurnsRatio::CheckedOLTCAuto);
    connect(ui->toolButton_OLTCParams, &QToolButton::clicked, this, &TSetupWin_TurnsRatio::DoOLTCParams);
    ConnectRangeSwap(ui->toolButton_OLTCExchange, ui->spinBox_OLTCStart, ui->spinBox_OLTCEnd);
    ConnectRangeSwap(ui->toolButton_NLTCExchange, ui->spinBox_NLTCStart, ui->spinBox_NLTCEnd);
    ConnectAveraging(ui->radioButton_Measure, ui->radioButton_Generate, ui->spinBox_Avg);
    connect(ui->comboBox_Norms, &QComboBox::currentIndexChanged, this, &TSetupWin_TurnsRatio::NormsChanged);
    for (QDoubleSpinBox* norm : {ui->doubleSpinBox_Norms0, ui->doubleSpinBox_Norms1})
        connect(norm, &QDoubleSpinBox::valueChanged, this, &TSetupWin_TurnsRatio::onNormChanged);
}

void TSetupWin_TurnsRatio::SettingsToForm(TObjectLevel* object, const TMeasurementSettingsStruct* settings)
{
    // Lives until the function returns, so it spans all the widget changes below.
    const TFormFill fill(this);
    // Has to run first: the code below reads the page's own Settings, not the argument.
    TSetupMeasurementWinTemplate::SettingsToForm(object, settings);
    const TObjectParams& plate = Nameplate();
    const TMeasurementSettingsStruct& s = Settings;
    const int type = PageType();
    const bool singlePhaseObject = plate.Phases == 1;

    const int w = plate.Windings;
    // Two windings leave one pair, so the other buttons go. With 4 windings the СН-НН button is
    // hidden too, and the remaining pairs read ВН-НН2 and ВН-НН1.
    ui->radioButton_HVMV->setEnabled(w != 2);
    ui->radioButton_MVLV->setEnabled(w != 2);
    ui->radioButton_HVMV->setVisible(w != 2);
    ui->radioButton_MVLV->setVisible(w == 3);
    if (w == 2) {
        ui->radioButton_HVLV->setChecked(true);
    } else if (s.Windings >= 0 && s.Windings <= 2) {
        // The order of this array is the meaning of Windings: 0 is HVLV, 1 is HVMV, 2 is MVLV.
        // CheckedWindings and FormToSettings use the same numbers when they read the buttons back.
        QRadioButton* const pairs[] = {ui->radioButton_HVLV, ui->radioButton_HVMV, ui->radioButton_MVLV};
        pairs[s.Windings]->setChecked(true);
    }
    const QString middle = w == 4 ? QStringLiteral("НН1") : w == 2 ? QString() : QStringLiteral("СН");
    const QString low = w == 4 ? QStringLiteral("НН2") : QStringLiteral("НН");
    ui->radioButton_HVLV->setText(QStringLiteral("ВН-") + low);
    ui->radioButton_HVMV->setText(QStringLiteral("ВН-") + middle);
    ui->radioButton_MVLV->setText(middle + QLatin1Char('-') + low);

    // Taken from the stored TrType, but forced to 1 below when the object itself has a single
    // phase, whatever was stored.
    SinglePhaseMode = s.TrType;
    if (singlePhaseObject) {
        // The radio group keeps one button checked; leaving it unchecked takes an open group.
        ui->radioButton_3phases->setAutoExclusive(false);
        ui->radioButton_3phases->setChecked(false);
        ui->radioButton_3phases->setAutoExclusive(true);
        ui->radioButton_3phases->setEnabled(false);
        SinglePhaseMode = 1;
    } else {
        ui->radioButton_3phases->setEnabled(true);
        if (s.TrType == 0)
            ui->radioButton_3phases->setChecked(true);
    }
    if (SinglePhaseMode == 1)
        ui->radioButton_1phase->setChecked(true);

    if (s.Regime == 0)
        ui->radioButton_ModeAuto->setChecked(true);
    else if (s.Regime == 1)
        ui->radioButton_Mode120V->setChecked(true);
    else if (s.Regime == 2)
        ui->radioButton_Mode400V->setChecked(true);
    ui->radioButton_ModeAuto->setEnabled(!singlePhaseObject);
    ui->radioButton_Mode120V->setEnabled(!singlePhaseObject);
    // A single-phase object is held to the upper range. The maximum is set before the value is
    // filled in, so a stored 400 V shows as 240 V.
    if (singlePhaseObject) {
        ui->radioButton_Mode400V->setEnabled(true);
        ui->radioButton_Mode400V->setChecked(true);
        ui->doubleSpinBox_Voltage->setMaximum(240.0);
    }

    ui->doubleSpinBox_Freq->setValue(s.Freq);
    ui->doubleSpinBox_Voltage->setValue(s.Voltage);

    // Gives the winding number of the changer when the tested pair includes that winding, else -1.
    // For the vector group both results are -1, which hides the tap-changer rows below.
    const auto onPair
        = [&](int changer) { return type == TurnsRatio && PairHoldsWinding(s.Windings, changer) ? changer : -1; };
    OLTCWinding = onPair(plate.OLTC);
    NLTCWinding = onPair(plate.NLTC);
    const bool oltc = OLTCWinding >= 0;
    const bool nltc = NLTCWinding >= 0;
    // The choice between the changers makes sense only when the pair has both; with one of them
    // there is nothing to choose.
    ui->label_LTCChange->setVisible(oltc && nltc);
    ui->frame_LTCChange->setVisible(oltc && nltc);
    SetWidgetsVisible(oltc,
        {ui->label_OLTCPos, ui->frame_OLTCPos, ui->label_OLTCAuto, ui->frame_OLTCAuto, ui->label_OLTCDiap,
            ui->frame_OLTCDiap});
    SetWidgetsVisible(nltc, {ui->label_NLTCTap, ui->spinBox_NLTCTap, ui->label_NLTCDiap, ui->frame_NLTCDiap});

    if (oltc && nltc) {
        if (s.LTCChange == 2)
            ui->radioButton_LTCChange_NLTC->setChecked(true);
        else if (s.LTCChange == 1)
            ui->radioButton_LTCChange_OLTC->setChecked(true);
        else if (s.LTCChange == 0)
            ui->radioButton_LTCChange_None->setChecked(true);
    }

    TPageTapRows::Of(*ui).Show(plate, s, OLTCWinding, NLTCWinding, &OLTCParams);
    ui->frame_NLTCDiap->setEnabled(nltc);

    (s.Averages != 0 ? ui->radioButton_Measure : ui->radioButton_Generate)->setChecked(true);
    // Averages of 0 stands for generating without measuring. The count box then keeps its old
    // number and is only disabled; FormToSettings writes the 0 back.
    ui->spinBox_Avg->setEnabled(s.Averages != 0);
    if (s.Averages != 0)
        ui->spinBox_Avg->setValue(s.Averages);

    ui->label_Norms0->setText(NormCaption(type, 0));
    ui->label_Norms1->setText(NormCaption(type, 1));
    ui->doubleSpinBox_Norms1->setVisible(type != VectorGroup);
    NormRow().Show(type, s);

    // Needs the phase and mode buttons in their final state, since it derives the captions and the
    // voltage limit from them.
    Checked3Phase();
    // Goes before CheckedLTCChange, which may disable some of the same frames again. In the
    // reverse order the OLTC frames would end up enabled even with the NLTC chosen.
    EnableOLTCControls(oltc);
    CheckedLTCChange();
}

// The pair decides which tap changers are shown, so the whole form is filled again with the new
// Windings value.
void TSetupWin_TurnsRatio::CheckedWindings()
{
    // Holds back signals sent by the page object itself; its child widgets still send theirs.
    const QSignalBlocker blocker(this);
    Settings.Windings = ui->radioButton_HVMV->isChecked() ? 1 : ui->radioButton_MVLV->isChecked() ? 2 : 0;
    TMeasurementSettingsStruct shown;
    Settings.CopyTo(&shown);
    SettingsToForm(Object, &shown);
}

// Switching the phases changes both the captions and the voltage limit: range 2 goes from 3х400В
// (L-L) to 1х240В, and CheckedMode then lowers the maximum to match.
void TSetupWin_TurnsRatio::Checked3Phase()
{
    const bool singlePhase = ui->radioButton_1phase->isChecked();
    ui->radioButton_Mode120V->setText(SourceRangeCaption(PageType(), singlePhase, 1));
    ui->radioButton_Mode400V->setText(SourceRangeCaption(PageType(), singlePhase, 2));
    CheckedMode();
}

void TSetupWin_TurnsRatio::CheckedMode()
{
    double maximum = ui->radioButton_1phase->isChecked() ? 240.0 : 400.0;
    if (ui->radioButton_Mode120V->isChecked())
        maximum = 120.0;
    // Lowering the maximum also pulls down a larger value in the box: 400 V becomes 240 V when
    // single-phase is picked in automatic mode.
    ui->doubleSpinBox_Voltage->setMaximum(maximum);
}

void TSetupWin_TurnsRatio::CheckedLTCChange()
{
    // With fewer than two changers the choice is hidden, and its buttons must not switch off the
    // frames of the one that is there.
    if (OLTCWinding < 0 || NLTCWinding < 0)
        return;
    // With "None" chosen both flags are false and all three frames are disabled.
    const bool oltc = ui->radioButton_LTCChange_OLTC->isChecked();
    const bool nltc = ui->radioButton_LTCChange_NLTC->isChecked();
    ui->frame_OLTCAuto->setEnabled(oltc);
    ui->frame_OLTCDiap->setEnabled(oltc);
    ui->frame_NLTCDiap->setEnabled(nltc);
}

void TSetupWin_TurnsRatio::CheckedOLTCAuto() { }

void TSetupWin_TurnsRatio::DoOLTCParams()
{
    RunOLTCParamsWin(Frame, &OLTCParams);
}

void TSetupWin_TurnsRatio::EnableOLTCControls(bool enable)
{
    SetWidgetsEnabled(enable,
        {ui->frame_OLTCAuto, ui->frame_OLTCDiap, ui->spinBox_OLTCTap, ui->toolButton_OLTCParams,
            ui->radioButton_OLTCManual, ui->radioButton_OLTCAuto, ui->spinBox_OLTCStart, ui->spinBox_OLTCEnd});
}

bool TSetupWin_TurnsRatio::CheckTapPositions()
{
    if (PageType() == VectorGroup)
        return true;
    return TPageTapRows::Of(*ui).CheckPositions(OLTCWinding >= 0 && ui->radioButton_LTCChange_OLTC->isChecked(),
        NLTCWinding >= 0 && ui->radioButton_LTCChange_NLTC->isChecked());
}

void TSetupWin_TurnsRatio::NormsChanged(int currentIndex)
{
    NormRow().ShowChosen(currentIndex);
}

// Shared by both limit boxes. Only the fact that a limit changed counts, not the new value.
void TSetupWin_TurnsRatio::onNormChanged(double d)
{
    Q_UNUSED(d)
    NormRow().MarkUserDefined();
}

bool TSetupWin_TurnsRatio::FormToSettings(TMeasurementSettingsStruct* out, QString* name, QString* comment)
{
    // Without a target nothing is written, not even the name.
    if (!out)
        return false;
    if (name)
        *name = ui->lineEdit_Name->text();
    TMeasurementSettingsStruct& s = *out;
    const int type = PageType();
    // Defaults first, so that fields without a widget here, such as HVLVTest, LTCPulse and
    // LTCSwitch, have a defined value whatever the caller passed in.
    s.TrType = 0;
    s.Phase = 0;
    s.HVLVTest = 0;
    s.PBVPos = 1;
    s.LTCChange = 1;
    s.TestMode = TurnsRatio;
    s.Regime = 0;
    s.Freq = 50.0;
    s.Voltage = 120.0;
    s.LTCPos = 1;
    s.LTCActive = 0;
    s.OLTC0 = 1;
    s.OLTC1 = 1;
    s.LTCPulse = 2000;
    s.LTCSwitch = 7000;
    s.Windings = 0;
    s.LTCAdjust = 1;

    const TObjectParams& plate = Nameplate();
    if (plate.Phases == 1) {
        s.TrType = 1;
        s.Phase = 1;
    }
    s.Freq = plate.Frequency;
    // The check keeps the index within windings 0 to 2 and skips a missing changer. LTCPos is
    // replaced from the form below, but OLTC1 stays as the default end of the range: 19 taps give
    // 1 to 19.
    if (plate.OLTC >= 0 && plate.OLTC <= 2) {
        s.LTCPos = plate.NominalTap[plate.OLTC];
        s.OLTC1 = plate.CountTaps[plate.OLTC];
    }
    if (plate.NLTC >= 0 && plate.NLTC <= 2)
        s.PBVPos = plate.NominalTap[plate.NLTC];
    if (type == VectorGroup) {
        s.TestMode = VectorGroup;
        // This 0 lasts, while LTCChange is reset to 0 further down for both types.
        s.LTCAdjust = 0;
        s.LTCChange = 0;
    }

    s.Windings = ui->radioButton_HVMV->isChecked() ? 1 : ui->radioButton_MVLV->isChecked() ? 2 : 0;
    const int singlePhase = ui->radioButton_1phase->isChecked() ? 1 : 0;
    s.TrType = singlePhase;
    s.Phase = singlePhase;
    s.Regime = ui->radioButton_Mode120V->isChecked() ? 1 : ui->radioButton_Mode400V->isChecked() ? 2 : 0;
    s.Freq = ui->doubleSpinBox_Freq->value();
    s.Voltage = ui->doubleSpinBox_Voltage->value();
    s.LTCChange = 0;
    s.LTCPos = ui->spinBox_OLTCTap->value();
    s.LTCActive = 0;
    s.PBVPos = ui->spinBox_NLTCTap->value();

    const bool oltc = OLTCWinding >= 0;
    const bool nltc = NLTCWinding >= 0;
    // A lone changer on the pair is stepped through without asking; with both, the radio buttons
    // decide below.
    bool oltcRange = oltc && !nltc;
    bool nltcRange = nltc && !oltc;
    if (type == VectorGroup) {
        s.OLTC0 = s.LTCPos;
        s.OLTC1 = s.LTCPos;
    } else if (oltc && nltc) {
        oltcRange = ui->radioButton_LTCChange_OLTC->isChecked();
        nltcRange = ui->radioButton_LTCChange_NLTC->isChecked();
        // With neither changer chosen the range shrinks to the current position: at tap 9 it runs
        // from 9 to 9. The vector group gets the same treatment above.
        if (!oltcRange && !nltcRange) {
            s.OLTC0 = s.LTCPos;
            s.OLTC1 = s.LTCPos;
        }
    }
    // Runs after the positions are stored, and is skipped for the vector group, whose
    // single-position range must stand.
    if (type != VectorGroup)
        TPageTapRows::Of(*ui).ReadRange(oltcRange, nltcRange, OLTCParams, &s);

    s.Averages = ui->radioButton_Measure->isChecked() ? ui->spinBox_Avg->value() : 0;
    NormRow().Read(type, out);
    if (comment)
        *comment = ui->plainTextEdit_Comment->toPlainText();
    return true;
}
