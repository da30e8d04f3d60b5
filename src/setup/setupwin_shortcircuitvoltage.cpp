/*
 * Edits the settings of a short-circuit voltage test for one pair of windings. The fills end in
 * ShowSettings, which works from the Settings member and takes a flag: with it the base voltages
 * come from the nameplate, without it from the record. New tests, archived settings and a change
 * of pair set the flag, while SettingsToForm doesn't. The pair decides the phase list, the current
 * limit, the captions and which tap changers apply. FormToSettings lays down defaults and then
 * reads the widgets over them; between fill and read the frequency table lives in the list widget.
 */
#include "setupwin_shortcircuitvoltage.h"

#include "appconfigstruct.h"
#include "constants.h"
#include "objectlevel.h"
#include "oltcparamswin.h"
#include "pagecontrols.h"
#include "pagerows.h"
#include "setuphelpers.h"
#include "testlevel.h"
#include "ui_setupwin_shortcircuitvoltage.h"

#include <QSignalBlocker>

namespace {
// The voltage boxes hold kilovolts, while FormToSettings writes volts with the unit fields HVU and
// LVU at 1.
constexpr double KiloVolt = 1000.0;
// Upper limit of the current box when the nameplate has no rated current or a larger one.
constexpr double MaxCurrent = 100.0;
const QString NormCaptionText
    = QStringLiteral("Допустимое превышение над паспортным значением на основном ответвлении, не более, %");

struct TComboRow {
    const char* Text;
    double Value;
};
// Value is stored as item data, which SelectByData and FormToSettings go by, so the padding in the
// texts has no effect on them.
void FillCombo(QComboBox* combo, std::initializer_list<TComboRow> rows)
{
    for (const TComboRow& row : rows)
        combo->addItem(QString::fromUtf8(row.Text), row.Value);
}

// A value that isn't in the list selects row 0: a stored step of 30 shows as 5.
void SelectByData(QComboBox* combo, double value)
{
    const int index = combo->findData(value);
    combo->setCurrentIndex(index < 0 ? 0 : index);
}

bool InPair(int winding, int first, int second)
{
    return winding >= 0 && (winding == first || winding == second);
}
} // namespace

// Compares the numbers in the item data; compared as text, 100.0 would come before 50.0. The sort
// in AddFrequency depends on this.
bool QDoubleListWidgetItem::operator<(const QListWidgetItem& other) const
{
    return data(Qt::UserRole).toDouble() < other.data(Qt::UserRole).toDouble();
}

TSetupWin_ShortCircuitVoltage::TSetupWin_ShortCircuitVoltage(QWidget* parent)
    : TSetupMeasurementWinTemplate(parent)
    , ui(std::make_unique<Ui::TSetupWin_ShortCircuitVoltage>())
    , OLTCParams(DefaultOLTCParams())
{
    ui->setupUi(this);
    ConnectPageButtons();
    // The selected frequency keeps its active colours while the window is inactive. The Disabled
    // group isn't changed, so the list can still look disabled in range mode.
    QPalette palette = ui->listWidget_FRSL_Freq->palette();
    palette.setBrush(QPalette::Inactive, QPalette::Highlight, palette.brush(QPalette::Active, QPalette::Highlight));
    palette.setBrush(
        QPalette::Inactive, QPalette::HighlightedText, palette.brush(QPalette::Active, QPalette::HighlightedText));
    ui->listWidget_FRSL_Freq->setPalette(palette);
    FillCombo(ui->comboBox_FRSL_Step, {{"  5", 5}, {" 10", 10}, {" 20", 20}, {" 25", 25}, {" 50", 50}, {"100", 100}});
    FillCombo(ui->comboBox_FRSL_f21, {{" 15", 15}, {" 20", 20}, {" 30", 30}, {" 40", 40}, {" 50", 50}});
    FillCombo(ui->comboBox_FRSL_f22, {{" 50", 50}, {"100", 100}, {"200", 200}, {"400", 400}, {"600", 600}});
    ui->label_Norms0->setText(NormCaptionText);
}

