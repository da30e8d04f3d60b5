/*
 * Presents a transformer's nameplate data for editing and turns the form back into a record.
 * SetParams fills the page through ParamsToForm, which also keeps a copy of the record in Shown;
 * FormToParams starts from that copy and overwrites what the form knows. OK goes through
 * TestAndAccept, which closes the frame only when the name and tap data pass. Arrays indexed by
 * winding use 0 for high, 1 for middle and 2 for low voltage, and tap tables and no-load data live
 * in members because they are edited in dialogs of their own.
 */
#include "objectparamwin.h"

#include "databaseseams.h"
#include "databasewin.h"
#include "messagebox.h"
#include "noloadparamswin.h"
#include "objectlevel.h"
#include "oltcvoltageswin.h"
#include "templatewin.h"

#include <QButtonGroup>

#include <cmath>
#include <memory>
#include <optional>

namespace {
const QStringList BushingIsolations
    = {QStringLiteral("Бумага-масло"), QStringLiteral("Изоляция RIP"), QStringLiteral("Изоляция RIN")};

void Uncheck(QRadioButton* button)
{
    if (!button->isChecked())
        return;
    // An exclusive button keeps its check until exclusiveness is lifted for a moment.
    if (QButtonGroup* group = button->group()) {
        const bool exclusive = group->exclusive();
        group->setExclusive(false);
        button->setChecked(false);
        group->setExclusive(exclusive);
        return;
    }
    // A button outside a group is exclusive among its siblings through its own flag, so that flag
    // is lifted and put back in the same way.
    const bool exclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(exclusive);
}

// Checks the button of the record's value. A value that no button stands for (a record without
// the key reads 0) is shown with none checked: the page claims no choice the record never made.
void ShowChoice(const TObjectParamWin::TChoice& choice, int value)
{
    for (const auto& [button, code] : choice) {
        if (code == value) {
            button->setChecked(true);
            return;
        }
    }
    // An earlier record may have left a button checked, so finding no match is not enough: each
    // one is cleared. For example, a winding material of 0 matches neither code 1 nor 2 and leaves
    // both unchecked.
    for (const auto& option : choice)
        Uncheck(option.first);
}

// The code of the checked button; none while the operator has chosen nothing.
std::optional<int> ChosenCode(const TObjectParamWin::TChoice& choice)
{
    for (const auto& [button, code] : choice) {
        if (button->isChecked())
            return code;
    }
    // Zero could not stand for "nothing chosen", since it is a real code in the type, connection
    // and marking choices.
    return std::nullopt;
}

void ShowError(const QString& text)
{
    ShowMessage(QMessageBox::Critical, QStringLiteral("Ошибка"), text, QStringLiteral("OK"));
}
} // namespace

