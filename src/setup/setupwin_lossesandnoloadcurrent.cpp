/*
 * Moves the no-load test between settings records and the page, and refills the page when the user
 * picks another supplied winding. Settings.Windings decides which tap changers apply:
 * SettingsToForm turns it into OLTCWinding and NLTCWinding, and these control which position rows
 * show and what FormToSettings puts in LTCChange. CheckedWindings closes the loop by storing the
 * new choice in Settings and running SettingsToForm over a copy. A read without an earlier fill
 * would therefore find no changer.
 */
#include "setupwin_lossesandnoloadcurrent.h"

#include "objectlevel.h"
#include "oltcparamswin.h"
#include "pagecontrols.h"
#include "pagerows.h"
#include "setuphelpers.h"
#include "testlevel.h"
#include "ui_setupwin_lossesandnoloadcurrent.h"

#include <QIcon>

namespace {
constexpr int PageType = 5;

// A supplied winding is measured only when it is YN or D.
bool Suppliable(int connection)
{
    return connection == 0 || connection == 1;
}

// The changer counts only on the supplied winding itself: windings 2 with oltc 2 is true, with
// oltc 1 it is false. The range test keeps two equal negative values from passing as a match.
bool OLTCInUse(int windings, int oltc)
{
    return windings >= 0 && windings <= 2 && oltc == windings;
}

} // namespace

TSetupWin_LossesAndNoLoadCurrent::TSetupWin_LossesAndNoLoadCurrent(QWidget* parent)
    : TSetupMeasurementWinTemplate(parent)
    , ui(std::make_unique<Ui::TSetupWin_LossesAndNoLoadCurrent>())
    , OLTCParams(DefaultOLTCParams())
{
    ui->setupUi(this);
    ConnectPageButtons();
    ui->label_Norms0->setText(NormCaption(PageType, 0));
    ui->label_Norms1->setText(NormCaption(PageType, 1));
}

TSetupWin_LossesAndNoLoadCurrent::~TSetupWin_LossesAndNoLoadCurrent() = default;

TPageNorms TSetupWin_LossesAndNoLoadCurrent::NormRow() const
{
    return {ui->comboBox_Norms, {ui->doubleSpinBox_Norms0, ui->doubleSpinBox_Norms1}};
}

void TSetupWin_LossesAndNoLoadCurrent::InitSetupWin(
    TObjectLevel* object, TTestLevel* test, const QString& name, const QString& comment)
{
    if (!InitCommon(object, test, name, comment))
        return;
    ConnectForm();
}

void TSetupWin_LossesAndNoLoadCurrent::ConnectForm()
{
    // InitSetupWin calls this each time it succeeds, so the flag keeps a click from reaching its
    // slot more than once.
    if (Connected)
        return;
    Connected = true;
    for (QRadioButton* winding : {ui->radioButton_MV, ui->radioButton_LV})
        connect(winding, &QRadioButton::clicked, this, &TSetupWin_LossesAndNoLoadCurrent::CheckedWindings);
    connect(ui->toolButton_OLTCParams, &QToolButton::clicked, this, &TSetupWin_LossesAndNoLoadCurrent::DoOLTCParams);
    ConnectAveraging(ui->radioButton_Measure, ui->radioButton_Generate, ui->spinBox_Avg);
    connect(ui->comboBox_Norms, &QComboBox::currentIndexChanged, this, &TSetupWin_LossesAndNoLoadCurrent::NormsChanged);
    for (QDoubleSpinBox* norm : {ui->doubleSpinBox_Norms0, ui->doubleSpinBox_Norms1})
        connect(norm, &QDoubleSpinBox::valueChanged, this, &TSetupWin_LossesAndNoLoadCurrent::onNormChanged);
}

