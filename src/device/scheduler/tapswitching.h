#pragma once

#include "oltcparamstruct.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;
class QProgressBar;
class QSpinBox;
class QWidget;
class TLTCSwitching;
class TTestsScheduler;

// The tap-changer switching a window asks of the unit for the page its run is at. The link owns
// it (TLTCSwitching) and announces its one outcome; the window keeps only its identity, and
// counts it (the position shown and the program's position move) only when the unit took it. A
// switching belongs to its run: none goes out for a run that takes no command (ended, or being
// stopped), whichever window, timer or settled stop asks; while the link holds a stop none goes
// out either.
class TTapSwitching
{
public:
    // How long the unit has to receive a switching command, and then to answer it; one it has not
    // received by then is given up by the link, never sent later.
    static constexpr int SwitchTimeoutMs = 15000;

    // Whether a switching may go out now: there is a link and it holds no stop.
    static bool Allowed();
    enum TSent {
        Sent_Yes,
        // Nothing went out: the run takes no command, the position is at that end of the range,
        // one is still on its way, or the link refused it behind a pending stop.
        Sent_None,
        // Nothing went out: the changers' record could not hold the switching on its way.
        Sent_NotSaved,
    };
    // Sends the switching of the run's current entry in that direction from the position shown,
    // within the changer's positions lowest to highest.
    TSent Send(
        const TTestsScheduler* run, TOLTCParamStruct::TLTCDirection direction, int position, int lowest, int highest);
    // What the operator is told of a switching that did not go for its record.
    static const QString NotSavedText;
    // Tells it on the page; runStops: an automatic run stops for it, as for a refused switching.
    static void TellNotSaved(QWidget* parent, TTestsScheduler* run, bool runStops);
    // The switching asked here has no outcome yet.
    bool IsPending() const;
    // The switching time left at now on the link's clock: all of it while the command has not been
    // written to the unit, then counted from its writing (the changer moves from the unit's having
    // it); 0 once it has passed, or when the unit took no switching asked here.
    qint64 RemainingMs(qint64 now) const;
    // The changer may be moving: the switching has no outcome yet, or the unit took it and its
    // switching time has not passed since the writing.
    bool IsUnderWay() const;
    // The switching on its count-down bar: while it has no outcome, that it waits for the unit;
    // then the seconds of its switching time left. True while it is under way.
    bool ShowOn(QProgressBar* bar) const;
    // A switching asked here has its count-down on the page: from the press until the page has
    // ended it (EndCountdown) or the switching was lost.
    bool HasCountdown() const { return Counting; }
    void EndCountdown() { Counting = false; }
    // The count-down of a switching time in whole seconds, at least one: the page gives the changer
    // its whole switching time before anything measures.
    static int CountdownSeconds(int switchMs);
    // What is left at now of a switching time that began at from.
    static qint64 TimeLeft(qint64 from, int switchMs, qint64 now);
    // The whole seconds shown for a time left: rounded up, so at least one while any is left.
    static int SecondsLeft(qint64 remainingMs);
    // A count-down bar of switchMs with that much left; waiting says that the unit's answer is
    // awaited instead of the seconds.
    static void ShowTimeLeft(QProgressBar* bar, int switchMs, qint64 remainingMs, bool waiting);
    // The link's clock, which times every switching; empty without a link.
    static std::optional<qint64> LinkNow();

    // What an outcome the link announced means to the window that asked the switching.
    struct TEnd {
        bool Mine = false; // it was this window's switching
        int Step = 0;      // the unit took it: the position moves by this (+1 or -1)
        bool Lost = false; // given up, or in doubt after a broken connection: an automatic run ends
    };
    // Handles an outcome: for this window's switching the operator is told of a loss (runStops: an
    // automatic switching's run ends for it), and one in doubt leaves the run's position in doubt;
    // nothing is counted but a switching the unit took.
    TEnd End(QWidget* parent, TTestsScheduler* run, const TLTCSwitching& switching, bool runStops);
    // Calls typed whenever the operator finishes typing into a position box (Enter, or leaving the
    // box), even with the value it had: the operator's answer to a position in doubt.
    static void OnPositionTyped(QSpinBox* box, QObject* context, const std::function<void()>& typed);
    // What a page says while the on-load changer's position is in doubt, and the off-circuit one's.
    static const QString InDoubtNotice;
    static const QString OffCircuitInDoubtNotice;
    // Shows the notice on a page's label while the run's position is in doubt.
    static void ShowDoubt(QWidget* notice, const TTestsScheduler* run, bool pageSetsThePosition);
    // A DRM step's switching, which the unit makes within the step's measurement, was cut: by a
    // stop, or by the unit's silence (the run has ended for it).
    static void TellStepSwitchingInDoubt(QWidget* parent, bool cutByStop);

private:
    // How a switching on its way was lost to the link.
    enum TLoss {
        Loss_GivenUp,   // not received by the unit in time: the changer did not move
        Loss_Uncertain, // the connection broke after it went out: the changer may have moved
        Loss_CutByStop, // a stop cut it after it went out: the changer may have moved
    };
    // Tells the operator of a lost switching (runStopped: the run ends for it). In doubt the
    // operator checks the changer and sets the position box, which is the program's count.
    static void Lose(QWidget* parent, TLoss loss, bool runStopped);

    quint32 Id = 0;   // the switching asked last, as the link names it
    int SwitchMs = 0; // its switching time, the entry's
    // When the switching the unit took was written to it, on the link's clock.
    std::optional<qint64> TakenWrittenAt;
    bool Counting = false;
};