TObjectParamWin::TObjectParamWin(QWidget* parent)
    : QWidget(parent)
{
    ui.setupUi(this);
    // Null when the page is not shown inside a template frame; the uses of its members are guarded
    // for that.
    Frame = qobject_cast<TTemplateWin*>(window());

    PowerBox[0] = ui.doubleSpinBox_PoverHV;
    PowerBox[1] = ui.doubleSpinBox_PoverMV;
    PowerBox[2] = ui.doubleSpinBox_PoverLV;
    VoltageBox[0] = ui.doubleSpinBox_VoltageHV;
    VoltageBox[1] = ui.doubleSpinBox_VoltageMV;
    VoltageBox[2] = ui.doubleSpinBox_VoltageLV;
    CurrentBox[0] = ui.doubleSpinBox_CurrentHV;
    CurrentBox[1] = ui.doubleSpinBox_CurrentMV;
    CurrentBox[2] = ui.doubleSpinBox_CurrentLV;
    ConnectionButton[0][0] = ui.radioButton_YnHV;
    ConnectionButton[0][1] = ui.radioButton_DHV;
    ConnectionButton[0][2] = ui.radioButton_YHV;
    // The high and middle windings have no fourth connection button. The null entry keeps the
    // column number equal to the stored code, and loops over four columns must test for it.
    ConnectionButton[0][3] = nullptr;
    ConnectionButton[1][0] = ui.radioButton_YnMV;
    ConnectionButton[1][1] = ui.radioButton_DMV;
    ConnectionButton[1][2] = ui.radioButton_YMV;
    ConnectionButton[1][3] = nullptr;
    ConnectionButton[2][0] = ui.radioButton_YnLV;
    ConnectionButton[2][1] = ui.radioButton_DLV;
    ConnectionButton[2][2] = ui.radioButton_YLV;
    ConnectionButton[2][3] = ui.radioButton_ZLV;
    SwitchNone[0] = ui.radioButton_SwitchNoneHV;
    SwitchNone[1] = ui.radioButton_SwitchNoneMV;
    SwitchNone[2] = ui.radioButton_SwitchNoneLV;
    SwitchOLTC[0] = ui.radioButton_SwitchOLTCHV;
    SwitchOLTC[1] = ui.radioButton_SwitchOLTCMV;
    SwitchOLTC[2] = ui.radioButton_SwitchOLTCLV;
    SwitchNLTC[0] = ui.radioButton_SwitchNLTCHV;
    SwitchNLTC[1] = ui.radioButton_SwitchNLTCMV;
    SwitchNLTC[2] = ui.radioButton_SwitchNLTCLV;
    SwitchCount[0] = ui.spinBox_SwitchCountHV;
    SwitchCount[1] = ui.spinBox_SwitchCountMV;
    SwitchCount[2] = ui.spinBox_SwitchCountLV;
    SwitchDefault[0] = ui.spinBox_SwitchDefaultHV;
    SwitchDefault[1] = ui.spinBox_SwitchDefaultMV;
    SwitchDefault[2] = ui.spinBox_SwitchDefaultLV;
    SwitchVoltageButton[0] = ui.pushButton_SwichVoltageHV;
    SwitchVoltageButton[1] = ui.pushButton_SwichVoltageMV;
    SwitchVoltageButton[2] = ui.pushButton_SwichVoltageLV;
    // The order here is that of the record: high-low, high-middle, middle-low. It does not follow
    // the winding index used by the neighbouring arrays.
    ShortCircuitBox[0] = ui.doubleSpinBox_ShortCircuitVoltageHVLV;
    ShortCircuitBox[1] = ui.doubleSpinBox_ShortCircuitVoltageHVMV;
    ShortCircuitBox[2] = ui.doubleSpinBox_ShortCircuitVoltageMVLV;
    BrandEdit[0][0] = ui.lineEdit_BrandHA;
    BrandEdit[0][1] = ui.lineEdit_BrandHB;
    BrandEdit[0][2] = ui.lineEdit_BrandHC;
    BrandEdit[1][0] = ui.lineEdit_BrandMA;
    BrandEdit[1][1] = ui.lineEdit_BrandMB;
    BrandEdit[1][2] = ui.lineEdit_BrandMC;
    BrandEdit[2][0] = ui.lineEdit_BrandLA;
    BrandEdit[2][1] = ui.lineEdit_BrandLB;
    BrandEdit[2][2] = ui.lineEdit_BrandLC;
    IsolBox[0][0] = ui.comboBox_IsolHA;
    IsolBox[0][1] = ui.comboBox_IsolHB;
    IsolBox[0][2] = ui.comboBox_IsolHC;
    IsolBox[1][0] = ui.comboBox_IsolMA;
    IsolBox[1][1] = ui.comboBox_IsolMB;
    IsolBox[1][2] = ui.comboBox_IsolMC;
    IsolBox[2][0] = ui.comboBox_IsolLA;
    IsolBox[2][1] = ui.comboBox_IsolLB;
    IsolBox[2][2] = ui.comboBox_IsolLC;
    TgBox[0][0] = ui.doubleSpinBox_tgHA;
    TgBox[0][1] = ui.doubleSpinBox_tgHB;
    TgBox[0][2] = ui.doubleSpinBox_tgHC;
    TgBox[1][0] = ui.doubleSpinBox_tgMA;
    TgBox[1][1] = ui.doubleSpinBox_tgMB;
    TgBox[1][2] = ui.doubleSpinBox_tgMC;
    TgBox[2][0] = ui.doubleSpinBox_tgLA;
    TgBox[2][1] = ui.doubleSpinBox_tgLB;
    TgBox[2][2] = ui.doubleSpinBox_tgLC;
    CapBox[0][0] = ui.doubleSpinBox_CHA;
    CapBox[0][1] = ui.doubleSpinBox_CHB;
    CapBox[0][2] = ui.doubleSpinBox_CHC;
    CapBox[1][0] = ui.doubleSpinBox_CMA;
    CapBox[1][1] = ui.doubleSpinBox_CMB;
    CapBox[1][2] = ui.doubleSpinBox_CMC;
    CapBox[2][0] = ui.doubleSpinBox_CLA;
    CapBox[2][1] = ui.doubleSpinBox_CLB;
    CapBox[2][2] = ui.doubleSpinBox_CLC;

    if (Frame) {
        // The check is passed in place of a plain accept, so TestAndAccept alone decides whether
        // OK closes the frame.
        TTemplateWin::ConnectOkCancel(this, [this]() { TestAndAccept(); });
        connect(Frame->ui.toolButton_Database, &QToolButton::clicked, this, &TObjectParamWin::ShowDatabaseWin);
    }

    // These are tied to clicked, which setChecked does not emit. Code that checks a button itself
    // must call CheckedAuto, CheckedWindings3 or CheckedSwitch afterwards, as ParamsToForm does.
    connect(ui.radioButton_Trans, &QRadioButton::clicked, this, &TObjectParamWin::CheckedAuto);
    connect(ui.radioButton_Auto, &QRadioButton::clicked, this, &TObjectParamWin::CheckedAuto);
    connect(ui.radioButton_Windings2, &QRadioButton::clicked, this, &TObjectParamWin::CheckedWindings3);
    connect(ui.radioButton_Windings3, &QRadioButton::clicked, this, &TObjectParamWin::CheckedWindings3);
    connect(ui.radioButton_Windings3R, &QRadioButton::clicked, this, &TObjectParamWin::CheckedWindings3);
    for (int w = 0; w < 3; ++w) {
        for (QRadioButton* button : {SwitchNone[w], SwitchOLTC[w], SwitchNLTC[w]})
            connect(button, &QRadioButton::clicked, this, &TObjectParamWin::CheckedSwitch);
        connect(
            PowerBox[w], qOverload<double>(&QDoubleSpinBox::valueChanged), this, &TObjectParamWin::onPowerValueChanged);
    }
    connect(ui.pushButton_SwichVoltageHV, &QPushButton::clicked, this, &TObjectParamWin::TapVoltagesClickedHV);
    connect(ui.pushButton_SwichVoltageMV, &QPushButton::clicked, this, &TObjectParamWin::TapVoltagesClickedMV);
    connect(ui.pushButton_SwichVoltageLV, &QPushButton::clicked, this, &TObjectParamWin::TapVoltagesClickedLV);
    connect(ui.pushButton_NoLoadParams, &QPushButton::clicked, this, &TObjectParamWin::NoLoadParamsClicked);
    connect(ui.toolButton_quellon, &QToolButton::clicked, this, &TObjectParamWin::QuellonClicked);
    connect(ui.toolButton_pellmar, &QToolButton::clicked, this, &TObjectParamWin::PellmarClicked);
    // The transformer's power is taken over by the windings until one of them is set by hand.
    connect(ui.doubleSpinBox_Power, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this](double value) {
        if (PowerEdited)
            return;
        for (QDoubleSpinBox* box : PowerBox)
            box->setValue(value);
        // Setting the boxes above emits valueChanged, which makes onPowerValueChanged raise the
        // flag as if the operator had typed. Without this reset the windings would follow the
        // transformer's power only once.
        PowerEdited = false;
    });

    for (QLineEdit* edit : {ui.lineEdit_TechnologyIndex, ui.lineEdit_Brand, ui.lineEdit_Manufacturer,
             ui.lineEdit_ProductionYear, ui.lineEdit_FactoryNumber})
        edit->setMaxLength(50);
    // A voltage of 0 means "not entered": TapVoltagesParams fills such entries and TestAndAccept
    // does not compare them.
    for (auto& table : TapVoltages)
        for (double& voltage : table)
            voltage = 0;
    ui.frame_pellmar->hide();
    ui.toolButton_pellmar->setIcon(QIcon(QStringLiteral(":/icons/onebit_31_plus.png")));

    const QStringList hv = {QStringLiteral("YN"), QStringLiteral("D"), QStringLiteral("Y")};
    const QStringList low = {QStringLiteral("yn"), QStringLiteral("d"), QStringLiteral("y"), QStringLiteral("zn")};
    for (int w = 0; w < 3; ++w) {
        for (int c = 0; c < 4; ++c) {
            if (ConnectionButton[w][c])
                ConnectionButton[w][c]->setText(w == 0 ? hv.value(c) : low.value(c));
        }
    }
}

