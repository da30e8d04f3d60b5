#include "setupservices.h"

#include "deviceservices.h"
#include "setuphelpers.h"

void InstallSetupServices()
{
    TDeviceServices::MeasurementShortDescription = &MeasurementShortDescription;
}