TSetupWin_ShortCircuitVoltage::~TSetupWin_ShortCircuitVoltage() = default;

void TSetupWin_ShortCircuitVoltage::InitSetupWin(
    TObjectLevel* object, TTestLevel* test, const QString& name, const QString& comment)
{
    if (!InitCommon(object, test, name, comment))
        return;
    // A new test takes its base voltages from the nameplate; a stored one shows its own.
    if (name.isEmpty())
        ShowSettings(&Settings, true);
    // On the first call the wiring comes after the fill above, so the changes that fill makes to
    // the norm widgets don't reach the norm slots yet.
    ConnectForm();
}

void TSetupWin_ShortCircuitVoltage::SettingsToForm(TObjectLevel* object, const TMeasurementSettingsStruct* settings)
{
    TSetupMeasurementWinTemplate::SettingsToForm(object, settings);
    ShowSettings(&Settings, false);
}

void TSetupWin_ShortCircuitVoltage::ArchivedSettingsToForm(const TMeasurementSettingsStruct* settings)
{
    TSetupMeasurementWinTemplate::SettingsToForm(Object, settings);
    // The flag replaces the archived base voltages by those of the present object's nameplate; the
    // rest of the page comes from the archived record.
    ShowSettings(&Settings, true);
}

void TSetupWin_ShortCircuitVoltage::ShowSettings(const TMeasurementSettingsStruct* settings, bool nameplateVoltages)
{
    const TFormFill fill(this);
    // The address tells the page's own record from a foreign one: Settings needn't be loaded into
    // itself, and only another record goes through the base class.
    if (settings != &Settings)
        TSetupMeasurementWinTemplate::SettingsToForm(Object, settings);
    const TMeasurementSettingsStruct& s = Settings;
    const TObjectParams& object = Nameplate();
    const int k = object.Windings;
    // A pair outside 0 to 2 is shown as HV-LV, which is what OK writes for it; so is every pair
    // of a two-winding transformer.
    const int pair = (k == 2 || s.Windings < 0 || s.Windings > 2) ? 0 : s.Windings;
    // From here on f and sec are the first and second winding of the pair and index the nameplate
    // arrays. They start as HV (0) and LV (2), the windings of pair 0.
    int f = 0;
    int sec = 2;
    WindingPairWindings(pair, &f, &sec);

    // Two windings leave only HV-LV and three show every pair. Other values, such as 4, show HV-LV
    // and HV-MV but not MV-LV.
    ui->radioButton_HVMV->setEnabled(k != 2);
    ui->radioButton_MVLV->setEnabled(k != 2);
    ui->radioButton_HVMV->setVisible(k != 2);
    ui->radioButton_MVLV->setVisible(k == 3);
    (pair == 1 ? ui->radioButton_HVMV : pair == 2 ? ui->radioButton_MVLV : ui->radioButton_HVLV)->setChecked(true);
    ui->radioButton_HVLV->setText(WindingName(k, 0) + QLatin1Char('-') + WindingName(k, 2));
    ui->radioButton_HVMV->setText(WindingName(k, 0) + QLatin1Char('-') + WindingName(k, 1));
    ui->radioButton_MVLV->setText(WindingName(k, 1) + QLatin1Char('-') + WindingName(k, 2));

    ui->comboBox_Type->clear();
    // The connection of the first winding picks the codes: 5 to 7 for D or Y, 1 to 3 otherwise.
    // Unless Phases is 1, code 0 goes in front, followed by 8 for D or Y, so D with Phases 0 gives
    // 0, 8, 5, 6, 7.
    const int connection = object.VectorGroup[f];
    const bool deltaOrStar = connection == WindingConnection_D || connection == WindingConnection_Y;
    const bool single = object.Phases == 1;
    const QList<int> phases = deltaOrStar ? (single ? QList<int>{5, 6, 7} : QList<int>{0, 8, 5, 6, 7})
                                          : (single ? QList<int>{1, 2, 3} : QList<int>{0, 1, 2, 3});
    for (int code : phases)
        FillPhaseComboBox(ui->comboBox_Type, Object, code);
    ui->comboBox_Type->setIconSize(QSize(57, 20));
    if (s.Phase >= 0 && s.Phase <= 8)
        SelectByData(ui->comboBox_Type, s.Phase);

    // The range has to be set before the value, because setValue clamps to the range in force. A
    // rated current of 36 limits the box to 36; one of 250, or none at all, gives 100.
    const double rated = object.PhaseCurrent[f];
    ui->doubleSpinBox_Current->setRange(0.0, rated > 0.0 && rated <= MaxCurrent ? rated : MaxCurrent);
    ui->doubleSpinBox_Current->setValue(s.Current);

    // Automatic connection needs YN on the first winding and YN or D on the second. Otherwise Off
    // is selected even if the record has AutoC 1, and the next read stores 0.
    const bool inInstrument = object.VectorGroup[f] == WindingConnection_YN
        && (object.VectorGroup[sec] == WindingConnection_YN || object.VectorGroup[sec] == WindingConnection_D);
    ui->radioButton_AutoConnectOn->setEnabled(inInstrument);
    (inInstrument && s.AutoC == 1 ? ui->radioButton_AutoConnectOn : ui->radioButton_AutoConnectOff)->setChecked(true);

    ui->doubleSpinBox_Freq->setValue(s.Freq);

    // Unit 1 means volts and is converted; other unit values are taken as kilovolts already. An
    // HVV of 110000 with HVU 1 shows as 110.
    double high = s.HVU == 1 ? s.HVV / KiloVolt : s.HVV;
    double low = s.LVU == 1 ? s.LVV / KiloVolt : s.LVV;
    // A stored 0 counts as not set, and each side is judged on its own: without the flag, HVV 0
    // and LVV 10500 replace only the high side.
    if (Object && (nameplateVoltages || s.HVV == 0.0 || s.LVV == 0.0)) {
        // The copy carries the corrected pair into the calculation, while Settings keeps the
        // Windings value it came with.
        TMeasurementSettingsStruct atPair;
        s.CopyTo(&atPair);
        atPair.Windings = pair;
        double first = 0.0;
        double second = 0.0;
        atPair.GetNominalVoltages(&object, &first, &second);
        if (nameplateVoltages || s.HVV == 0.0)
            high = first / KiloVolt;
        if (nameplateVoltages || s.LVV == 0.0)
            low = second / KiloVolt;
    }
    ui->doubleSpinBox_VoltageBaseHigh->setValue(high);
    ui->doubleSpinBox_VoltageBaseLow->setValue(low);
    ui->doubleSpinBox_CurrentBaseHigh->setValue(s.HVC);
    const QString base = QStringLiteral("Базовое значение\nнапряжения\n");
    ui->label_VoltageBaseHigh->setText(base + WindingName(k, f) + QStringLiteral(", кВ"));
    ui->label_VoltageBaseLow->setText(base + WindingName(k, sec) + QStringLiteral(", кВ"));
    ui->label_CurrentBaseHigh->setText(
        QStringLiteral("Базовое значение\nноминального\nтока ") + WindingName(k, f) + QStringLiteral(", А"));

    // A changer counts when it sits on either winding of the pair. For HV-LV a changer on MV (1)
    // gives -1, and its row is hidden.
    OLTCWinding = Object && InPair(object.OLTC, f, sec) ? object.OLTC : -1;
    NLTCWinding = Object && InPair(object.NLTC, f, sec) ? object.NLTC : -1;
    const bool oltc = OLTCWinding >= 0;
    ui->label_OLTCPos->setVisible(oltc);
    ui->frame_OLTCPos->setVisible(oltc);
    ui->spinBox_OLTCTap->setEnabled(oltc);
    ui->toolButton_OLTCParams->setEnabled(oltc);
    // Filled even while the row is hidden, because FormToSettings reads LTCPos from this box in
    // either case; the NLTC box below works the same way.
    SetTapBox(ui->spinBox_OLTCTap, object, object.OLTC, s.LTCPos);
    if (oltc)
        OLTCParams = OLTCParamsOf(s);
    const bool nltc = NLTCWinding >= 0;
    ui->label_NLTCTap->setVisible(nltc);
    ui->spinBox_NLTCTap->setVisible(nltc);
    ui->spinBox_NLTCTap->setEnabled(nltc);
    SetTapBox(ui->spinBox_NLTCTap, object, object.NLTC, s.PBVPos);

    (s.T0 == 0 ? ui->radioButton_TempOff : ui->radioButton_TempOn)->setChecked(true);
    // T0 is also the switch: 0 means no temperature correction, and FormToSettings writes 0 when
    // the correction is off, whatever the box shows.
    ui->spinBox_T0->setValue(int(s.T0));
    ui->spinBox_T1->setValue(int(s.T1));
    ui->spinBox_T2->setValue(int(s.T2));

    // Range mode is the starting point, and only FRSL_Active 3 moves on to the table, so a record
    // with 0 or 2 shows the range.
    ui->radioButton_FRSL_Freq->setChecked(true);
    (s.FRSL_Active != 0 ? ui->radioButton_FRSL_On : ui->radioButton_FRSL_Off)->setChecked(true);
    if (s.FRSL_Active == 3)
        ui->radioButton_FRSL_FreqTab->setChecked(true);
    SelectByData(ui->comboBox_FRSL_f21, s.FRSL_StartFreq);
    SelectByData(ui->comboBox_FRSL_f22, s.FRSL_StopFreq);
    SelectByData(ui->comboBox_FRSL_Step, s.FRSL_StepFreq);
    // Emptied first: a refill (another pair, an archived test) must not merge two lists.
    ui->listWidget_FRSL_Freq->clear();
    const int used = s.UsedFreqTableLen();
    for (int i = 0; i < used; ++i)
        AddFrequency(s.FRSL_FreqTable[i]);
    // An empty table gets one row of 50.0, so that setCurrentRow below has a row to select.
    if (used == 0)
        AddFrequency(50.0);
    ui->listWidget_FRSL_Freq->setCurrentRow(0);
    if (s.FRSL_Active == 3)
        SetFrequencyTableMode();
    else
        SetFrequencyRangeMode();
    // In Qt a disabled frame also disables what it contains, so this switch works on top of the
    // mode just set and doesn't have to undo it.
    ui->frame_FRSL->setEnabled(s.FRSL_Active != 0);

    (s.Averages != 0 ? ui->radioButton_Measure : ui->radioButton_Generate)->setChecked(true);
    ui->spinBox_Avg->setEnabled(s.Averages != 0);
    if (s.Averages != 0)
        ui->spinBox_Avg->setValue(s.Averages);

    ui->label_Norms0->setText(NormCaption(s.TestMode, 0));
    NormRow().Show(s.TestMode, s);
    // Comes after the temperature buttons are set, because it reads them. It has to be called by
    // hand: setChecked doesn't emit clicked, the signal this slot is connected to.
    CheckedTempCorrection();
}