int TObjectParamWin::WindingsKind() const
{
    // With no button checked the page counts as having three windings. This agrees with
    // CheckedWindings3, which enables the middle winding unless the two-winding button is checked.
    return ChosenCode(WindingsChoice()).value_or(3);
}

int TObjectParamWin::PhasesMarkCode() const
{
    return ChosenCode(MarkChoice()).value_or(0);
}

TObjectParamWin::TChoice TObjectParamWin::TypeChoice() const
{
    return {{ui.radioButton_Trans, 0}, {ui.radioButton_Auto, 1}};
}

TObjectParamWin::TChoice TObjectParamWin::WindingsChoice() const
{
    return {{ui.radioButton_Windings2, 2}, {ui.radioButton_Windings3, 3}, {ui.radioButton_Windings3R, 4}};
}

TObjectParamWin::TChoice TObjectParamWin::ConnectionChoice(int winding) const
{
    // Codes are the column numbers. A high-voltage record with code 3 finds no button, shows none
    // checked and, through Shown, is saved as 3 again unless the operator picks another.
    TChoice choice;
    for (int c = 0; c < 4; ++c) {
        if (ConnectionButton[winding][c])
            choice.append({ConnectionButton[winding][c], c});
    }
    return choice;
}

TObjectParamWin::TChoice TObjectParamWin::MaterialChoice() const
{
    return {{ui.radioButton_Copper, 1}, {ui.radioButton_Aluminum, 2}};
}

