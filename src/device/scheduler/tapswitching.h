#pragma once

#include "oltcparamstruct.h"

class QProgressBar;
class QWidget;
class TTestStep;

// A tap-changer switching that a window asks of the unit for the entry on its page: sent once,
// and counted (the position shown and the program's position move) only once the unit has taken
// it, never for one it refused. While the link holds a stop no switching goes out.
class TTapSwitching
{
public:
    // How long the unit has to receive a switching command; one it has not received by then is
    // given up by the link, never sent later.
    static constexpr int SwitchTimeoutMs = 15000;

    // Whether a switching may go out now: there is a link and it holds no stop.
    static bool Allowed();
    // Sends the entry's switching in that direction from the position shown, within the changer's
    // positions lowest to highest; false when nothing went out (the position is at that end of the
    // range, one is still on its way, or the link refused it behind a pending stop).
    bool Send(const TTestStep& entry, TOLTCParamStruct::TLTCDirection direction, int position, int lowest, int highest);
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
    // The link gave up a command the unit did not receive in time: when it was this one, it is
    // dropped and the operator is told (runStopped: the run ends for it); false when none of this
    // routine's was on its way.
    bool GiveUp(QWidget* parent, bool runStopped);

private:
    bool Pending = false;
    TOLTCParamStruct::TLTCDirection Direction = TOLTCParamStruct::LTCDirection_Up;
};