void TSetupWin_LossesAndNoLoadCurrent::SettingsToForm(TObjectLevel* object, const TMeasurementSettingsStruct* settings)
{
    const TFormFill fill(this);
    TSetupMeasurementWinTemplate::SettingsToForm(object, settings);
    const TObjectParams& plate = Nameplate();
    const TMeasurementSettingsStruct& s = Settings;

    const int w = plate.Windings;
    ui->radioButton_MV->setVisible(w != 2);
    ui->radioButton_LV->setEnabled(Suppliable(plate.VectorGroup[2]));
    if (w == 2) {
        ui->radioButton_MV->setEnabled(false);
        ui->radioButton_LV->setChecked(true);
    } else {
        ui->radioButton_MV->setEnabled(Suppliable(plate.VectorGroup[1]));
        // The order sets the priority: LV replaces MV when both can be supplied, and Windings 1 in
        // the record then selects MV. With both enabled and Windings 2 the page ends on LV.
        if (ui->radioButton_MV->isEnabled())
            ui->radioButton_MV->setChecked(true);
        if (ui->radioButton_LV->isEnabled())
            ui->radioButton_LV->setChecked(true);
        if (s.Windings == 1)
            ui->radioButton_MV->setChecked(true);
    }
    // A Windings value of 4 changes only the captions of the two lower windings; the buttons still
    // stand for windings 1 and 2.
    ui->radioButton_MV->setText(w == 4 ? QStringLiteral("НН1") : w == 2 ? QString() : QStringLiteral("СН"));
    ui->radioButton_LV->setText(w == 4 ? QStringLiteral("НН2") : QStringLiteral("НН"));

    QComboBox* type = ui->comboBox_Type;
    type->clear();
    const bool threePhase = plate.Phases == 0;
    if (threePhase)
        type->addItem(QIcon(PhaseIconPath(4)), QStringLiteral("Трехфазный (поочерёдное измерение фаз)"), 4);
    // With Phases 0 the list holds codes 4, 1, 2, 3, so code 2 is row 2; otherwise it holds code 1
    // alone. The code travels as item data, and one that isn't listed falls back to row 0.
    for (int code = 1; code <= (threePhase ? 3 : 1); ++code)
        type->addItem(QIcon(PhaseIconPath(code)), MeasurementShortDescription(s, &plate, code), code);
    if (s.Phase >= 0 && s.Phase <= 8)
        type->setCurrentIndex(qMax(0, type->findData(s.Phase)));

    ui->doubleSpinBox_Voltage->setValue(s.Voltage);
    ui->doubleSpinBox_Current->setValue(s.Current);
    ui->doubleSpinBox_Freq->setValue(s.Freq);

    // Both lookups go by s.Windings, not by the radio buttons, which is why CheckedWindings
    // updates Settings before it refills.
    OLTCWinding = OLTCInUse(s.Windings, plate.OLTC) ? plate.OLTC : -1;
    // The NLTC counts by the winding-pair table: on LV (2) also from MV, on MV (1) also from HV.
    NLTCWinding = PairHoldsWinding(s.Windings, plate.NLTC) ? plate.NLTC : -1;
    const bool oltc = OLTCWinding >= 0;
    const bool nltc = NLTCWinding >= 0;
    ui->label_OLTCPos->setVisible(oltc);
    ui->frame_OLTCPos->setVisible(oltc);
    ui->spinBox_OLTCTap->setEnabled(oltc);
    ui->toolButton_OLTCParams->setEnabled(oltc);
    // Hidden or not, the position boxes hold the positions the test came with (the page shows the
    // transformer's record over them at the end of its fill): they are written back.
    SetTapBox(ui->spinBox_OLTCTap, plate, plate.OLTC, s.LTCPos);
    SetTapBox(ui->spinBox_NLTCTap, plate, plate.NLTC, s.PBVPos);
    if (oltc)
        OLTCParams = OLTCParamsOf(s);
    ui->label_NLTCTap->setVisible(nltc);
    ui->spinBox_NLTCTap->setVisible(nltc);
    ui->spinBox_NLTCTap->setEnabled(nltc);

    // Averages is both count and switch: a non-zero value selects Measure and fills the box, 0
    // selects Generate and leaves the box disabled with its former number.
    ui->spinBox_Avg->setEnabled(s.Averages != 0);
    if (s.Averages != 0) {
        ui->radioButton_Measure->setChecked(true);
        ui->spinBox_Avg->setValue(s.Averages);
    } else {
        ui->radioButton_Generate->setChecked(true);
    }

    ui->label_Norms0->setText(NormCaption(PageType, 0));
    ui->label_Norms1->setText(NormCaption(PageType, 1));
    NormRow().Show(PageType, s);
}