TObjectParamWin::TChoice TObjectParamWin::IsolationChoice() const
{
    return {{ui.radioButton_IsolOil, 1}, {ui.radioButton_IsolGas, 2}, {ui.radioButton_IsolWipe, 3}};
}

TObjectParamWin::TChoice TObjectParamWin::MarkChoice() const
{
    return {{ui.radioButton_MarkGOST, 0}, {ui.radioButton_MarkIEC, 1}, {ui.radioButton_MarkIEEE, 2}};
}

void TObjectParamWin::SetParams(const TObjectParams* params, const QString& technologyIndex, const QString& comment)
{
    ui.lineEdit_TechnologyIndex->setText(technologyIndex.isEmpty() ? QStringLiteral("Трансформатор") : technologyIndex);
    // The no-load data have no boxes on this page, so they are kept in the member until
    // NoLoadParamsClicked edits them and FormToParams stores them.
    if (params) {
        NoLoadParams = params->NoLoadParams;
        ParamsToForm(params);
    }
    if (!comment.isEmpty())
        ui.plainTextEdit_Comment->setPlainText(comment);
    ui.lineEdit_TechnologyIndex->setFocus();
}

// Fills the form from a record, both at the start and when the operator copies another transformer
// over the page. The order matters: the type and winding choices come first because they enable
// and rename widgets, the changers follow, and the power flag and the Shown copy come last, when
// the form matches the record.
void TObjectParamWin::ParamsToForm(const TObjectParams* params)
{
    if (!params)
        return;
    ui.lineEdit_Brand->setText(params->Brand);
    ui.lineEdit_Manufacturer->setText(params->Manufacturer);
    ui.lineEdit_ProductionYear->setText(params->ProductionYear);
    ui.lineEdit_FactoryNumber->setText(params->FactoryNumber);
    if (params->Phases == 0)
        ui.radioButton_3phases->setChecked(true);
    else
        ui.radioButton_1phase->setChecked(true);
    // While no winding power has been set by hand, this also writes the value into the three
    // winding boxes. The loop below must therefore come later, to put the record's own winding
    // powers back.
    ui.doubleSpinBox_Power->setValue(params->Power);
    ui.doubleSpinBox_Frequency->setValue(params->Frequency);

    ShowChoice(TypeChoice(), params->IsAutotransformer);
    ShowChoice(WindingsChoice(), params->Windings);
    CheckedAuto();
    CheckedWindings3();

    for (int w = 0; w < 3; ++w) {
        PowerBox[w]->setValue(params->PhasePower[w]);
        VoltageBox[w]->setValue(params->PhaseVoltage[w]);
        CurrentBox[w]->setValue(params->PhaseCurrent[w]);
        ShowChoice(ConnectionChoice(w), params->VectorGroup[w]);
        ShortCircuitBox[w]->setValue(params->ShortCircuitVoltage[w]);
    }
    ui.spinBox_GroupMV->setValue(params->GroupNumber[1]);
    ui.spinBox_GroupLV->setValue(params->GroupNumber[2]);

    // The record names the winding that carries each changer; -1 matches none. With OLTC 0 and
    // NLTC -1, the high side shows an on-load changer and the other two show none.
    for (int w = 0; w < 3; ++w) {
        const bool oltc = params->OLTC == w;
        const bool nltc = params->NLTC == w;
        // A winding without a changer in the record shows none, also over an earlier choice
        // (parameters copied from another transformer replace those on the page).
        if (!oltc && !nltc)
            SwitchNone[w]->setChecked(true);
        if (oltc)
            SwitchOLTC[w]->setChecked(true);
        if (nltc)
            SwitchNLTC[w]->setChecked(true);
        if (oltc || nltc) {
            SwitchCount[w]->setValue(params->CountTaps[w]);
            SwitchDefault[w]->setValue(params->NominalTap[w]);
        }
        // The tables are copied for windings without a changer too, so their stored voltages
        // survive an edit and nothing from an earlier record remains.
        for (int tap = 0; tap < TObjectParams::MaxTaps; ++tap)
            TapVoltages[w][tap] = params->TapVoltages[w][tap];
    }

    for (int w = 0; w < 3; ++w) {
        for (int phase = 0; phase < 3; ++phase) {
            BrandEdit[w][phase]->setText(params->InputBrands[w][phase]);
            QComboBox* box = IsolBox[w][phase];
            box->clear();
            box->addItems(BushingIsolations);
            // The record counts from 1 and the box from 0. A stored 0 gives index -1, an empty
            // box, which FormToParams turns back into 0; without this call the box would show its
            // first item.
            box->setCurrentIndex(params->InputIsol[w][phase] - 1);
            TgBox[w][phase]->setValue(params->BaseTg[w][phase]);
            CapBox[w][phase]->setValue(params->BaseCap[w][phase]);
        }
    }
    ShowChoice(MaterialChoice(), params->WindingMaterial);
    ShowChoice(IsolationChoice(), params->WindingIsol);
    ShowChoice(MarkChoice(), params->PhasesMark);

    // Needed after the loop, since setChecked emits no click and CheckedWindings3 enabled the
    // middle winding's tap widgets without looking at its changer.
    CheckedSwitch();
    // The setValue calls above raised the flag. Lowering it lets the next change of the
    // transformer's power reach the windings again.
    PowerEdited = false;
    params->CopyTo(&Shown);
}

