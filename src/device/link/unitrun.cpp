#include "unitrun.h"

#include "statusstruct.h"

bool TUnitRun::ChangesStop(TStopState::TKind kind) const
{
    return !Pending || NewerRun || (BetweenSteps && kind == TStopState::Kind_Full);
}

void TUnitRun::StopAsked(qint64 now, TStopState::TKind kind)
{
    if (!ChangesStop(kind))
        return;
    // A newer run is covered by this stop too: it never went out, or it is stopped with the rest.
    NewerRun = false;
    BetweenSteps = kind == TStopState::Kind_BetweenSteps;
    AskedAt = now;
    if (Pending)
        return; // the attempts go on at their pace
    Pending = true;
    Attempt = Attempt_None;
    RefusedInRow = 0;
    Troubled = false;
}

void TUnitRun::AttemptSent(qint64 now)
{
    if (!Pending)
        return;
    Attempt = Attempt_InFlight;
    AttemptAt = now;
    ReadSinceAttempt = false;
    StoppingSinceAttempt = false;
}

void TUnitRun::AttemptFailed(TFailure failure)
{
    if (!Pending || Attempt != Attempt_InFlight)
        return;
    switch (failure) {
    case Failure_NotWritten:
        Attempt = Attempt_NotWritten;
        break;
    case Failure_Refused:
        Attempt = Attempt_NotCarriedOut;
        break;
    case Failure_Written:
        Attempt = Attempt_MayHaveReached;
        break;
    }
    RefusedInRow = failure == Failure_Refused ? RefusedInRow + 1 : 0;
    Troubled = true;
}

void TUnitRun::AttemptAnswered()
{
    if (Pending && Attempt == Attempt_InFlight) {
        Attempt = Attempt_Answered;
        RefusedInRow = 0;
    }
}

void TUnitRun::ReadSent()
{
    if (Pending && Attempt != Attempt_InFlight)
        ReadSinceAttempt = true;
}

bool TUnitRun::UnitReported(const TStatusStruct& record)
{
    // Only a record read after an attempt tells about it; one without a Status tells nothing.
    if (!Pending || Attempt == Attempt_None || Attempt == Attempt_InFlight || !record.HasStatus)
        return false;
    if (record.ReportsStopped())
        return true;
    StoppingSinceAttempt = record.ReportsStopping();
    // Switching off: the unit carries the stop out. Still running: it has not acted on it (yet).
    Troubled = !StoppingSinceAttempt;
    return false;
}

TStopState TUnitRun::State(qint64 now) const
{
    TStopState state;
    if (!Pending)
        return state;
    state.Kind = BetweenSteps ? TStopState::Kind_BetweenSteps : TStopState::Kind_Full;
    state.Unconfirmed = StopUnconfirmed();
    state.Overdue = StopOverdue(now);
    state.HasNewerRun = NewerRun;
    return state;
}

void TUnitRun::Settled()
{
    Pending = false;
    BetweenSteps = false;
    Attempt = Attempt_None;
    RefusedInRow = 0;
    Troubled = false;
    NewerRun = false;
}

void TUnitRun::NewerRunBegun()
{
    if (Pending)
        NewerRun = true;
}

bool TUnitRun::StopDue(qint64 now) const
{
    if (!Pending)
        return false;
    switch (Attempt) {
    case Attempt_None:
    case Attempt_NotWritten:
        return true;
    case Attempt_InFlight:
        return false;
    case Attempt_NotCarriedOut:
        return ReadSinceAttempt || RefusedInRow == 1;
    case Attempt_MayHaveReached:
    case Attempt_Answered:
        return ReadSinceAttempt && !StoppingSinceAttempt && now - AttemptAt >= RepeatAfterMs;
    }
    return false;
}
