/*
 * Fills the dynamic resistance page from a settings record, reads it back into one, and refuses
 * tap positions that make no usable range. SettingsToForm passes the record to the base class,
 * then works from the Settings member and the nameplate, and derives OLTCWinding, which decides
 * whether the tap-changer controls are shown and enabled. FormToSettings and CheckTapPositions go
 * by the enabled state of the tap box, so a fill has to come before them. The changer's timing has
 * no widgets here: it lives in OLTCParams, which the fill loads, the parameter dialog edits and
 * the read stores.
 */
#include "setupwin_drm.h"

#include "constants.h"
#include "messagebox.h"
#include "objectlevel.h"
#include "oltcparamswin.h"
#include "pagecontrols.h"
#include "pagerows.h"
#include "setuphelpers.h"
#include "testlevel.h"
#include "ui_setupwin_drm.h"

namespace {
void Refuse(const QString& text)
{
    ShowMessage(QMessageBox::Critical, QStringLiteral("Внимание!"), text, QStringLiteral("OK"));
}
} // namespace

TSetupWin_DRM::TSetupWin_DRM(QWidget* parent)
    : TSetupMeasurementWinTemplate(parent)
    , ui(std::make_unique<Ui::TSetupWin_DRM>())
    , OLTCParams(DefaultOLTCParams())
{
    ui->setupUi(this);
    ConnectPageButtons();
    // The labels are found by object name, here and in SettingsToForm, so renaming label_Norms0 to
    // label_Norms2 in the form breaks this at run time, not at build time.
    for (int i = 0; i < 3; ++i)
        findChild<QLabel*>(QStringLiteral("label_Norms%1").arg(i))->setText(NormCaption(TDevice::Test_DRM, i));
}

TSetupWin_DRM::~TSetupWin_DRM() = default;

void TSetupWin_DRM::InitSetupWin(TObjectLevel* object, TTestLevel* test, const QString& name, const QString& comment)
{
    // Connected limits the wiring to one pass; a second connect of the same slot would run it
    // twice for each click.
    if (!InitCommon(object, test, name, comment) || Connected)
        return;
    Connected = true;
    for (QRadioButton* button : {ui->radioButton_OLTCManual, ui->radioButton_OLTCAuto})
        connect(button, &QRadioButton::clicked, this, &TSetupWin_DRM::CheckedOLTCAuto);
    connect(ui->toolButton_OLTCParams, &QToolButton::clicked, this, &TSetupWin_DRM::DoOLTCParams);
    ConnectRangeSwap(ui->toolButton_OLTCExchange, ui->spinBox_OLTCStart, ui->spinBox_OLTCEnd);
    connect(ui->comboBox_Norms, &QComboBox::currentIndexChanged, this, &TSetupWin_DRM::NormsChanged);
    for (QDoubleSpinBox* norm : {ui->doubleSpinBox_Norms0, ui->doubleSpinBox_Norms1, ui->doubleSpinBox_Norms2})
        connect(norm, &QDoubleSpinBox::valueChanged, this, &TSetupWin_DRM::onNormChanged);
}

