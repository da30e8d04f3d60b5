/*
 * Connects the picture buttons of the test menu to test types and hands the operator's choice to
 * the hosting frame. Every route ends in MenuButtonClicked, which stores the type and then accepts
 * the frame. The frame is looked up during construction, so the page has to be created inside it.
 */
#include "testsmenuwin.h"

#include "objectlevel.h"
#include "templatewin.h"
#include "ui_testsmenuwin.h"

#include <utility>

TTestsMenuWin::TTestsMenuWin(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TTestsMenuWin>())
{
    ui->setupUi(this);
    Frame = window();
    const std::pair<QToolButton*, TDevice::TTest> buttons[] = {
        {ui->btMm11, TDevice::Test_Demagnetization},
        {ui->btMm12, TDevice::Test_TurnsRatio},
        {ui->btMm13, TDevice::Test_VectorGroup},
        {ui->btMm21, TDevice::Test_WindingResistance},
        {ui->btMm22, TDevice::Test_LossesAndNoLoadCurrent},
        {ui->btMm23, TDevice::Test_ShortCircuitVoltage},
        {ui->btMm31, TDevice::Test_Cooling},
        {ui->btMm32, TDevice::Test_DRM},
        {ui->btMm33, TDevice::Test_Vibration},
    };
    for (const auto& [button, type] : buttons) {
        // A structured binding cannot be captured by a lambda before C++20, so the type is copied
        // into a plain local first.
        const TDevice::TTest chosen = type;
        connect(button, &QToolButton::clicked, this, [this, chosen] { MenuButtonClicked(chosen); });
    }
    // Under another kind of window the cast gives null, and the page works without the frame's
    // cancel and user test buttons.
    if (auto* frame = qobject_cast<TTemplateWin*>(Frame)) {
        connect(frame->ui.toolButton_Cancel, &QToolButton::clicked, frame, &QDialog::reject);
        connect(frame->ui.toolButton_TestUser, &QToolButton::clicked, this,
            [this] { MenuButtonClicked(TDevice::Test_User); });
        frame->EnableButtons({TemplateButton_Cancel, TemplateButton_TestUser});
        frame->DisableButtons({TemplateButton_Database});
    }
}

TTestsMenuWin::~TTestsMenuWin() = default;

void TTestsMenuWin::MenuButtonClicked(TDevice::TTest aTestType)
{
    // Stored before accept, so the type is already in place when the dialog reports its result.
    SelectedTestType = aTestType;
    if (auto* frame = qobject_cast<QDialog*>(Frame))
        frame->accept();
}

void TTestsMenuWin::SetObject(const TObjectLevel* object)
{
    if (!object)
        return;
    if (object->OLTC == -1)
        ui->btMm32->setEnabled(false);
    const auto fedByNoLoadSource
        = [](int connection) { return connection == WindingConnection_YN || connection == WindingConnection_D; };
    // The middle winding counts only when there are more than two: with Windows at 2, a D in
    // VectorGroup[1] alone leaves the button grey.
    const bool noLoad = fedByNoLoadSource(object->VectorGroup[2])
        || (object->Windings != 2 && fedByNoLoadSource(object->VectorGroup[1]));
    ui->btMm22->setEnabled(noLoad);
}
