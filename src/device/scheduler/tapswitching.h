#pragma once

#include "oltcparamstruct.h"

class QProgressBar;
class QWidget;
class TTestsScheduler;

// A tap-changer switching that a window asks of the unit for the page its run is at: sent once,
// and counted (the position shown and the program's position move) only once the unit has taken
// it, never for one it refused. A switching belongs to its run: none goes out for a run that takes
// no command (ended, or being stopped), whichever window, timer or settled stop asks; while the
// link holds a stop none goes out either.
class TTapSwitching
{
public:
    // How long the unit has to receive a switching command; one it has not received by then is
    // given up by the link, never sent later.
    static constexpr int SwitchTimeoutMs = 15000;

    // Whether a switching may go out now: there is a link and it holds no stop.
    static bool Allowed();
    // Sends the switching of the run's current entry in that direction from the position shown,
    // within the changer's positions lowest to highest; false when nothing went out (the run takes
    // no command, the position is at that end of the range, one is still on its way, or the link
    // refused it behind a pending stop).
    bool Send(
        const TTestsScheduler* run, TOLTCParamStruct::TLTCDirection direction, int position, int lowest, int highest);
    bool IsPending() const { return Pending; }
    // The unit has taken the command: the step the position makes (+1 or -1); 0 when none was
    // on its way.
    int Taken();
    // Refused by the unit, or left behind by a run that ended: nothing is on its way any more.
    void Drop() { Pending = false; }
    // The switching's count-down bar: its seconds, or, while the command has not reached the unit,
    // that it waits for the unit (the switching time runs from the unit's having the command).
    // True while it waits.
    bool ShowOn(QProgressBar* bar) const;
    // How a command on its way was lost to the link.
    enum TLoss {
        Loss_GivenUp,   // not received by the unit in time: the changer did not move
        Loss_Uncertain, // the link cannot tell whether the unit has it: the changer may have moved
    };
    // The link lost a command: when it was this one, it is dropped, nothing is counted and the
    // operator is told (runStopped: the run ends for it); false when none of this routine's was on
    // its way. In doubt the operator checks the changer and sets the position box, which is the
    // program's count.
    bool Lose(QWidget* parent, TLoss loss, bool runStopped);

private:
    bool Pending = false;
    TOLTCParamStruct::TLTCDirection Direction = TOLTCParamStruct::LTCDirection_Up;
};