void TSetupWin_LossesAndNoLoadCurrent::CheckedWindings()
{
    // This blocks signals of the page object only; in Qt the child widgets go on emitting theirs.
    const QSignalBlocker blocker(this);
    Settings.Windings = ui->radioButton_MV->isChecked() ? 1 : 2;
    // The fill gets a separate copy, so the record it is given isn't the Settings member it works
    // from. Voltage, current and frequency are set again from that copy too.
    TMeasurementSettingsStruct shown;
    Settings.CopyTo(&shown);
    SettingsToForm(Object, &shown);
}

void TSetupWin_LossesAndNoLoadCurrent::DoOLTCParams()
{
    RunOLTCParamsWin(Frame, &OLTCParams);
}

void TSetupWin_LossesAndNoLoadCurrent::NormsChanged(int currentIndex)
{
    NormRow().ShowChosen(currentIndex);
}

void TSetupWin_LossesAndNoLoadCurrent::onNormChanged(double d)
{
    Q_UNUSED(d)
    NormRow().MarkUserDefined();
}

bool TSetupWin_LossesAndNoLoadCurrent::FormToSettings(TMeasurementSettingsStruct* out, QString* name, QString* comment)
{
    // A null out returns false and leaves name and comment as they were.
    if (!out)
        return false;
    if (name)
        *name = ui->lineEdit_Name->text();
    TMeasurementSettingsStruct& s = *out;
    // Three layers follow, each overwriting the one before: fixed defaults, nameplate values, form
    // values. With the changer on HV and nominal tap 10, OLTC0 and OLTC1 keep 10, because the form
    // replaces them only for a changer on the supplied winding.
    s.Freq = 50.0;
    s.Voltage = 220.0;
    s.Current = 10.0;
    s.Windings = 2;
    s.LTCAdjust = 1;
    s.LTCPos = 1;
    s.LTCActive = 0;
    s.LTCPulse = 2000;
    s.LTCSwitch = 7000;
    s.OLTC0 = 1;
    s.OLTC1 = 1;
    s.TestMode = PageType;
    s.Phase = 4;
    s.HVLVTest = 1;
    s.PBVPos = 1;
    s.LTCChange = 1;

    const TObjectParams& plate = Nameplate();
    s.Freq = plate.Frequency;
    s.Phase = plate.Phases == 1 ? 1 : 4;
    if (plate.OLTC >= 0 && plate.OLTC <= 2) {
        s.LTCPos = plate.NominalTap[plate.OLTC];
        s.OLTC0 = plate.NominalTap[plate.OLTC];
        s.OLTC1 = plate.NominalTap[plate.OLTC];
    }
    if (plate.NLTC >= 0 && plate.NLTC <= 2)
        s.PBVPos = plate.NominalTap[plate.NLTC];

    s.Windings = ui->radioButton_MV->isChecked() ? 1 : 2;
    // An empty list is stored as -1; otherwise the code comes from the item data, not from the row
    // number.
    s.Phase = ui->comboBox_Type->currentIndex() < 0 ? -1 : ui->comboBox_Type->currentData().toInt();
    s.Voltage = ui->doubleSpinBox_Voltage->value();
    s.Current = ui->doubleSpinBox_Current->value();
    s.Freq = ui->doubleSpinBox_Freq->value();
    s.LTCChange = 0;
    s.PBVPos = ui->spinBox_NLTCTap->value();
    s.LTCPos = ui->spinBox_OLTCTap->value();
    s.LTCActive = 0;
    // LTCChange is 0 without a changer, 2 for the NLTC and 1 for the OLTC. The OLTC is tested last
    // and wins when both apply, as with LV supplied, the OLTC on winding 2 and the NLTC on winding
    // 1.
    if (NLTCWinding >= 0)
        s.LTCChange = 2;
    if (OLTCWinding >= 0) { // the position box is enabled exactly then
        // The page has one position box, so the range starts and ends on the same tap.
        s.OLTC0 = ui->spinBox_OLTCTap->value();
        s.OLTC1 = ui->spinBox_OLTCTap->value();
        PutOLTCParams(OLTCParams, &s);
        s.LTCChange = 1;
    }

    s.Averages = ui->radioButton_Measure->isChecked() ? ui->spinBox_Avg->value() : 0;
    // Show used PageType as well, so the norms are read as the set that was shown, whatever
    // TestMode the record came with.
    NormRow().Read(PageType, out);
    if (comment)
        *comment = ui->plainTextEdit_Comment->toPlainText();
    return true;
}
