/*
 * Lets the operator edit two tap-changer times in a modal dialog. RunOLTCParamsWin builds the
 * frame, puts the page into it, fills the boxes and copies them back only after acceptance, so a
 * cancelled dialog leaves params untouched.
 */
#include "oltcparamswin.h"

#include "oltcparamstruct.h"
#include "templatewin.h"
#include "ui_oltcparamswin.h"

#include <QtGlobal>

namespace {
constexpr int LongestMs = 15000;
}

TOLTCParamsWin::TOLTCParamsWin(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TOLTCParamsWin>())
{
    ui->setupUi(this);
    Frame = window();
    if (auto* frame = qobject_cast<TTemplateWin*>(Frame)) {
        connect(frame->ui.toolButton_Cancel, &QToolButton::clicked, frame, &QDialog::reject);
        connect(frame->ui.toolButton_Ok, &QToolButton::clicked, frame, &QDialog::accept);
        frame->EnableButtons({TemplateButton_Ok, TemplateButton_Cancel, TemplateButton_Keyboard});
        frame->DisableButtons({TemplateButton_Database});
    }
    // Set before the boxes are filled, because a spin box clamps a value to its range: a stored
    // 20000 would show as 15000.
    ui->spinBox_OLTCTime->setMaximum(LongestMs);
    ui->spinBox_OLTCImpulse->setMaximum(LongestMs);
}

TOLTCParamsWin::~TOLTCParamsWin() = default;

void TOLTCParamsWin::SetParams(const TOLTCParamStruct* params)
{
    if (!params)
        return;
    ui->spinBox_OLTCTime->setValue(qMax(params->NMS, params->FMS));
    ui->spinBox_OLTCImpulse->setValue(params->NMS);
}

// Only these two fields are written; the others in params keep the caller's values.
bool TOLTCParamsWin::GetParams(TOLTCParamStruct* params) const
{
    if (!params)
        return false;
    params->FMS = ui->spinBox_OLTCTime->value();
    params->NMS = ui->spinBox_OLTCImpulse->value();
    return true;
}

bool RunOLTCParamsWin(QWidget* parentFrame, TOLTCParamStruct* params)
{
    const auto frame = std::make_unique<TTemplateWin>(parentFrame);
    auto* window = new TOLTCParamsWin(frame->ui.widgetBase);
    frame->SetContent(window);
    window->SetParams(params);
    if (frame->exec() != QDialog::Accepted)
        return false;
    // Read while the frame still lives, as the page goes with it on return.
    return window->GetParams(params);
}
