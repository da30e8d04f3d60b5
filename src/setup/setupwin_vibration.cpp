/*
 * Moves the vibration test's settings between a settings record and the widgets of a page.
 * InitSetupWin wires the signals once, SettingsToForm fills the widgets and FormToSettings builds
 * a record from them. The nameplate's phase count decides which transformer types can be picked,
 * and the type in turn fixes or frees the number of points. The norm handlers go through NormRow,
 * so the combo box and its two threshold boxes are treated as one row.
 */
#include "setupwin_vibration.h"

#include "constants.h"
#include "messagebox.h"
#include "objectlevel.h"
#include "pagecontrols.h"
#include "pagerows.h"
#include "setuphelpers.h"
#include "ui_setupwin_vibration.h"

namespace {
// These numbers are stored in TransformerConstruction, and the scheme window compares the same
// field with literal 0 and 2, so renumbering here would change the picture chosen there.
constexpr int Construction_SinglePhase = 0;
constexpr int Construction_ThreePhase = 1;
constexpr int Construction_Group = 2;
constexpr int Construction_Special = 3;
constexpr int PointsSinglePhase = 4;
constexpr int PointsThreePhase = 12;
} // namespace

TSetupWin_Vibration::TSetupWin_Vibration(QWidget* parent)
    : TSetupMeasurementWinTemplate(parent)
    , ui(std::make_unique<Ui::TSetupWin_Vibration>())
{
    ui->setupUi(this);
    ConnectPageButtons();
    ui->label_Norms0->setText(NormCaption(TDevice::Test_Vibration, 0));
    ui->label_Norms1->setText(NormCaption(TDevice::Test_Vibration, 1));
}

// Defaulted here, where the generated form class is complete; the header only forward-declares it,
// and unique_ptr needs the full type to delete it.
TSetupWin_Vibration::~TSetupWin_Vibration() = default;

void TSetupWin_Vibration::InitSetupWin(
    TObjectLevel* object, TTestLevel* test, const QString& name, const QString& comment)
{
    // InitCommon runs on every call but the connections below are made once; connecting the same
    // signal again would run its handler twice per click.
    if (!InitCommon(object, test, name, comment) || Connected)
        return;
    Connected = true;
    for (QRadioButton* type :
        {ui->radioButton_Phase1, ui->radioButton_Phase3, ui->radioButton_Phase3g, ui->radioButton_PhaseSpecial})
        connect(type, &QRadioButton::clicked, this, &TSetupWin_Vibration::UpdatePointsSpinBox);
    ConnectAveraging(ui->radioButton_Measure, ui->radioButton_Generate, ui->spinBox_Avg);
    connect(ui->comboBox_Norms, &QComboBox::currentIndexChanged, this, &TSetupWin_Vibration::NormsChanged);
    for (QDoubleSpinBox* norm : {ui->doubleSpinBox_Norms0, ui->doubleSpinBox_Norms1})
        connect(norm, &QDoubleSpinBox::valueChanged, this, &TSetupWin_Vibration::onNormChanged);
}

void TSetupWin_Vibration::SettingsToForm(TObjectLevel* object, const TMeasurementSettingsStruct* settings)
{
    TSetupMeasurementWinTemplate::SettingsToForm(object, settings);
    const TMeasurementSettingsStruct& s = Settings;
    const bool single = Nameplate().Phases == 1;
    // Phases 1 leaves only the single-phase type selectable, 0 only the two three-phase ones. The
    // special type cannot be picked by hand, yet it is still checked when the stored settings
    // carry it.
    ui->radioButton_Phase1->setEnabled(single);
    ui->radioButton_Phase3->setEnabled(Nameplate().Phases == 0);
    ui->radioButton_Phase3g->setEnabled(Nameplate().Phases == 0);
    ui->radioButton_PhaseSpecial->setEnabled(false);
    QRadioButton* type = s.TransformerConstruction == Construction_Special ? ui->radioButton_PhaseSpecial
        : single                                                           ? ui->radioButton_Phase1
        : s.TransformerConstruction == Construction_Group                  ? ui->radioButton_Phase3g
                                                                           : ui->radioButton_Phase3;
    type->setChecked(true);
    ui->spinBox_Points->setValue(s.Vibration_Points);
    ui->spinBox_L1->setValue(s.Vibration_L1);
    ui->spinBox_L2->setValue(s.Vibration_L2);
    (s.Averages != 0 ? ui->radioButton_Measure : ui->radioButton_Generate)->setChecked(true);
    ui->spinBox_Avg->setEnabled(s.Averages != 0);
    if (s.Averages != 0)
        ui->spinBox_Avg->setValue(s.Averages);
    ui->label_Norms0->setText(NormCaption(s.TestMode, 0));
    ui->label_Norms1->setText(NormCaption(s.TestMode, 1));
    NormRow().Show(s.TestMode, s);
    // setChecked does not emit clicked, so the points box is updated by hand. This comes last
    // because it reads the checked type: a stored 8 stays for the special type but becomes 12 for
    // a three-phase one.
    UpdatePointsSpinBox();
}