bool TSetupWin_ShortCircuitVoltage::FormToSettings(TMeasurementSettingsStruct* out, QString* name, QString* comment)
{
    if (name)
        *name = ui->lineEdit_Name->text();
    // Without out the call still succeeds, but only the name is returned; comment stays untouched.
    if (!out)
        return true;
    TMeasurementSettingsStruct& s = *out;
    // Fixed defaults come first, nameplate values replace some of them, and the form has the last
    // word. Fields the form writes only with an OLTC in the pair keep the earlier layer: LTCPulse
    // 2000, LTCSwitch 7000, and OLTC0 and OLTC1 at the nominal tap or 1.
    s.TestMode = 4;
    s.Phase = 0;
    s.LTCActive = 0;
    s.PBVPos = 1;
    s.HVV = 0;
    s.HVU = 1;
    s.LVV = 0;
    s.LVU = 1;
    s.HVC = 0;
    s.LTCChange = 1;
    s.Freq = 50.0;
    s.Current = 10.0;
    s.AutoC = 0;
    s.LTCPos = 1;
    s.OLTC0 = 1;
    s.OLTC1 = 1;
    s.LTCPulse = 2000;
    s.LTCSwitch = 7000;
    s.Windings = 0;
    s.LTCAdjust = 1;
    s.FRSL_Active = 0;
    s.FRSL_StartFreq = 20.0;
    s.FRSL_StopFreq = 600.0;
    s.FRSL_FreqTableLen = 1;
    s.FRSL_StepFreq = 50.0;
    // Clears the whole table, so a list shorter than the one out held before leaves no old
    // frequencies behind the new ones.
    std::fill(std::begin(s.FRSL_FreqTable), std::end(s.FRSL_FreqTable), 0.0);
    s.FRSL_FreqTable[0] = 50.0;
    s.T0 = 225;
    s.T1 = 20;
    s.T2 = 20;
    if (Object) {
        const TObjectParams& object = *Object;
        s.Freq = object.Frequency;
        s.Phase = object.Phases == 1 ? 1 : 0;
        s.HVV = object.PhaseVoltage[0] * KiloVolt;
        s.LVV = object.PhaseVoltage[2] * KiloVolt;
        s.HVC = object.PhaseCurrent[0];
        if (object.OLTC >= 0 && object.OLTC <= 2)
            s.LTCPos = s.OLTC0 = s.OLTC1 = object.NominalTap[object.OLTC];
        if (object.NLTC >= 0 && object.NLTC <= 2)
            s.PBVPos = object.NominalTap[object.NLTC];
        s.T0 = object.WindingMaterial == 1 ? 235 : 225;
    }

    s.Windings = ui->radioButton_HVMV->isChecked() ? 1 : ui->radioButton_MVLV->isChecked() ? 2 : 0;
    s.Phase = ui->comboBox_Type->currentIndex() < 0 ? -1 : ui->comboBox_Type->currentData().toInt();
    s.Current = ui->doubleSpinBox_Current->value();
    s.AutoC = ui->radioButton_AutoConnectOn->isChecked() ? 1 : 0;
    s.Freq = ui->doubleSpinBox_Freq->value();
    // The boxes are in kilovolts and the record is written in volts, so the unit has to be set to
    // 1 along with the value: 10.5 becomes 10500.
    s.HVV = ui->doubleSpinBox_VoltageBaseHigh->value() * KiloVolt;
    s.HVU = 1;
    s.LVV = ui->doubleSpinBox_VoltageBaseLow->value() * KiloVolt;
    s.LVU = 1;
    s.HVC = ui->doubleSpinBox_CurrentBaseHigh->value();
    s.LTCChange = 0;
    s.PBVPos = ui->spinBox_NLTCTap->value();
    s.LTCPos = ui->spinBox_OLTCTap->value();
    s.LTCActive = 0;
    // LTCChange is 0 without a changer, 2 for the NLTC and 1 for the OLTC. The order matters when
    // the pair holds both: for HV-LV with the OLTC on HV and the NLTC on LV, 2 is set first and
    // then replaced by 1.
    if (NLTCWinding >= 0)
        s.LTCChange = 2;
    if (ui->spinBox_OLTCTap->isEnabled()) {
        s.OLTC0 = s.OLTC1 = ui->spinBox_OLTCTap->value();
        s.LTCPulse = OLTCParams.NMS;
        s.LTCChange = 1;
        // LTCSwitch is kept at or above LTCPulse: NMS 3000 with FMS 2500 stores 3000 in both.
        s.LTCSwitch = qMax(OLTCParams.FMS, OLTCParams.NMS);
    }
    s.T0 = unsigned(ui->spinBox_T0->value());
    s.T1 = unsigned(ui->spinBox_T1->value());
    s.T2 = unsigned(ui->spinBox_T2->value());
    // Only T0 is cleared when the correction is off; T1 and T2 are stored either way.
    if (!ui->radioButton_TempOn->isChecked())
        s.T0 = 0;
    s.FRSL_StartFreq = ui->comboBox_FRSL_f21->currentData().toDouble();
    s.FRSL_StopFreq = ui->comboBox_FRSL_f22->currentData().toDouble();
    if (s.FRSL_StartFreq > s.FRSL_StopFreq)
        std::swap(s.FRSL_StartFreq, s.FRSL_StopFreq);
    s.FRSL_StepFreq = ui->comboBox_FRSL_Step->currentData().toDouble();
    // The remove button can empty the list. The length is then stored as 0, and entry 0 of the
    // table keeps the default 50.0.
    const int count = qMin(ui->listWidget_FRSL_Freq->count(), MaxFrequencies);
    s.FRSL_FreqTableLen = count;
    for (int i = 0; i < count; ++i)
        s.FRSL_FreqTable[i] = ui->listWidget_FRSL_Freq->item(i)->data(Qt::UserRole).toDouble();
    // Off is tested first, because a mode button stays checked while the frame is disabled. With
    // On, the range gives 2 and the table 3.
    s.FRSL_Active = ui->radioButton_FRSL_Off->isChecked() ? 0
        : ui->radioButton_FRSL_Freq->isChecked()          ? 2
        : ui->radioButton_FRSL_FreqTab->isChecked()       ? 3
                                                          : s.FRSL_Active;
    s.Averages = ui->radioButton_Measure->isChecked() ? ui->spinBox_Avg->value() : 0;

    // Uses the mode the norms were shown with, not the 4 written to out above.
    NormRow().Read(Settings.TestMode, &s);
    if (comment)
        *comment = ui->plainTextEdit_Comment->toPlainText();
    return true;
}