void TSetupWin_DRM::SettingsToForm(TObjectLevel* object, const TMeasurementSettingsStruct* settings)
{
    const TFormFill fill(this);
    TSetupMeasurementWinTemplate::SettingsToForm(object, settings);
    const TMeasurementSettingsStruct& s = Settings;
    const TObjectParams& nameplate = Nameplate();
    const int k = nameplate.Windings;

    if (s.HVLVTest == 0)
        ui->radioButton_SideHV->setChecked(true);
    else if (s.HVLVTest == 1)
        ui->radioButton_SideLV->setChecked(true);

    // A nameplate value outside 0 to 2 becomes -1, so the VectorGroup lookup below gets only
    // indexes from 0 to 2.
    OLTCWinding = nameplate.OLTC >= 0 && nameplate.OLTC <= 2 ? nameplate.OLTC : -1;
    // Only the button of the winding that carries the changer is enabled: the page shows that
    // winding but offers no choice of another.
    ui->radioButton_HV->setEnabled(OLTCWinding == 0);
    ui->radioButton_MV->setVisible(k != 2);
    ui->radioButton_MV->setEnabled(k != 2 && OLTCWinding == 1);
    ui->radioButton_LV->setEnabled(OLTCWinding == 2);
    ui->radioButton_HV->setText(WindingName(k, 0));
    ui->radioButton_MV->setText(WindingName(k, 1));
    ui->radioButton_LV->setText(WindingName(k, 2));
    if (OLTCWinding >= 0)
        (OLTCWinding == 0          ? ui->radioButton_HV
                : OLTCWinding == 1 ? ui->radioButton_MV
                                   : ui->radioButton_LV)
            ->setChecked(true);

    ui->comboBox_Type->clear();
    if (OLTCWinding >= 0) {
        // A YN winding offers codes 1 to 3, with 0 in front when Phases is 0; other connections
        // offer 5 to 7 whatever Phases is.
        const bool neutral = nameplate.VectorGroup[OLTCWinding] == WindingConnection_YN;
        const QList<int> phases = !neutral ? QList<int>{5, 6, 7}
            : nameplate.Phases == 0        ? QList<int>{0, 1, 2, 3}
                                           : QList<int>{1, 2, 3};
        for (int code : phases)
            FillPhaseComboBox(ui->comboBox_Type, Object, code);
        if (s.Phase >= 0 && s.Phase <= 8) {
            // Row and code differ, so the row is looked up by item data: in the list 5, 6, 7 code
            // 6 is row 1. A code that isn't offered selects row 0.
            const int index = ui->comboBox_Type->findData(s.Phase);
            ui->comboBox_Type->setCurrentIndex(index < 0 ? 0 : index);
        }
    }
    ui->comboBox_Type->setIconSize(QSize(57, 20));
    ui->doubleSpinBox_Current->setValue(s.Current);

    const bool oltc = OLTCWinding >= 0;
    for (QWidget* w : std::initializer_list<QWidget*>{ui->label_OLTCPos, ui->frame_OLTCPos, ui->label_OLTCAuto,
             ui->frame_OLTCAuto, ui->label_OLTCDiap, ui->frame_OLTCDiap})
        w->setVisible(oltc);
    // Without a changer OLTCParams keeps its earlier value, which FormToSettings doesn't read
    // while the tap box is disabled.
    if (oltc) {
        (s.LTCActive == 0 ? ui->radioButton_OLTCManual : ui->radioButton_OLTCAuto)->setChecked(true);
        SetTapBox(ui->spinBox_OLTCTap, nameplate, OLTCWinding, s.LTCPos);
        SetTapBox(ui->spinBox_OLTCStart, nameplate, OLTCWinding, s.OLTC0);
        SetTapBox(ui->spinBox_OLTCEnd, nameplate, OLTCWinding, s.OLTC1);
        OLTCParams = OLTCParamsOf(s);
        (s.OLTCReverse ? ui->radioButton_OLTCDirectionOn : ui->radioButton_OLTCDirectionOff)->setChecked(true);
    }
    (s.LTCStart == 1 ? ui->radioButton_StartCurrent : ui->radioButton_StartFree)->setChecked(true);

    // The captions now follow the TestMode of the loaded record; the constructor had to start from
    // Test_DRM.
    for (int i = 0; i < 3; ++i)
        findChild<QLabel*>(QStringLiteral("label_Norms%1").arg(i))->setText(NormCaption(s.TestMode, i));
    NormRow().Show(s.TestMode, s);
    EnableOLTCControls(oltc);
}

