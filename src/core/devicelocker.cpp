/*
 * Lock and Unlock emit only on a real change, Toggle and UpdateWindows on each call; the flag is
 * set before the signal.
 */
#include "devicelocker.h"

TDeviceLocker DeviceLocker;

void TDeviceLocker::Lock()
{
    if (Locked)
        return;
    Locked = true;
    emit LockChanged(true);
}

void TDeviceLocker::Unlock()
{
    if (!Locked)
        return;
    Locked = false;
    emit LockChanged(false);
}

void TDeviceLocker::UpdateWindows()
{
    emit LockChanged(Locked);
}

void TDeviceLocker::Toggle()
{
    Locked = !Locked;
    emit LockChanged(Locked);
}
