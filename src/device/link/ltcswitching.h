#pragma once

#include <QMetaType>
#include <QtGlobal>

#include <optional>

// One tap-changer switching as the link sees it, from the operator's press (or the automatic step)
// to its one outcome. Plain state: the link tells it what happened, with the time on its own
// clock, and asks it what is due; nothing else judges a switching.
//
// - Held: it waits until the unit has been heard since its last failure. Held past its switching
//   time-out it is given up: sent later, the changer would move long after the operator's step.
// - On its way: handed to the network once, never a second time. Its answer is awaited as long as
//   a switching is allowed: its time-out from the moment its body went to the network (the unit may
//   have it from then on), or, while none of it has, from the handing over. An HTTP success (2xx) is taken,
//   the only outcome that counts; any other answer, a redirect too, is refused (the changer
//   stayed).
// - Without an answer, what the link knows decides: whether the command's body went to the network
//   to be written. If it never did, nothing of the command reached the unit (no connection stood):
//   it is held again. If it did, the unit may have it: in doubt.
// - A stop drops a held switching, or one on its way whose body never went to be written: the
//   changer did not move. One whose body did is cut by the stop: in doubt.
class TLTCSwitching
{
public:
    enum TState {
        State_Held,
        State_OnItsWay,
        // The outcomes; exactly one ends every switching.
        State_Taken,
        State_Refused,
        State_InDoubt,       // written, or maybe, and then no answer
        State_GivenUp,       // never handed over within its time-out
        State_Dropped,       // a stop came before any of it was written
        State_InDoubtAtStop, // a stop cut it after its body went to be written
    };

    TLTCSwitching() = default;
    TLTCSwitching(quint32 id, bool up, int timeoutMs, qint64 now);

    // ---- transitions ----
    // Handed to the network: its answer is awaited from now on, for its time-out.
    void HandedOver(qint64 now);
    // Its body went to the network to be written: its answer is awaited for its time-out from now.
    void BodyWentOut(qint64 now);
    // The unit answered with this HTTP status.
    void Answered(int httpStatus);
    // On its way, it ended without an answer: failed, cut off, or past its answer time.
    void NoAnswer();
    // Held past its time-out.
    void GiveUp();
    void StopAsked();

    // ---- queries ----
    quint32 Id() const { return SwitchingId; }
    bool Up() const { return IsUp; }
    TState State() const { return Now; }
    bool IsHeld() const { return Now == State_Held; }
    bool IsOnItsWay() const { return Now == State_OnItsWay; }
    // On its way with its body gone to the network: the unit may have it. (Held again only when
    // none of it went out, so a switching handed over anew has not gone out yet.)
    bool BodyHasGoneOut() const { return Now == State_OnItsWay && WentOut; }
    bool IsEnded() const { return Now != State_Held && Now != State_OnItsWay; }
    // The changer may have moved without the unit's word on it: the operator is to check it.
    bool IsInDoubt() const { return Now == State_InDoubt || Now == State_InDoubtAtStop; }
    // When its body went to the network to be written, on the link's clock: the unit may have it
    // from then on. Empty while none of it has.
    std::optional<qint64> WrittenAt() const { return WentOut ? std::optional<qint64>(WentOutAt) : std::nullopt; }
    int TimeoutMs() const { return Timeout; }
    bool GiveUpDue(qint64 now) const { return Now == State_Held && now - AskedAt > Timeout; }
    bool AnswerOverdue(qint64 now) const
    {
        return Now == State_OnItsWay && now - (WentOut ? WentOutAt : HandedAt) >= Timeout;
    }
    // The position moves by this: +1 or -1 once the unit took it, else 0.
    int Step() const { return Now == State_Taken ? (IsUp ? 1 : -1) : 0; }

private:
    quint32 SwitchingId = 0;
    bool IsUp = true;
    int Timeout = 0;
    qint64 AskedAt = 0;
    qint64 HandedAt = 0;
    bool WentOut = false; // its body went to the network
    qint64 WentOutAt = 0;
    TState Now = State_Held;
};

Q_DECLARE_METATYPE(TLTCSwitching)
