#pragma once

#include "hardwareinterface.h"

#include <QString>

// The windows that drive the unit themselves (no scheduler) tell the operator when the unit has
// not answered for the link's no-answer limit, and let the frame be closed then: the stop waits
// in the link until the unit is back.

inline QString UnitNotAnsweringText()
{
    return QStringLiteral("Прибор не отвечает. Проверьте подключение прибора к сети.");
}

inline bool UnitStoppedAnswering()
{
    return HardwareInterface && HardwareInterface->IsAnswerTimeout();
}
