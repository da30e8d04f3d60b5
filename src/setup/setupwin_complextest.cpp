/*
 * Lets the user tick the tests of a complex test and ends the surrounding frame. The start button
 * goes through ComplexClicked, which insists on at least one ticked box, while MenuButtonClicked
 * records a single type; both finish in AcceptFrame. The ticks are not copied anywhere here and
 * remain in the form's check boxes.
 */
#include "setupwin_complextest.h"

#include "databasewin.h"
#include "databasewinmode.h"
#include "messagebox.h"
#include "templatewin.h"
#include "ui_setupwin_complextest.h"

#include <QCheckBox>

#include <algorithm>
#include <memory>

TSetupWin_ComplexTest::TSetupWin_ComplexTest(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TSetupWin_ComplexTest>())
{
    ui->setupUi(this);
    ui->lineEdit_Name->setMaxLength(50);
    Frame = window();
    if (auto* frame = qobject_cast<TTemplateWin*>(Frame)) {
        connect(frame->ui.toolButton_Ok, &QToolButton::clicked, frame, &QDialog::accept);
        connect(frame->ui.toolButton_Cancel, &QToolButton::clicked, frame, &QDialog::reject);
        connect(frame->ui.toolButton_Scheme, &QToolButton::clicked, this, &TSetupWin_ComplexTest::ShowSchemeBtn);
        connect(frame->ui.toolButton_Database, &QToolButton::clicked, this, &TSetupWin_ComplexTest::ShowDatabaseWin);
        frame->EnableButtons({TemplateButton_Ok, TemplateButton_Cancel, TemplateButton_Scheme});
    }
    connect(ui->toolButton_Complex, &QToolButton::clicked, this, &TSetupWin_ComplexTest::ComplexClicked);
    // Pairs each check box with the type whose caption it shows. ComplexClicked lists the same six
    // boxes, so a box added here has to be added there too.
    const std::pair<QCheckBox*, int> boxes[]
        = {{ui->checkBox12, TDevice::Test_TurnsRatio}, {ui->checkBox13, TDevice::Test_VectorGroup},
            {ui->checkBox21, TDevice::Test_WindingResistance}, {ui->checkBox23, TDevice::Test_ShortCircuitVoltage},
            {ui->checkBox31, TDevice::Test_FRSL}, {ui->checkBox32, TDevice::Test_DRM}};
    for (const auto& [box, type] : boxes)
        box->setText(TestTypeCaption(type));
}

TSetupWin_ComplexTest::~TSetupWin_ComplexTest() = default;

void TSetupWin_ComplexTest::MenuButtonClicked(TDevice::TTest aTestType)
{
    // Stored before the frame is accepted, so that whoever reacts to the accepted dialog already
    // finds the type.
    SelectedTestType = aTestType;
    AcceptFrame();
}

void TSetupWin_ComplexTest::ComplexClicked()
{
    const QCheckBox* boxes[]
        = {ui->checkBox12, ui->checkBox13, ui->checkBox21, ui->checkBox23, ui->checkBox31, ui->checkBox32};
    if (std::any_of(std::begin(boxes), std::end(boxes), [](const QCheckBox* box) { return box->isChecked(); })) {
        AcceptFrame();
        return;
    }
    // Reached only with no box ticked; the frame stays open for another try.
    ShowMessage(QMessageBox::Critical, QStringLiteral("Ошибка"),
        QStringLiteral("Отметьте тесты для комплексного испытания !"), QStringLiteral("OK"));
}

void TSetupWin_ComplexTest::ShowDatabaseWin()
{
    // Only a look into the database: whatever is chosen there is not taken over.
    const auto browser = std::make_unique<TDatabaseWin>(this, nullptr, DatabaseWinMode_SelectTest, true);
    // Runs modally; the browser is destroyed on return by its unique_ptr, not left to its parent.
    browser->exec();
}

void TSetupWin_ComplexTest::ShowSchemeBtn() { }

void TSetupWin_ComplexTest::AcceptFrame()
{
    // Does nothing when the top-level window is not a dialog, as when the page is shown on its
    // own.
    if (auto* frame = qobject_cast<QDialog*>(Frame))
        frame->accept();
}
