#include "tapswitching.h"

#include "changerpositions.h"
#include "hardwareinterface.h"
#include "ltcswitching.h"
#include "messagebox.h"
#include "testsscheduler.h"
#include "teststep.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>

#include <algorithm>
#include <memory>

namespace {
// The changer moves on the unit's word whether or not the window that asked is still there to hear
// it: the outcome goes to the transformer's record from the link itself.
void KeepOutcome(quint32 id, const QString& record, int from)
{
    if (record.isEmpty() || !HardwareInterface)
        return;
    // One outcome ends a switching: the first one named by its identity is kept, and the watch goes.
    THardwareInterface* link = HardwareInterface;
    auto* watch = new QObject(link);
    QObject::connect(link, &THardwareInterface::onLTCCommandEnded, watch,
        [link, watch, id, record, from](const TLTCSwitching& switching) {
            if (switching.Id() != id)
                return;
            QObject::disconnect(link, nullptr, watch, nullptr);
            watch->deleteLater();
            const TChangerPositions::TPosition kept
                = TChangerPositions::Read(record, TChangerPositions::Changer_OnLoad);
            // A count in doubt before the switching is no better after it.
            if (switching.Step() != 0)
                TChangerPositions::SwitchingOver(record, {from + switching.Step(), kept.InDoubt});
            else if (switching.IsInDoubt())
                TChangerPositions::SwitchingOver(record, {kept.Known() ? kept.Position : from, true});
            else
                TChangerPositions::EndSwitching(record); // it never moved the changer
        });
}
} // namespace

bool TTapSwitching::Allowed()
{
    return HardwareInterface && !HardwareInterface->StopState().Holds();
}

TTapSwitching::TSent TTapSwitching::Send(
    const TTestsScheduler* run, TOLTCParamStruct::TLTCDirection direction, int position, int lowest, int highest)
{
    // The one place every window's switching passes: an ended run, or one being stopped, sends none.
    if (!run || !run->TakesCommands())
        return Sent_None;
    const TTestStep* entry = run->GetStep(run->CurrentStep);
    if (!entry)
        return Sent_None;
    // At an end of the range there is no position to switch to: neither the unit nor the count is
    // told of one.
    const bool up = direction == TOLTCParamStruct::LTCDirection_Up;
    if (up ? position >= highest : position <= lowest)
        return Sent_None;
    // Behind a pending stop the link refuses it: nothing goes, nothing is counted.
    if (IsPending() || !HardwareInterface)
        return Sent_None;
    TOLTCParamStruct command;
    command.NMS = entry->LTCPulse;
    command.FMS = entry->LTCSwitch;
    command.SwitchTimeout = SwitchTimeoutMs;
    command.Direction = direction;
    // The record has the changer on its way before the command may reach the unit.
    const QString record = run->ChangerRecord();
    // Another window's switching of this changer may be on its way: its mark is its own.
    const bool marked = !TChangerPositions::IsSwitching(record);
    if (!TChangerPositions::StartSwitching(record, {position, run->IsOLTCPositionInDoubt()}))
        return Sent_NotSaved;
    quint32 id = 0;
    if (!HardwareInterface->SendLTCCommand(&command, &id)) {
        if (marked)
            TChangerPositions::EndSwitching(record);
        return Sent_None;
    }
    Id = id;
    KeepOutcome(id, record, position);
    SwitchMs = entry->LTCSwitch;
    TakenWrittenAt.reset();
    Counting = true;
    return Sent_Yes;
}

const QString TTapSwitching::NotSavedText = QStringLiteral(
    "РПН не переключён: его положение не удаётся сохранить. Проверьте, что папка базы данных доступна для записи.");

void TTapSwitching::TellNotSaved(QWidget* parent, TTestsScheduler* run, bool runStops)
{
    // As for a switching the changer refused: without it the run cannot go on.
    if (runStops && run && run->IsRunning()) {
        run->StopForFault(NotSavedText + QStringLiteral("\nИспытание остановлено."));
        return;
    }
    OpenWarning(parent, QStringLiteral("messageBox_TapPositionNotSaved"), NotSavedText);
}

bool TTapSwitching::IsPending() const
{
    const TLTCSwitching* switching = HardwareInterface ? HardwareInterface->LTCSwitching() : nullptr;
    return Id != 0 && switching && switching->Id() == Id;
}

qint64 TTapSwitching::RemainingMs(qint64 now) const
{
    if (!IsPending())
        return TakenWrittenAt ? TimeLeft(*TakenWrittenAt, SwitchMs, now) : 0;
    const std::optional<qint64> written = HardwareInterface->LTCSwitching()->WrittenAt();
    return written ? TimeLeft(*written, SwitchMs, now) : SwitchMs;
}

qint64 TTapSwitching::TimeLeft(qint64 from, int switchMs, qint64 now)
{
    return std::max<qint64>(0, from + switchMs - now);
}

bool TTapSwitching::IsUnderWay() const
{
    if (IsPending())
        return true;
    // Without a link no switching goes, and there is no clock to time one on.
    const std::optional<qint64> now = LinkNow();
    return now && RemainingMs(*now) > 0;
}

