/*
 * Holds the emulated unit's run state and random source, and works out from the run state which
 * operating state it reports.
 */
#include "emulatedunit.h"

#include "constants.h"
#include "statusstruct.h"

int EmulatedAverages = 0;
quint16 EmulatedMeasurementId = 0;
int EmulatedTestMode = 0;
QRandomGenerator UnitRandom;

double EmulatedDraw()
{
    return double(UnitRandom.bounded(quint32(2147483648u))) / 2147483647.0;
}

int EmulatedDeviceState(bool measuring)
{
    if (!measuring)
        return DeviceState_Stopped;
    // With the limit at 3, a count of 3 is still busy and 4 is not.
    if (EmulatedAverages <= EmulatedBusyAnswers)
        return EmulatedTestMode == TDevice::Test_Vibration ? DeviceState_Vibration : DeviceState_Measuring;
    return EmulatedTestMode == TDevice::Test_DRM ? DeviceState_Standby : DeviceState_Stopped;
}
