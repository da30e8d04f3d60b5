#pragma once

#include "stopstate.h"

#include <QtGlobal>

class TStatusStruct;

// The life of the unit's run as the link sees it: the stop asked for the run, and whether a newer
// run has begun while that stop is still pending. Plain state: the link tells it what happened
// (with the time on its own clock) and asks it what is due; nothing else judges a stop.
//
// A stop is pending from the moment it is asked until the unit reports it stopped: a status or
// results record that ReportsStopped(), read after the stop's last attempt (or the emulated
// unit's answer). Its answer alone does not settle it, since a unit may answer and keep its
// sources on. Whatever became of an attempt, the stop stays, and one read goes out between two
// attempts the unit took, so the windows keep hearing from it. The next attempt is due
// - at the next dispatch step when the last one was never written (no connection stood: there is
//   nothing to read either, and the unit is to have the stop the moment it is back);
// - at the next dispatch step when the unit refused the last one (HTTP error): it did not take
//   it, so there is nothing to read first; from the second refusal in a row on, a read goes
//   between (the windows keep hearing from the unit);
// - RepeatAfterMs after the last one, once a read has gone out since, when the last one may have
//   reached the unit or was answered; unless the unit's latest word since that attempt is that it
//   is carrying the stop out (ReportsStopping). A record without a Status says nothing and holds
//   nothing back.
// A full stop pending longer than OverdueAfterMs since it was asked is overdue: the unit has not
// confirmed it, and the windows let the operator go while it stays pending. A stop between two
// steps has no such limit (a large winding may take long to discharge); asked again as a full
// stop (the operator's Stop meanwhile), it becomes one whose limit counts from then.
// A run begun while the stop is pending (an arming, a start) waits behind it: the stop's end is
// announced first, and the newer run keeps its state; a stop asked after it covers it too.
class TUnitRun
{
public:
    static constexpr qint64 RepeatAfterMs = 3000;
    static constexpr qint64 OverdueAfterMs = 20000;

    enum TAttempt {
        Attempt_None,           // not sent yet
        Attempt_InFlight,       // on its way
        Attempt_NotWritten,     // never written: no connection stood
        Attempt_NotCarriedOut,  // refused by an HTTP error
        Attempt_MayHaveReached, // written, then no answer
        Attempt_Answered,       // answered: the unit has it
    };

    // ---- transitions ----
    // A caller asks for a stop of that kind: pending from now on. A pending one keeps its pace and
    // its age, unless the ask changes it (ChangesStop).
    void StopAsked(qint64 now, TStopState::TKind kind = TStopState::Kind_Full);
    // An attempt of the pending stop goes out.
    void AttemptSent(qint64 now);
    enum TFailure {
        Failure_NotWritten, // no connection stood
        Failure_Refused,    // the unit answered with an HTTP error
        Failure_Written,    // written, then no answer: the unit may have it
    };
    // The attempt in flight failed.
    void AttemptFailed(TFailure failure);
    void AttemptAnswered();
    // A read goes out while the stop is pending.
    void ReadSent();
    // A status or results record read from the unit. True when it settles the pending stop.
    bool UnitReported(const TStatusStruct& record);
    // The unit has stopped (reported by a record, or answered by the emulation): nothing pending.
    void Settled();
    // A run begins (armed, or started) while a stop is pending.
    void NewerRunBegun();

    // ---- queries ----
    bool StopPending() const { return Pending; }
    // The one rule for a stop asked again: it changes the run's stop when none is pending, when a
    // newer run has begun behind the pending one (asked anew, of the new kind), or when a full stop
    // is asked of one between steps (it becomes full, its limit counted from now). A stop between
    // steps never weakens a full one. The link leaves out an ask that changes nothing.
    bool ChangesStop(TStopState::TKind kind) const;
    // The stop as the windows read it.
    TStopState State(qint64 now) const;
    // Whether the pending stop is to go out at a dispatch step at this time (false while an
    // attempt is in flight: the link waits for it).
    bool StopDue(qint64 now) const;
    // An attempt of the pending stop failed, or a record since shows the unit still running: the
    // windows say that the unit is being stopped.
    bool StopUnconfirmed() const { return Pending && Troubled; }
    // A full stop has been pending for longer than OverdueAfterMs; the one place where a stop
    // between steps is given no limit.
    bool StopOverdue(qint64 now) const { return Pending && !BetweenSteps && now - AskedAt > OverdueAfterMs; }
    // A run began after the pending stop was asked; it outlives the stop's end.
    bool HasNewerRun() const { return NewerRun; }
    TAttempt LastAttempt() const { return Attempt; }

private:
    bool Pending = false;
    bool BetweenSteps = false;
    TAttempt Attempt = Attempt_None;
    qint64 AskedAt = 0;
    qint64 AttemptAt = 0;
    int RefusedInRow = 0; // attempts refused one after another, the last one included
    bool ReadSinceAttempt = false;
    bool StoppingSinceAttempt = false; // the unit's latest Status since the last attempt: carrying it out
    bool Troubled = false;
    bool NewerRun = false;
};