bool TSetupWin_Vibration::FormToSettings(TMeasurementSettingsStruct* out, QString* name, QString* comment)
{
    if (name)
        *name = ui->lineEdit_Name->text();
    // With no record to fill, the name is still handed out, the comment is not, and the call
    // counts as a success.
    if (!out)
        return true;
    TMeasurementSettingsStruct& s = *out;
    const bool single = Nameplate().Phases == 1;
    s.TestMode = TDevice::Test_Vibration;
    s.TransformerConstruction = single ? Construction_SinglePhase : Construction_ThreePhase;
    // Only the special type replaces this with the box value; for the others the phase count
    // decides, 4 or 12.
    s.Vibration_Points = single ? PointsSinglePhase : PointsThreePhase;
    s.Vibration_L1 = 1;
    s.Vibration_L2 = 4;
    if (ui->radioButton_Phase1->isChecked()) {
        s.TransformerConstruction = Construction_SinglePhase;
    } else if (ui->radioButton_Phase3g->isChecked()) {
        s.TransformerConstruction = Construction_Group;
    } else if (ui->radioButton_PhaseSpecial->isChecked()) {
        s.TransformerConstruction = Construction_Special;
        s.Vibration_Points = ui->spinBox_Points->value();
    } else {
        s.TransformerConstruction = Construction_ThreePhase;
    }
    s.Vibration_L1 = ui->spinBox_L1->value();
    s.Vibration_L2 = ui->spinBox_L2->value();
    s.Averages = ui->radioButton_Measure->isChecked() ? ui->spinBox_Avg->value() : 0;
    NormRow().Read(Settings.TestMode, &s);
    if (comment)
        *comment = ui->plainTextEdit_Comment->toPlainText();
    return true;
}

void TSetupWin_Vibration::UpdatePointsSpinBox()
{
    if (ui->radioButton_PhaseSpecial->isChecked()) {
        ui->spinBox_Points->setEnabled(true);
        return;
    }
    ui->spinBox_Points->setEnabled(false);
    ui->spinBox_Points->setValue(ui->radioButton_Phase1->isChecked() ? PointsSinglePhase : PointsThreePhase);
}

bool TSetupWin_Vibration::CheckDistances()
{
    // Equal distances fail too: 3 and 4 pass, 4 and 4 bring up the message. CheckForm returns this
    // result.
    if (ui->spinBox_L1->value() < ui->spinBox_L2->value())
        return true;
    ShowMessage(QMessageBox::Critical, QStringLiteral("Внимание!"),
        QStringLiteral("Расстояние L1 долно быть меньше L2 !"), QStringLiteral("OK"));
    return false;
}

TPageNorms TSetupWin_Vibration::NormRow() const
{
    return {ui->comboBox_Norms, {ui->doubleSpinBox_Norms0, ui->doubleSpinBox_Norms1}};
}

void TSetupWin_Vibration::NormsChanged(int currentIndex)
{
    NormRow().ShowChosen(currentIndex);
}

void TSetupWin_Vibration::onNormChanged(double d)
{
    Q_UNUSED(d)
    NormRow().MarkUserDefined();
}
