#pragma once

// Shared by the scheduler tests: a transformer, test settings, an operator that answers the
// scheduler's control window, and a unit that answers the link's queue at the signal level.

#include "measurementdatastruct.h"
#include "measurementsettingsstruct.h"
#include "modaldriver.h"
#include "objectparams.h"
#include "teststep.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>

#include <functional>

class QTimer;
class THardwareInterface;
class TTestsScheduler;

// A two-winding transformer with its on-load tap changer on the HV winding (19 positions, tap
// voltages 10000 + 100 × position) and an off-circuit changer on the LV winding (5 positions).
TObjectParams MakeTransformer();
// The same transformer without its off-circuit changer: the on-load changer is the only one.
TObjectParams MakeOnLoadChangerTransformer();

// A turns-ratio test stepping the on-load changer from one position to another.
TMeasurementSettingsStruct TurnsRatioSweep(int from, int to, int phase = 1);

// The scheduler builds the settings' program for the transformer whose changers' record it keeps
// (empty: none).
void BuildRecorded(TTestsScheduler& scheduler, const QString& record, TMeasurementSettingsStruct* settings);

// Answers the control window whenever its frame is open: by default the start button at the start
// confirmation and Run otherwise; at tap-changer steps it first brings the position box to the
// step's position, with the position buttons (one press at a time, waiting while a switching counts
// down) or, without them, by typing; the off-circuit changer's position is always typed. A handler
// set for a step kind replaces the default.
class TSchedulerOperator : public QObject
{
    Q_OBJECT
public:
    // useButtons: step the changer through the unit; else type the positions (for windows whose
    // count-down never runs).
    explicit TSchedulerOperator(TTestsScheduler* scheduler, bool useButtons = false, int intervalMs = 10);
    ~TSchedulerOperator() override;

    void On(int kind, std::function<void()> action) { Handlers[kind] = std::move(action); }
    // Refuses the next window of this kind with the frame's Stop button.
    void RefuseAt(int kind);
    // Answers the open window now as by default (for a handler that first waits for something).
    void AnswerAsUsual();
    // Lets this many polls of an open window pass before each answer, as an operator slower than
    // the rest of the test: whatever else watches the window sees it first.
    int PollsBeforeAnswer = 0;

    // The step kinds whose window the operator answered, once per step, in order.
    QList<int> Answered;

private:
    void Poll();
    void Default(const TTestStep* step);

    QPointer<TTestsScheduler> Scheduler;
    bool UseButtons = false;
    int LastStep = -1;
    int PollsToWait = 0;
    QTimer* Timer = nullptr;
    QMap<int, std::function<void()>> Handlers;
    // The control window is this operator's to answer, not a dialog a test's script judges.
    TModalClaim Claim;
};

// Takes everything queued on the link and hands each request's kind to answer, in order; true
// when anything was queued.
bool AnswerLinkQueue(THardwareInterface* link, const std::function<void(int kind)>& answer);

// A unit behind the link's queue: every queued request is taken and answered by signal.
// A start makes the unit measure for MeasuringAnswers replies; results carry the start's id.
class TSignalUnit
{
public:
    explicit TSignalUnit(THardwareInterface* link)
        : Link(link)
    { }
    // Answers everything queued; true when anything was answered.
    bool Pump();

    int MeasuringAnswers = 2;
    int Errors = 0;
    // The channel readings every results reply carries ("counter" 0: none).
    TMeasurementDataStruct Data;
    // The value of the results (type 1 on channel 0) of the n-th start, from 1; empty: the
    // start's measurement id, which tells the starts apart.
    std::function<double(int start)> ValueOf;
    QList<int> Answered; // request kinds in order
    QList<quint16> Starts;
    int LtcCommands = 0;

private:
    THardwareInterface* Link;
    int Busy = 0;
    quint16 Id = 0;
    int Averages = 0;
};

// What the program's timer does, with the unit answering everything queued in between, tick by
// tick until done holds, at most maxTicks; whether it holds.
bool TickUntil(TTestsScheduler* program, TSignalUnit& unit, const std::function<bool()>& done, int maxTicks = 400);
