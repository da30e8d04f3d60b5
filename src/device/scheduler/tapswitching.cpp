#include "tapswitching.h"

#include "hardwareinterface.h"
#include "messagebox.h"
#include "testsscheduler.h"
#include "teststep.h"

#include <QMessageBox>
#include <QProgressBar>

bool TTapSwitching::Allowed()
{
    return HardwareInterface && !HardwareInterface->StopState().Holds();
}

bool TTapSwitching::Send(
    const TTestsScheduler* run, TOLTCParamStruct::TLTCDirection direction, int position, int lowest, int highest)
{
    // The one place every window's switching passes: an ended run, or one being stopped, sends none.
    if (!run || !run->TakesCommands())
        return false;
    const TTestStep* entry = run->GetStep(run->CurrentStep);
    if (!entry)
        return false;
    // At an end of the range there is no position to switch to: neither the unit nor the count is
    // told of one.
    const bool up = direction == TOLTCParamStruct::LTCDirection_Up;
    if (up ? position >= highest : position <= lowest)
        return false;
    // Behind a pending stop the link refuses it: nothing goes, nothing is counted.
    if (Pending || !HardwareInterface)
        return false;
    TOLTCParamStruct command;
    command.NMS = entry->LTCPulse;
    command.FMS = entry->LTCSwitch;
    command.SwitchTimeout = SwitchTimeoutMs;
    command.Direction = direction;
    Pending = HardwareInterface->SendLTCCommand(&command);
    Direction = direction;
    return Pending;
}

int TTapSwitching::Taken()
{
    if (!Pending)
        return 0;
    Pending = false;
    return Direction == TOLTCParamStruct::LTCDirection_Down ? -1 : 1;
}

bool TTapSwitching::ShowOn(QProgressBar* bar) const
{
    const bool waiting = Pending && HardwareInterface && HardwareInterface->IsLTCCommandUnwritten();
    bar->setFormat(waiting ? QStringLiteral("Ожидание прибора") : QStringLiteral("%v сек"));
    return waiting;
}

bool TTapSwitching::Lose(QWidget* parent, TLoss loss, bool runStopped)
{
    if (!Pending)
        return false;
    Pending = false;
    QString text = loss == Loss_GivenUp
        ? QStringLiteral("Прибор не получил команду переключения РПН за %1 с. Команда отменена, положение "
                         "РПН не изменилось.")
              .arg(SwitchTimeoutMs / 1000)
        : QStringLiteral("Связь с прибором прервалась во время команды переключения РПН: неизвестно, "
                         "переключился ли РПН. Проверьте положение РПН и установите его в поле положения.");
    if (runStopped)
        text += QStringLiteral("\nИспытание остановлено.");
    // Without blocking: the window's count-down and the run's loop go on behind it.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Ошибка"), text, QMessageBox::Ok, parent);
    box->setObjectName(loss == Loss_GivenUp ? QStringLiteral("messageBox_TapCommandGivenUp")
                                            : QStringLiteral("messageBox_TapPositionUncertain"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    StyleMessageBox(box);
    box->open();
    return true;
}
