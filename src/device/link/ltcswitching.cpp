/*
 * Moves one switching between its states: each transition first checks the state it may leave, so
 * a report that comes after the end changes nothing.
 */
#include "ltcswitching.h"

TLTCSwitching::TLTCSwitching(quint32 id, bool up, int timeoutMs, qint64 now)
    : SwitchingId(id)
    , IsUp(up)
    , Timeout(timeoutMs)
    , AskedAt(now)
{ }

void TLTCSwitching::HandedOver(qint64 now)
{
    if (Now != State_Held)
        return;
    Now = State_OnItsWay;
    HandedAt = now;
}

void TLTCSwitching::BodyWentOut(qint64 now)
{
    // Only the first report counts; a second would push the answer's deadline back.
    if (Now != State_OnItsWay || WentOut)
        return;
    WentOut = true;
    WentOutAt = now;
}

void TLTCSwitching::Answered(int httpStatus)
{
    if (Now != State_OnItsWay)
        return;
    // A redirect, or any other answer but a success, is the unit not carrying it out.
    Now = httpStatus >= 200 && httpStatus < 300 ? State_Taken : State_Refused;
}

void TLTCSwitching::NoAnswer()
{
    if (Now != State_OnItsWay)
        return;
    // Held again, it keeps AskedAt: asked at 0 with a time-out of 5000, it is due to be given up
    // at 5001 however often it was handed over.
    Now = WentOut ? State_InDoubt : State_Held;
}

void TLTCSwitching::GiveUp()
{
    if (Now == State_Held)
        Now = State_GivenUp;
}

void TLTCSwitching::StopAsked()
{
    if (IsEnded())
        return;
    Now = BodyHasGoneOut() ? State_InDoubtAtStop : State_Dropped;
}
