#include "tapswitching.h"

#include "hardwareinterface.h"
#include "teststep.h"

bool TTapSwitching::Allowed()
{
    return HardwareInterface && !HardwareInterface->IsStopPending();
}

bool TTapSwitching::Send(
    const TTestStep& entry, TOLTCParamStruct::TLTCDirection direction, int position, int lowest, int highest)
{
    // At an end of the range there is no position to switch to: neither the unit nor the count is
    // told of one.
    const bool up = direction == TOLTCParamStruct::LTCDirection_Up;
    if (up ? position >= highest : position <= lowest)
        return false;
    // Behind a pending stop the link refuses it: nothing goes, nothing is counted.
    if (Pending || !HardwareInterface)
        return false;
    TOLTCParamStruct command;
    command.NMS = entry.LTCPulse;
    command.FMS = entry.LTCSwitch;
    command.SwitchTimeout = 15000;
    command.Direction = direction;
    Pending = HardwareInterface->SendLTCCommand(&command);
    Direction = direction;
    return Pending;
}

int TTapSwitching::Taken()
{
    if (!Pending)
        return 0;
    Pending = false;
    return Direction == TOLTCParamStruct::LTCDirection_Down ? -1 : 1;
}
