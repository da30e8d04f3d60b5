#pragma once

// For tests that answer the link's queue themselves: the unit answers the stop as the emulated
// unit does, stopped at once, so the link ends the run through its own path.
// Header only: it is used by test programs that link the device library.

#include "hardwareinterface.h"

inline void AnswerStopAsTheEmulatedUnit(THardwareInterface* link)
{
    link->CurrentRequest = THardwareInterface::Request_Stop;
    link->EmulateReply();
}