bool TObjectParamWin::FormToParams(TObjectParams* params, QString* technologyIndex, QString* comment)
{
    if (technologyIndex)
        *technologyIndex = ui.lineEdit_TechnologyIndex->text().simplified();
    if (params) {
        // What the page does not show (a choice the record made none of, the tap counts of a
        // winding without a changer) is stored as the record gave it.
        Shown.CopyTo(params);
        params->Brand = ui.lineEdit_Brand->text().simplified();
        params->Manufacturer = ui.lineEdit_Manufacturer->text().simplified();
        params->ProductionYear = ui.lineEdit_ProductionYear->text().simplified();
        params->FactoryNumber = ui.lineEdit_FactoryNumber->text().simplified();
        params->Phases = ui.radioButton_3phases->isChecked() ? 0 : 1;
        params->Power = ui.doubleSpinBox_Power->value();
        params->Frequency = ui.doubleSpinBox_Frequency->value();
        // Choices are written only when a button is checked; otherwise the value copied from Shown
        // stays as it was.
        if (const auto type = ChosenCode(TypeChoice()))
            params->IsAutotransformer = *type;
        if (const auto windings = ChosenCode(WindingsChoice()))
            params->Windings = *windings;
        for (int w = 0; w < 3; ++w) {
            params->PhasePower[w] = PowerBox[w]->value();
            params->PhaseVoltage[w] = VoltageBox[w]->value();
            params->PhaseCurrent[w] = CurrentBox[w]->value();
            if (const auto connection = ChosenCode(ConnectionChoice(w)))
                params->VectorGroup[w] = *connection;
            params->ShortCircuitVoltage[w] = ShortCircuitBox[w]->value();
        }
        // The page has no group box for the high-voltage winding, so its group is stored as 0.
        params->GroupNumber[0] = 0;
        params->GroupNumber[1] = ui.spinBox_GroupMV->value();
        params->GroupNumber[2] = ui.spinBox_GroupLV->value();
        SwitchesToParams(params);
        for (int w = 0; w < 3; ++w) {
            for (int phase = 0; phase < 3; ++phase) {
                params->InputBrands[w][phase] = BrandEdit[w][phase]->text();
                params->InputIsol[w][phase] = IsolBox[w][phase]->currentIndex() + 1;
                params->BaseTg[w][phase] = TgBox[w][phase]->value();
                params->BaseCap[w][phase] = CapBox[w][phase]->value();
            }
        }
        if (const auto material = ChosenCode(MaterialChoice()))
            params->WindingMaterial = *material;
        if (const auto isolation = ChosenCode(IsolationChoice()))
            params->WindingIsol = *isolation;
        if (const auto mark = ChosenCode(MarkChoice()))
            params->PhasesMark = *mark;
        params->NoLoadParams = NoLoadParams;
    }
    if (comment)
        *comment = ui.plainTextEdit_Comment->toPlainText();
    return true;
}