void TSetupWin_ShortCircuitVoltage::AddFrequency(double frequency)
{
    QListWidget* list = ui->listWidget_FRSL_Freq;
    const QString text = AppLocale.toString(frequency, 'f', 1);
    // Duplicates are found by the displayed text, which has one decimal: with 50.0 in the list,
    // 50.04 prints the same and is dropped. The limit is the one FormToSettings applies when it
    // copies the rows.
    if (!list->findItems(text, Qt::MatchExactly).isEmpty() || list->count() >= MaxFrequencies)
        return;
    auto* item = new QDoubleListWidgetItem(text);
    item->setTextAlignment(Qt::AlignRight);
    // Keeps the unrounded value, which both the sort and FormToSettings read; the text is only for
    // display.
    item->setData(Qt::UserRole, frequency);
    list->addItem(item);
    list->sortItems(Qt::AscendingOrder);
}

void TSetupWin_ShortCircuitVoltage::SetFrequencyRangeMode()
{
    // The two mode methods mirror each other and have to name the same four widgets; one missing
    // from either would keep its state across a change of mode.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->frame_FRSL_Range, ui->frame_FRSL_Step})
        w->setEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->listWidget_FRSL_Freq, ui->frame_FRSL_TableEdit})
        w->setEnabled(false);
}

