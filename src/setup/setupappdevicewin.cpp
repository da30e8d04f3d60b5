/*
 * Runs a settings page that manages norm template files and two sensor factors kept by the device.
 * The list is rebuilt from the program and base directories after an accepted edit or a deletion,
 * so it follows the files on disk. The factors take another path: the constructor requests them,
 * onGetDevParam shows and remembers the answer, and Apply compares the boxes with that answer, or
 * with their starting values when none came, before it writes. Both directions need an interface
 * that has received a status.
 */
#include "setupappdevicewin.h"

#include "devparamstruct.h"
#include "hardwareinterface.h"
#include "messagebox.h"
#include "normtemplates.h"
#include "setupnormswin.h"
#include "templatewin.h"
#include "ui_setupappdevicewin.h"

#include <QFile>
#include <QPushButton>

TSetupAppDeviceWin::TSetupAppDeviceWin(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TSetupAppDeviceWin>())
{
    ui->setupUi(this);
    Frame = window();
    connect(ui->toolButton_Add, &QToolButton::clicked, this, &TSetupAppDeviceWin::AddTemplate);
    connect(ui->toolButton_Edit, &QToolButton::clicked, this, &TSetupAppDeviceWin::EditTemplate);
    connect(ui->toolButton_Del, &QToolButton::clicked, this, &TSetupAppDeviceWin::DelTemplate);
    // Connected before the first fill, so selecting row 0 already passes through
    // onCurrentRowChanged and enables the Edit and Del buttons.
    connect(ui->listWidget_Template, &QListWidget::currentRowChanged, this, &TSetupAppDeviceWin::onCurrentRowChanged);
    if (FillTemplateList(ui->listWidget_Template))
        ui->listWidget_Template->setCurrentRow(0);

    // The selection looks the same when the list has no focus.
    QPalette palette = ui->listWidget_Template->palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    ui->listWidget_Template->setPalette(palette);

    // Taken before the request, because an answer overwrites the boxes. Reading the boxes back
    // gives the values as they round them, which Apply later compares exactly.
    ShownLTCI = ui->doubleSpinBox_SensCurrent->value();
    ShownLTCV = ui->doubleSpinBox_SensVibration->value();
    if (HardwareInterface && HardwareInterface->StatusReceived) {
        // The slot is connected before the request goes out, so even an immediate answer is
        // received.
        connect(HardwareInterface, &THardwareInterface::onGetDevParam, this, &TSetupAppDeviceWin::onGetDevParam);
        HardwareInterface->RequestDevParam();
    }
}

// Defined here, where the Ui class is complete, as the unique_ptr needs that to delete it.
TSetupAppDeviceWin::~TSetupAppDeviceWin() = default;

void TSetupAppDeviceWin::onGetDevParam(TDevParamStruct* aDevParamStruct)
{
    if (!aDevParamStruct)
        return;
    Answered = true;
    ReceivedLTCI = aDevParamStruct->LTCI;
    ReceivedLTCV = aDevParamStruct->LTCV;
    ui->doubleSpinBox_SensCurrent->setValue(ReceivedLTCI);
    ui->doubleSpinBox_SensVibration->setValue(ReceivedLTCV);
}

bool TSetupAppDeviceWin::Apply()
{
    if (!HardwareInterface || !HardwareInterface->StatusReceived)
        return true;
    TDevParamStruct params;
    params.LTCI = ui->doubleSpinBox_SensCurrent->value();
    params.LTCV = ui->doubleSpinBox_SensVibration->value();
    bool write = false;
    // With 1.5 and 2.0 received and the boxes untouched nothing is written; changing the first to
    // 1.6 sends both factors, since they travel in one structure.
    if (Answered) {
        // A remembered 0 counts as no value.
        write
            = ReceivedLTCI == 0.0 || ReceivedLTCI != params.LTCI || ReceivedLTCV == 0.0 || ReceivedLTCV != params.LTCV;
    } else {
        write = params.LTCI != ShownLTCI || params.LTCV != ShownLTCV;
    }
    if (write)
        HardwareInterface->WriteDevParam(&params);
    return true;
}

void TSetupAppDeviceWin::onCurrentRowChanged(int currentRow)
{
    ui->toolButton_Edit->setEnabled(currentRow >= 0);
    ui->toolButton_Del->setEnabled(currentRow >= 0);
}

QString TSetupAppDeviceWin::SelectedTemplatePath() const
{
    const QListWidgetItem* item = ui->listWidget_Template->currentItem();
    return item && ui->listWidget_Template->currentRow() >= 0 ? item->data(Qt::UserRole).toString() : QString();
}

bool TSetupAppDeviceWin::FillTemplateList(QListWidget* list)
{
    if (!list)
        return false;
    list->clear();
    FillNormsListWidget(NormsProgramDir(), list);
    FillNormsListWidget(NormsBaseDir(), list);
    return list->count() > 0;
}

void TSetupAppDeviceWin::AddTemplate()
{
    RunEditor(false);
}

void TSetupAppDeviceWin::EditTemplate()
{
    RunEditor(true);
}

void TSetupAppDeviceWin::RunEditor(bool edit)
{
    // The frame lives on the heap only for this call. The editor is created as a child of a widget
    // in the frame, so it is destroyed with it and needs no delete.
    const auto frame = std::make_unique<TTemplateWin>(window());
    auto* editor = new TSetupNormsWin(frame->ui.widgetBase);
    frame->SetContent(editor);
    // The selected path is passed for a new template too; the edit flag tells the two cases apart.
    editor->Init(SelectedTemplatePath(), edit);
    // The list is refilled only after acceptance, so a cancelled editor leaves the selection where
    // it was.
    if (frame->exec() == QDialog::Accepted && FillTemplateList(ui->listWidget_Template))
        SelectFirstRow();
}

void TSetupAppDeviceWin::SelectFirstRow()
{
    ui->listWidget_Template->setCurrentRow(0);
}

void TSetupAppDeviceWin::DelTemplate()
{
    QListWidgetItem* item = ui->listWidget_Template->currentItem();
    if (!item || ui->listWidget_Template->currentRow() < 0)
        return;
    if (!AskYesNo(QStringLiteral("Потверждение"), QStringLiteral("Удалить \"") + item->text() + QStringLiteral("\" ?"),
            TYesAnswer::LosesData))
        return;
    const QString path = SelectedTemplatePath();
    // The row goes only after its file is gone; a failed removal leaves the list unchanged.
    if (path.isEmpty() || !QFile::exists(path) || !QFile::remove(path))
        return;
    // takeItem hands the item over to the caller, hence the delete. The item pointer above must
    // not be used from here on.
    delete ui->listWidget_Template->takeItem(ui->listWidget_Template->currentRow());
    if (FillTemplateList(ui->listWidget_Template))
        SelectFirstRow();
}