void TObjectParamWin::SwitchesToParams(TObjectParams* params)
{
    if (!params)
        return;
    // Both changers start as absent. The loop runs from low to high voltage so that, if two
    // windings claimed the same kind of changer, the higher one would win, the same preference as
    // in CheckedSwitch.
    params->OLTC = -1;
    params->NLTC = -1;
    for (int w = 2; w >= 0; --w) {
        if (SwitchOLTC[w]->isChecked())
            params->OLTC = w;
        if (SwitchNLTC[w]->isChecked())
            params->NLTC = w;
    }
    for (int w = 0; w < 3; ++w) {
        // Counts are written only for a winding with a changer. For the others params keeps what
        // the caller put there: the record's values from FormToParams, or those of a new
        // TObjectParams from TestAndAccept.
        if (params->OLTC == w || params->NLTC == w) {
            params->CountTaps[w] = SwitchCount[w]->value();
            params->NominalTap[w] = SwitchDefault[w]->value();
        }
        for (int tap = 0; tap < TObjectParams::MaxTaps; ++tap)
            params->TapVoltages[w][tap] = TapVoltages[w][tap];
    }
}

void TObjectParamWin::CheckedAuto(bool)
{
    if (ui.radioButton_Auto->isChecked()) {
        // An autotransformer has no split low-voltage winding.
        if (ui.radioButton_Windings3R->isChecked())
            ui.radioButton_Windings3->setChecked(true);
        ui.radioButton_Windings3R->setEnabled(false);
    } else {
        ui.radioButton_Windings3R->setEnabled(true);
    }
    // The windings button may just have been moved from split to plain three-winding, so the
    // captions and the middle winding's widgets are brought up to date here.
    CheckedWindings3();
}

// Adapts the page to the number of windings: two windings disable everything of the middle one and
// drop its changer, and a split low-voltage winding only changes captions. Values in disabled
// boxes are kept and still stored by FormToParams.
void TObjectParamWin::CheckedWindings3(bool)
{
    const bool mv = !ui.radioButton_Windings2->isChecked();
    QList<QWidget*> mvWidgets
        = {ui.label_MV, PowerBox[1], VoltageBox[1], CurrentBox[1], ui.spinBox_GroupMV, ShortCircuitBox[1],
            ShortCircuitBox[2], ui.label_ShortCircuitVoltageMV, ui.label_ShortCircuitVoltageLV, SwitchNone[1],
            SwitchOLTC[1], SwitchNLTC[1], SwitchCount[1], SwitchDefault[1], SwitchVoltageButton[1], ui.label_MV_tand};
    // Only three columns are taken, because the fourth middle-winding button is null and would be
    // dereferenced by the loop below.
    for (int c = 0; c < 3; ++c)
        mvWidgets.append(ConnectionButton[1][c]);
    for (int phase = 0; phase < 3; ++phase)
        mvWidgets << BrandEdit[1][phase] << IsolBox[1][phase] << TgBox[1][phase] << CapBox[1][phase];
    for (QWidget* widget : mvWidgets)
        widget->setEnabled(mv);
    if (!mv)
        SwitchNone[1]->setChecked(true);

    const bool split = ui.radioButton_Windings3R->isChecked();
    const QString names[3] = {QStringLiteral("ВН"), split ? QStringLiteral("НН1") : QStringLiteral("СН"),
        split ? QStringLiteral("НН2") : QStringLiteral("НН")};
    QLabel* captions[3] = {ui.label_HV, ui.label_MV, ui.label_LV};
    QLabel* bushingCaptions[3] = {ui.label_HV_tand, ui.label_MV_tand, ui.label_LV_tand};
    for (int w = 0; w < 3; ++w) {
        captions[w]->setText(names[w]);
        bushingCaptions[w]->setText(names[w]);
    }
    // The label names do not match their pairs: the HV label captions high-low, the MV label
    // high-middle and the LV label middle-low, the order of ShortCircuitBox. With a split winding
    // they read ВН-НН2, ВН-НН1 and НН1-НН2.
    ui.label_ShortCircuitVoltageHV->setText(names[0] + QLatin1Char('-') + names[2]);
    ui.label_ShortCircuitVoltageMV->setText(names[0] + QLatin1Char('-') + names[1]);
    ui.label_ShortCircuitVoltageLV->setText(names[1] + QLatin1Char('-') + names[2]);
}