bool TSetupWin_DRM::FormToSettings(TMeasurementSettingsStruct* out, QString* name, QString* comment)
{
    if (name)
        *name = ui->lineEdit_Name->text();
    // With a null out only the name is returned, and comment stays untouched.
    if (!out)
        return true;
    TMeasurementSettingsStruct& s = *out;
    // Defaults come first and form values overwrite them below. Without a changer LTCPulse stays
    // 2000 and LTCSwitch 15000, because the block that replaces them is skipped.
    s.LTCPos = 1;
    s.LTCActive = 0;
    s.LTCStart = 0;
    s.LTCPulse = 2000;
    s.LTCSwitch = 15000;
    s.PBVPos = 1;
    s.OLTC0 = 1;
    s.OLTC1 = 1;
    s.TestMode = TDevice::Test_DRM;
    s.Current = 5.0;
    s.Averages = 1;
    s.Phase = Object && Object->Phases == 1 ? 1 : 0;
    s.HVLVTest = 0;
    s.PowerOnMode = 1;
    s.Windings = 0;
    s.OLTCReverse = true;
    // The default range then runs from tap 1 to the last one: with 19 taps, OLTC0 is 1 and OLTC1
    // is 19.
    if (Object && Object->OLTC >= 0 && Object->OLTC <= 2)
        s.OLTC1 = Object->CountTaps[Object->OLTC];

    s.HVLVTest = ui->radioButton_SideLV->isChecked() ? 1 : 0;
    s.Windings = ui->radioButton_MV->isChecked() ? 1 : ui->radioButton_LV->isChecked() ? 2 : 0;
    // The fill leaves the list empty when no winding has a changer, and -1 records that.
    s.Phase = ui->comboBox_Type->currentIndex() < 0 ? -1 : ui->comboBox_Type->currentData().toInt();
    s.Current = ui->doubleSpinBox_Current->value();
    s.LTCChange = 0;
    s.LTCPos = ui->spinBox_OLTCTap->value();
    s.LTCActive = 0;
    // In Qt isEnabled is also false when a parent widget is disabled, so reading a disabled page
    // takes the path without a changer.
    if (ui->spinBox_OLTCTap->isEnabled()) {
        s.LTCActive = ui->radioButton_OLTCAuto->isChecked() ? 1 : 0;
        s.OLTC0 = ui->spinBox_OLTCStart->value();
        s.OLTC1 = ui->spinBox_OLTCEnd->value();
        s.LTCPulse = OLTCParams.NMS;
        // LTCSwitch is kept from falling below LTCPulse: NMS 2000 with FMS 1500 gives 2000 for
        // both.
        s.LTCSwitch = qMax(OLTCParams.FMS, OLTCParams.NMS);
        s.LTCChange = 1;
        s.OLTCReverse = ui->radioButton_OLTCDirectionOn->isChecked();
    }
    s.Averages = 0;
    s.LTCStart = ui->radioButton_StartCurrent->isChecked() ? 1 : 0;
    // The norms are read under the mode they were shown with, which is that of Settings, not the
    // one just written to out.
    NormRow().Read(Settings.TestMode, &s);
    if (comment)
        *comment = ui->plainTextEdit_Comment->toPlainText();
    return true;
}

void TSetupWin_DRM::EnableOLTCControls(bool enable)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ui->spinBox_OLTCTap, ui->toolButton_OLTCParams,
             ui->radioButton_OLTCManual, ui->radioButton_OLTCAuto, ui->spinBox_OLTCStart, ui->spinBox_OLTCEnd})
        w->setEnabled(enable);
}

bool TSetupWin_DRM::CheckTapPositions()
{
    if (!ui->spinBox_OLTCTap->isEnabled()) {
        Refuse(QStringLiteral("Не выбрана обмотка с РПН !"));
        return false;
    }
    const int start = ui->spinBox_OLTCStart->value();
    const int end = ui->spinBox_OLTCEnd->value();
    if (start == end) {
        Refuse(QStringLiteral("Начальное и конечное положение РПН\nдолжны отличаться !"));
        return false;
    }
    const int tap = ui->spinBox_OLTCTap->value();
    // The range may run downwards, so the limits are ordered first. Start 10 and end 3 accept taps
    // 3 to 10, both ends included, and refuse 11.
    if (tap < qMin(start, end) || tap > qMax(start, end)) {
        Refuse(QStringLiteral("Текущее положение РПН долно быть\nмежду начальным и конечным !"));
        return false;
    }
    return true;
}

TPageNorms TSetupWin_DRM::NormRow() const
{
    // The order of the boxes is the order of the norm indexes, matching label_Norms0 to
    // label_Norms2.
    return {ui->comboBox_Norms, {ui->doubleSpinBox_Norms0, ui->doubleSpinBox_Norms1, ui->doubleSpinBox_Norms2}};
}

void TSetupWin_DRM::NormsChanged(int currentIndex)
{
    NormRow().ShowChosen(currentIndex);
}

void TSetupWin_DRM::onNormChanged(double d)
{
    Q_UNUSED(d)
    NormRow().MarkUserDefined();
}

void TSetupWin_DRM::DoOLTCParams()
{
    // The dialog gets the member itself, so its result reaches a record only through the next
    // FormToSettings.
    RunOLTCParamsWin(Frame, &OLTCParams);
}
