#pragma once

// The outcome of the link's switching, for window tests whose link sends nothing to a unit.
// WriteSwitching has the link write its command to the unit, unanswered for now;
// TakeSwitching settles it through the link itself, as the emulated unit takes it;
// AnnounceSwitchingEnd announces an outcome without the unit's word under the switching's identity,
// as the link would, while the link keeps the switching (nothing in such a test settles it).

#include "hardwareinterface.h"
#include "ltcswitching.h"

// The switching's request goes out and its body is written to the unit at now, on the link's
// clock, as the network takes it; the request stays in flight, its answer to come. False when the
// link holds no switching.
inline bool WriteSwitching(THardwareInterface& link, qint64 now)
{
    // The link's own switching, which only the writing of its request moves here.
    auto* switching = const_cast<TLTCSwitching*>(link.LTCSwitching());
    if (!switching)
        return false;
    switching->HandedOver(now);
    switching->BodyWentOut(now);
    return true;
}

// False when the link holds no switching.
inline bool TakeSwitching(THardwareInterface& link)
{
    const TLTCSwitching* switching = link.LTCSwitching();
    if (!switching)
        return false;
    const int kind = THardwareInterface::SwitchingKind(*switching);
    link.Queue.erase(kind);
    link.CurrentRequest = kind;
    link.EmulateReply();
    return true;
}

// outcome: State_Refused, State_InDoubt, State_InDoubtAtStop or State_Dropped.
inline bool AnnounceSwitchingEnd(THardwareInterface& link, TLTCSwitching::TState outcome)
{
    const TLTCSwitching* switching = link.LTCSwitching();
    if (!switching)
        return false;
    TLTCSwitching ended = *switching;
    ended.HandedOver(0);
    switch (outcome) {
    case TLTCSwitching::State_Refused:
        ended.Answered(500);
        break;
    case TLTCSwitching::State_InDoubt:
        ended.BodyWentOut(0);
        ended.NoAnswer();
        break;
    case TLTCSwitching::State_InDoubtAtStop:
    case TLTCSwitching::State_Dropped:
        if (outcome == TLTCSwitching::State_InDoubtAtStop)
            ended.BodyWentOut(0);
        ended.StopAsked();
        break;
    default:
        return false;
    }
    emit link.onLTCCommandEnded(ended);
    return true;
}