// Allows at most one on-load and one off-load changer on the page. Windings are visited from high
// to low and the first of a kind stays: choosing an on-load changer on the low side while the high
// side has one sets the low side back to none.
void TObjectParamWin::CheckedSwitch(bool)
{
    bool oltcTaken = false;
    bool nltcTaken = false;
    for (int w = 0; w < 3; ++w) {
        if (SwitchOLTC[w]->isChecked()) {
            if (oltcTaken)
                SwitchNone[w]->setChecked(true);
            oltcTaken = true;
        }
        if (SwitchNLTC[w]->isChecked()) {
            if (nltcTaken)
                SwitchNone[w]->setChecked(true);
            nltcTaken = true;
        }
    }
    // A second pass, because the first may have just taken a changer away; the tap widgets follow
    // the final choice.
    for (int w = 0; w < 3; ++w) {
        const bool changer = !SwitchNone[w]->isChecked();
        SwitchCount[w]->setEnabled(changer);
        SwitchDefault[w]->setEnabled(changer);
        SwitchVoltageButton[w]->setEnabled(changer);
    }
}

void TObjectParamWin::onPowerValueChanged(double)
{
    PowerEdited = true;
}

void TObjectParamWin::FoldGroup(QWidget* group, QToolButton* toggle)
{
    // isHidden reports the group's own state, whereas isVisible would also be false whenever a
    // parent is not shown.
    const bool show = group->isHidden();
    group->setVisible(show);
    toggle->setIcon(QIcon(
        show ? QStringLiteral(":/icons/onebit_32_minus_green.png") : QStringLiteral(":/icons/onebit_31_plus.png")));
}

void TObjectParamWin::QuellonClicked()
{
    FoldGroup(ui.frame_quellon, ui.toolButton_quellon);
}

void TObjectParamWin::PellmarClicked()
{
    FoldGroup(ui.frame_pellmar, ui.toolButton_pellmar);
}

void TObjectParamWin::TapVoltagesClickedHV()
{
    TapVoltagesParams(0);
}

void TObjectParamWin::TapVoltagesClickedMV()
{
    TapVoltagesParams(1);
}

void TObjectParamWin::TapVoltagesClickedLV()
{
    TapVoltagesParams(2);
}

