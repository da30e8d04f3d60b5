#include "unitrun.h"

#include "statusstruct.h"

void TUnitRun::StopAsked()
{
    // A newer run is covered by this stop too: it never went out, or it is stopped with the rest.
    NewerRun = false;
    if (Pending)
        return;
    Pending = true;
    Attempt = Attempt_None;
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
    Troubled = true;
}

void TUnitRun::AttemptAnswered()
{
    if (Pending && Attempt == Attempt_InFlight)
        Attempt = Attempt_Answered;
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
    // Answered, yet still running: the unit has not acted on it (yet).
    if (!StoppingSinceAttempt)
        Troubled = true;
    return false;
}

void TUnitRun::Settled()
{
    Pending = false;
    Attempt = Attempt_None;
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
        return ReadSinceAttempt;
    case Attempt_MayHaveReached:
    case Attempt_Answered:
        return ReadSinceAttempt && !StoppingSinceAttempt && now - AttemptAt >= RepeatAfterMs;
    }
    return false;
}
