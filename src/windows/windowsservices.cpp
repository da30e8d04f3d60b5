#include "windowsservices.h"

#include "deviceservices.h"
#include "devicetexts.h"

void InstallWindowsServices()
{
    TDeviceServices::DeviceErrorsText = &DeviceErrorsText;
}
