/*
 * Builds transformers and settings for scheduler tests, and plays the two parties a scheduler
 * program waits for: the person at its window and the unit behind the link. TSchedulerOperator
 * polls on a timer, watches the current step and answers its modal frame by a registered handler
 * or by the default. TSignalUnit takes requests straight out of the link's queue and answers them
 * by emitting the link's own signals. TickUntil joins the two sides without a timer, alternating
 * scheduler ticks with pumping that queue.
 */
#include "schedulertestkit.h"

#include "emulatedstop.h"
#include "hardwareinterface.h"
#include "measurementresultsstruct.h"
#include "statusstruct.h"
#include "switchingoutcome.h"
#include "templatewin.h"
#include "testsscheduler.h"
#include "testsschedulerwin.h"

#include <QApplication>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

TObjectParams MakeTransformer()
{
    TObjectParams object;
    object.Windings = 2;
    object.Phases = 0;
    object.OLTC = 0;
    object.NLTC = 2;
    object.CountTaps[0] = 19;
    object.CountTaps[1] = 0;
    object.CountTaps[2] = 5;
    object.PhaseVoltage[0] = 110;
    object.PhaseVoltage[2] = 10;
    // Tap numbers count from 1 and the array from 0: tap 1 gives 10100 in element 0, tap 19 gives
    // 11900 in element 18.
    for (int tap = 1; tap <= 19; ++tap)
        object.TapVoltages[0][tap - 1] = 10000 + 100 * tap;
    for (int tap = 1; tap <= 5; ++tap)
        object.TapVoltages[2][tap - 1] = 500 + tap;
    object.UpdateTerminalNames();
    return object;
}

// Starts from MakeTransformer and takes away the changer on winding 2: NLTC becomes -1 and its tap
// count 0. The five voltages already written to TapVoltages[2] stay there, so the count, not the
// array, tells whether there are taps.
TObjectParams MakeOnLoadChangerTransformer()
{
    TObjectParams object = MakeTransformer();
    object.NLTC = -1;
    object.CountTaps[2] = 0;
    return object;
}

// The record is set before the program is built, so that BuildProgram runs with it in place.
void BuildRecorded(TTestsScheduler& scheduler, const QString& record, TMeasurementSettingsStruct* settings)
{
    scheduler.SetChangerRecord(record);
    scheduler.BuildProgram(settings);
}

// The sweep begins at its first tap: from 3 to 5 gives OLTC0 3, OLTC1 5 and LTCPos 3. The two ends
// are neither ordered nor checked here.
TMeasurementSettingsStruct TurnsRatioSweep(int from, int to, int phase)
{
    TMeasurementSettingsStruct s;
    s.TestMode = 1;
    s.Phase = phase;
    s.Windings = 0;
    s.LTCChange = 1;
    s.LTCAdjust = 1;
    s.OLTC0 = from;
    s.OLTC1 = to;
    s.LTCPos = from;
    // As every set-up page writes it: the off-circuit changer's box never shows 0.
    s.PBVPos = 1;
    s.LTCSwitch = 1000;
    return s;
}

TSchedulerOperator::TSchedulerOperator(TTestsScheduler* scheduler, bool useButtons, int intervalMs)
    : Scheduler(scheduler)
    , UseButtons(useButtons)
    , Timer(new QTimer(this))
    , Claim([this](QWidget* modal) { return Scheduler && modal == Scheduler->WindowFrame(); })
{
    connect(Timer, &QTimer::timeout, this, &TSchedulerOperator::Poll);
    Timer->start(intervalMs);
}

TSchedulerOperator::~TSchedulerOperator() = default;

// The frame is looked up when the step is answered, not when the handler is registered, so this
// can be called before a window exists.
void TSchedulerOperator::RefuseAt(int kind)
{
    On(kind, [this]() {
        if (TTemplateWin* frame = Scheduler ? Scheduler->WindowFrame() : nullptr)
            frame->ui.toolButton_Stop->click();
    });
}

// A registered handler replaces the default answer in Poll; calling this from one gives the
// default as well, for the step current at that moment.
void TSchedulerOperator::AnswerAsUsual()
{
    if (const TTestStep* step = Scheduler ? Scheduler->GetCurrentStep() : nullptr)
        Default(step);
}

void TSchedulerOperator::Poll()
{
    if (!Scheduler)
        return;
    TTemplateWin* frame = Scheduler->WindowFrame();
    if (!frame || !frame->isVisible())
        return;
    const TTestStep* step = Scheduler->GetCurrentStep();
    if (!step)
        return;
    // Only a frame that runs modally is answered.
    if (QApplication::activeModalWidget() != frame)
        return;
    // A step is recorded in Answered when it is first seen, before its answer, and once however
    // many polls it stays open.
    if (Scheduler->CurrentStep != LastStep) {
        LastStep = Scheduler->CurrentStep;
        Answered.append(step->Kind);
        PollsToWait = PollsBeforeAnswer;
    }
    // With PollsBeforeAnswer at 2, two polls pass and the third answers.
    if (PollsToWait > 0) {
        --PollsToWait;
        return;
    }
    // Reloading the count means a step still open after its answer is answered again after the
    // same wait; switching by buttons relies on this, with at most one click an answer.
    PollsToWait = PollsBeforeAnswer;
    const auto handler = Handlers.find(step->Kind);
    if (handler != Handlers.end())
        (*handler)();
    else
        Default(step);
}