void TSetupWin_ShortCircuitVoltage::SetFrequencyTableMode()
{
    for (QWidget* w : std::initializer_list<QWidget*>{ui->frame_FRSL_Range, ui->frame_FRSL_Step})
        w->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->listWidget_FRSL_Freq, ui->frame_FRSL_TableEdit})
        w->setEnabled(true);
}

void TSetupWin_ShortCircuitVoltage::ConnectForm()
{
    // Qt::UniqueConnection doesn't work for lambdas, so the flag is what prevents double wiring
    // when InitSetupWin runs again.
    if (Connected)
        return;
    Connected = true;
    for (QRadioButton* pair : {ui->radioButton_HVLV, ui->radioButton_HVMV, ui->radioButton_MVLV})
        connect(pair, &QRadioButton::clicked, this, &TSetupWin_ShortCircuitVoltage::CheckedWindings);
    connect(ui->toolButton_OLTCParams, &QToolButton::clicked, this, &TSetupWin_ShortCircuitVoltage::DoOLTCParams);
    ConnectAveraging(ui->radioButton_Measure, ui->radioButton_Generate, ui->spinBox_Avg);
    for (QRadioButton* temp : {ui->radioButton_TempOff, ui->radioButton_TempOn})
        connect(temp, &QRadioButton::clicked, this, &TSetupWin_ShortCircuitVoltage::CheckedTempCorrection);
    connect(ui->radioButton_FRSL_Freq, &QRadioButton::clicked, this, &TSetupWin_ShortCircuitVoltage::CheckF2);
    connect(ui->radioButton_FRSL_FreqTab, &QRadioButton::clicked, this, &TSetupWin_ShortCircuitVoltage::CheckF3);
    for (QRadioButton* onOff : {ui->radioButton_FRSL_On, ui->radioButton_FRSL_Off}) {
        // Both buttons share this handler, which asks the On button for the state; the check marks
        // are already up to date when clicked is emitted.
        connect(onOff, &QRadioButton::clicked, ui->frame_FRSL,
            [this] { ui->frame_FRSL->setEnabled(ui->radioButton_FRSL_On->isChecked()); });
    }
    connect(ui->toolButton_FRSL_AddFreq, &QToolButton::clicked, this,
        [this] { AddFrequency(ui->doubleSpinBox_FRSL_AddFreq->value()); });
    // Deleting a QListWidgetItem also takes it out of its list. With no current row currentItem
    // returns null, and delete then does nothing.
    connect(ui->toolButton_FRSL_RemFreq, &QToolButton::clicked, this,
        [this] { delete ui->listWidget_FRSL_Freq->currentItem(); });
    connect(ui->comboBox_Norms, &QComboBox::currentIndexChanged, this, &TSetupWin_ShortCircuitVoltage::NormsChanged);
    connect(
        ui->doubleSpinBox_Norms0, &QDoubleSpinBox::valueChanged, this, &TSetupWin_ShortCircuitVoltage::onNormChanged);
}