// Edits one winding's tap voltages in a separate dialog. It does nothing and returns false without
// a changer, with fewer than two taps, with more than the table holds, or with a nominal tap
// outside 1 to count; the button handlers ignore the result.
bool TObjectParamWin::TapVoltagesParams(int aWinding)
{
    if (aWinding < 0 || aWinding > 2)
        return false;
    int switchType = 0;
    if (SwitchOLTC[aWinding]->isChecked())
        switchType = 1;
    else if (SwitchNLTC[aWinding]->isChecked())
        switchType = 2;
    if (switchType == 0)
        return false;
    const int count = SwitchCount[aWinding]->value();
    const int nominal = SwitchDefault[aWinding]->value();
    const double voltageClass = VoltageBox[aWinding]->value();
    if (nominal < 1 || count < 2 || nominal > count || count > TObjectParams::MaxTaps)
        return false;
    double* table = TapVoltages[aWinding];
    // Taps without a voltage start from the winding's rated one, so the operator only corrects the
    // differences. The box is in thousands of the table's unit: 110 puts 110000 into each empty
    // tap, and voltages already entered stay.
    for (int tap = 0; tap < count; ++tap) {
        if (table[tap] == 0)
            table[tap] = voltageClass * 1000;
    }

    // The page is a child of the frame and is destroyed with it, so its values are read while the
    // frame still exists.
    auto frame = std::make_unique<TTemplateWin>(Frame);
    auto page = new TOLTCVoltagesWin(frame->ui.widgetBase);
    frame->SetContent(page);
    page->SetVoltages(WindingName(WindingsKind(), aWinding), switchType, count, nominal, table, voltageClass * 1000);
    if (frame->exec() != QDialog::Accepted)
        return false;
    page->GetVoltages(count, table);
    return true;
}

// The phase count is taken from the form as it stands, not from the record. Accepting while
// single-phase is selected makes GetParams clear the other losses and the ratios in NoLoadParams;
// cancelling leaves the member as it was.
void TObjectParamWin::NoLoadParamsClicked()
{
    const bool threePhase = ui.radioButton_3phases->isChecked();
    auto frame = std::make_unique<TTemplateWin>(Frame);
    auto page = new TNoLoadParamsWin(frame->ui.widgetBase);
    frame->SetContent(page);
    page->SetParams(&NoLoadParams, threePhase, PhasesMarkCode());
    if (frame->exec() == QDialog::Accepted)
        page->GetParams(&NoLoadParams, threePhase);
}

// Copies another transformer's parameters onto the page. The technology index and comment are not
// touched by ParamsToForm and stay as typed, but Shown now holds the chosen transformer, so values
// without a checked button are saved from it. A selection that is not a transformer changes
// nothing.
bool TObjectParamWin::ShowDatabaseWin()
{
    TDatabaseWin browser(Frame, nullptr, DatabaseWinMode_SelectObject, true);
    if (browser.exec() != QDialog::Accepted)
        return false;
    auto object = dynamic_cast<TObjectLevel*>(browser.CurrentLevel());
    if (!object)
        return false;
    TObjectParams params;
    object->CopyTo(&params);
    ParamsToForm(&params);
    return true;
}

void TObjectParamWin::TestAndAccept()
{
    if (ui.lineEdit_TechnologyIndex->text().simplified().isEmpty()) {
        ShowError(QStringLiteral("Технологический индекс не может быть пустым !"));
        return;
    }
    TObjectParams params;
    // A temporary record gives the checks the same view of the changers that FormToParams will
    // store, without touching Shown.
    SwitchesToParams(&params);
    const int kind = WindingsKind();
    for (int w = 0; w < 3; ++w) {
        // The middle winding's boxes are disabled here, so the operator could not correct an error
        // reported for it.
        if (w == 1 && ui.radioButton_Windings2->isChecked())
            continue;
        if (params.OLTC != w && params.NLTC != w)
            continue;
        const int count = params.CountTaps[w];
        const int nominal = params.NominalTap[w];
        // A count of 0 means the taps are not described, and the nominal position is then not
        // checked.
        if (count != 0 && (nominal < 1 || nominal > count)) {
            ShowError(QStringLiteral("Неверное номинальное положение на обмотке ") + WindingName(kind, w)
                + QStringLiteral(" !"));
            return;
        }
        const double rated = VoltageBox[w]->value() * 1000;
        // Positions count from 1 and the table from 0. A nominal position outside the table gives
        // 0, which skips the comparison below.
        const double entered = nominal >= 1 && nominal <= TObjectParams::MaxTaps ? TapVoltages[w][nominal - 1] : 0;
        // The voltage at the nominal tap may differ from the rated one by up to 0.5 percent. With
        // 110 in the box, 110500 is off by about 0.45 percent and passes, while 110600 is off by
        // about 0.55 and is refused.
        if (entered != 0 && rated != 0 && std::fabs(1 - entered / rated) * 100 > 0.5) {
            ShowError(QStringLiteral("Напряжение на номинальном положении на обмотке ") + WindingName(kind, w)
                + QStringLiteral("\nне соответствует значению Класс напряжения !"));
            return;
        }
    }
    if (Frame)
        Frame->accept();
}