void TSchedulerOperator::Default(const TTestStep* step)
{
    TTestsSchedulerWin* page = Scheduler->Window();
    if (step->Kind == TTestStep::StepKind_StartConfirm) {
        HardwareInterface->HandleStartButton();
        return;
    }
    if (step->Kind == TTestStep::StepKind_TapSwitch || step->Kind == TTestStep::StepKind_TapSwitchStart) {
        auto* spin = page->findChild<QSpinBox*>(QStringLiteral("spinBox_OLTCTap"));
        auto* down = page->findChild<QToolButton*>(QStringLiteral("toolButton_OLTCDown"));
        auto* up = page->findChild<QToolButton*>(QStringLiteral("toolButton_OLTCUp"));
        // By buttons, a step is worked off over several answers: from tap 5 to tap 3 it takes two
        // clicks on down, and the next answer, finding the positions equal, goes on to Run.
        if (UseButtons && spin->value() != step->LTCPos && down->isVisible()) {
            // One switching at a time: the buttons are locked while it counts down.
            QToolButton* button = spin->value() > step->LTCPos ? down : up;
            if (button->isEnabled())
                button->click();
            return;
        }
        spin->setValue(step->LTCPos);
        // The off-circuit changer is switched by hand; the window asks for its position too once
        // the settings are fitted to a transformer that has one on the tested windings.
        if (auto* nltc = page->findChild<QSpinBox*>(QStringLiteral("spinBox_NLTCTap")))
            nltc->setValue(step->PBVPos);
    }
    page->findChild<QToolButton*>(QStringLiteral("toolButton_Run"))->click();
}

bool AnswerLinkQueue(THardwareInterface* link, const std::function<void(int kind)>& answer)
{
    if (link->Queue.empty())
        return false;
    // The queue is copied and emptied before answering, because an answer may make the link queue
    // new requests. Those stay for the next call instead of changing the list being walked or
    // being cleared unanswered.
    const auto queue = link->Queue;
    link->Queue.clear();
    for (const auto& entry : queue)
        answer(entry.first);
    return true;
}

bool TSignalUnit::Pump()
{
    return AnswerLinkQueue(Link, [this](int kind) {
        Answered.append(kind);
        switch (kind) {
        case THardwareInterface::Request_Start:
            Id = Link->CurrentSettings.M_ID;
            Starts.append(Id);
            // Busy counts the answers that still report measuring. Results and status requests
            // both use it up, so polling the status shortens the run that results will see.
            Busy = MeasuringAnswers;
            Averages = 0;
            if (Link->ErrorMask != 0)
                Link->ErrorMask = -1;
            emit Link->onStartMeasurementHardware();
            break;
        case THardwareInterface::Request_Stop:
            Busy = 0;
            AnswerStopAsTheEmulatedUnit(Link);
            break;
        case THardwareInterface::Request_LTCSwitchUp:
        case THardwareInterface::Request_LTCSwitchDown:
            ++LtcCommands;
            TakeSwitching(*Link);
            break;
        case THardwareInterface::Request_Results: {
            TMeasurementResultsStruct results;
            static_cast<TMeasurementDataStruct&>(results) = Data;
            // Status is taken before Busy is counted down: with Busy at 2, successive results
            // report measuring with 1 average, measuring with 2, then stopped, still with 2.
            results.Status = Busy > 0 ? DeviceState_Measuring : DeviceState_Stopped;
            results.Errors = Errors;
            results.M_ID = Id;
            if (Busy > 0) {
                --Busy;
                ++Averages;
            }
            results.Averages = Averages;
            results.Avrgs = Averages;
            results.HVCH = 1;
            results.HVVALUES = 1;
            results.ChannelPresent[0] = true;
            // Without ValueOf the value is the run's id, so a test can tell which start a result
            // belongs to; with it, the value depends on the number of starts so far.
            results.Values[0][0] = {1, 1, ValueOf ? ValueOf(Starts.size()) : double(Id)};
            // The struct lives on this stack frame, so receivers must be done with the pointer
            // before the emit returns.
            emit Link->onGetMeasurementResultsStruct(&results);
            break;
        }
        case THardwareInterface::Request_Status: {
            TStatusStruct status;
            status.Status = Busy > 0 ? DeviceState_Measuring : DeviceState_Stopped;
            status.Errors = Errors;
            if (Busy > 0)
                --Busy;
            emit Link->onGetStatusStruct(&status);
            break;
        }
        default:
            break;
        }
    });
}

// The condition is checked before each tick and once more at the end, so a condition already met
// costs no tick and one met by the last tick still counts.
bool TickUntil(TTestsScheduler* program, TSignalUnit& unit, const std::function<bool()>& done, int maxTicks)
{
    for (int tick = 0; tick < maxTicks && !done(); ++tick) {
        program->TimerTick();
        // Pumping repeats while requests keep coming, so a chain of request and answer finishes
        // within one tick; the limit of 20 keeps a link that queues again after each answer from
        // looping forever.
        for (int round = 0; round < 20 && unit.Pump(); ++round) { }
    }
    return done();
}