TPageNorms TSetupWin_ShortCircuitVoltage::NormRow() const
{
    // This page has a single norm, so the row holds one box beside the combo box.
    return {ui->comboBox_Norms, {ui->doubleSpinBox_Norms0}};
}

void TSetupWin_ShortCircuitVoltage::NormsChanged(int currentIndex)
{
    NormRow().ShowChosen(currentIndex);
}

void TSetupWin_ShortCircuitVoltage::onNormChanged(double d)
{
    Q_UNUSED(d)
    NormRow().MarkUserDefined();
}

void TSetupWin_ShortCircuitVoltage::DoOLTCParams()
{
    // The dialog edits the member; the values go into a record at the next FormToSettings, and
    // only while the position box is enabled.
    RunOLTCParamsWin(Frame, &OLTCParams);
}

void TSetupWin_ShortCircuitVoltage::CheckedTempCorrection()
{
    const bool on = ui->radioButton_TempOn->isChecked();
    for (QSpinBox* box : {ui->spinBox_T0, ui->spinBox_T1, ui->spinBox_T2})
        box->setEnabled(on);
}

void TSetupWin_ShortCircuitVoltage::CheckedWindings()
{
    {
        // The blocker covers only the change to Settings and is gone before ShowSettings runs,
        // which has its own TFormFill. The pair has to be stored first, because ShowSettings takes
        // it from Settings, not from the buttons.
        const QSignalBlocker blocker(this);
        Settings.Windings = ui->radioButton_HVMV->isChecked() ? 1 : ui->radioButton_MVLV->isChecked() ? 2 : 0;
    }
    // The new pair has other windings: its base voltages come from the nameplate.
    ShowSettings(&Settings, true);
}

void TSetupWin_ShortCircuitVoltage::CheckF2(bool checked)
{
    // A click on a radio button that is already checked sends true again; that does no more than
    // set the same mode once more.
    if (checked)
        SetFrequencyRangeMode();
}

void TSetupWin_ShortCircuitVoltage::CheckF3(bool checked)
{
    if (checked)
        SetFrequencyTableMode();
}