bool TTapSwitching::ShowOn(QProgressBar* bar) const
{
    const bool pending = IsPending();
    const std::optional<qint64> now = LinkNow();
    const qint64 remaining = now ? RemainingMs(*now) : 0;
    ShowTimeLeft(bar, SwitchMs, remaining, pending);
    // Its time is not over before the unit's answer: the bar holds its last second meanwhile.
    if (pending)
        bar->setValue(std::max(1, bar->value()));
    return pending || remaining > 0;
}

int TTapSwitching::CountdownSeconds(int switchMs)
{
    return std::max(1, SecondsLeft(switchMs));
}

int TTapSwitching::SecondsLeft(qint64 remainingMs)
{
    return remainingMs <= 0 ? 0 : int((remainingMs + 999) / 1000);
}

void TTapSwitching::ShowTimeLeft(QProgressBar* bar, int switchMs, qint64 remainingMs, bool waiting)
{
    bar->setFormat(waiting ? QStringLiteral("Ожидание прибора") : QStringLiteral("%v сек"));
    bar->setMaximum(CountdownSeconds(switchMs));
    bar->setValue(SecondsLeft(remainingMs));
}

std::optional<qint64> TTapSwitching::LinkNow()
{
    if (!HardwareInterface)
        return std::nullopt;
    return HardwareInterface->ClockNow();
}

void TTapSwitching::OnPositionTyped(QSpinBox* box, QObject* context, const std::function<void()>& typed)
{
    auto* edit = box->findChild<QLineEdit*>();
    if (!edit)
        return;
    auto edited = std::make_shared<bool>(false);
    QObject::connect(edit, &QLineEdit::textEdited, context, [edited] { *edited = true; });
    QObject::connect(box, &QAbstractSpinBox::editingFinished, context, [edited, typed] {
        if (!*edited)
            return;
        *edited = false;
        typed();
    });
}

const QString TTapSwitching::InDoubtNotice
    = QStringLiteral("Положение РПН не подтверждено: установите его в поле положения");
const QString TTapSwitching::OffCircuitInDoubtNotice
    = QStringLiteral("Положение ПБВ не подтверждено: установите его в поле положения");

void TTapSwitching::ShowDoubt(QWidget* notice, const TTestsScheduler* run, bool pageSetsThePosition)
{
    notice->setVisible(pageSetsThePosition && run && run->IsOLTCPositionInDoubt());
}

void TTapSwitching::TellStepSwitchingInDoubt(QWidget* parent, bool cutByStop)
{
    Lose(parent, cutByStop ? Loss_CutByStop : Loss_Uncertain, !cutByStop);
}

TTapSwitching::TEnd TTapSwitching::End(
    QWidget* parent, TTestsScheduler* run, const TLTCSwitching& switching, bool runStops)
{
    TEnd end;
    if (Id == 0 || switching.Id() != Id)
        return end;
    Id = 0;
    end.Mine = true;
    end.Step = switching.Step();
    if (end.Step != 0) {
        // Its switching time runs from its writing; should that have gone unseen, the unit had it
        // by its answer at the latest.
        TakenWrittenAt = switching.WrittenAt();
        if (!TakenWrittenAt)
            TakenWrittenAt = LinkNow().value_or(0);
    } else {
        // Nothing moved, or nobody can tell: there is nothing to count down.
        TakenWrittenAt.reset();
        Counting = false;
    }
    switch (switching.State()) {
    case TLTCSwitching::State_GivenUp:
        Lose(parent, Loss_GivenUp, runStops);
        end.Lost = true;
        break;
    case TLTCSwitching::State_InDoubt:
        if (run)
            run->DoubtOLTCPosition();
        Lose(parent, Loss_Uncertain, runStops);
        end.Lost = true;
        break;
    case TLTCSwitching::State_InDoubtAtStop:
        if (run)
            run->DoubtOLTCPosition();
        // The stop goes on as asked; the operator is only to check the changer.
        Lose(parent, Loss_CutByStop, false);
        break;
    default:
        // Taken, refused (the scheduler stops the run for the changer's fault), or dropped by a
        // stop before it went out (the changer did not move).
        break;
    }
    return end;
}

void TTapSwitching::Lose(QWidget* parent, TLoss loss, bool runStopped)
{
    const QString check
        = QStringLiteral("неизвестно, переключился ли РПН. Проверьте положение РПН и установите его в поле положения.");
    QString text;
    switch (loss) {
    case Loss_GivenUp:
        text = QStringLiteral("Прибор не получил команду переключения РПН за %1 с. Команда отменена, положение "
                              "РПН не изменилось.")
                   .arg(SwitchTimeoutMs / 1000);
        break;
    case Loss_Uncertain:
        text = QStringLiteral("Связь с прибором прервалась во время команды переключения РПН: ") + check;
        break;
    case Loss_CutByStop:
        text = QStringLiteral("Остановка прервала команду переключения РПН: ") + check;
        break;
    }
    if (runStopped)
        text += QStringLiteral("\nИспытание остановлено.");
    // Without blocking: the window's count-down and the run's loop go on behind it.
    OpenWarning(parent,
        loss == Loss_GivenUp ? QStringLiteral("messageBox_TapCommandGivenUp")
                             : QStringLiteral("messageBox_TapPositionUncertain"),
        text);
}
