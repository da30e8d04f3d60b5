#include "windowsservices.h"

#include "deviceseams.h"
#include "devicetexts.h"

namespace {
class TWindowsFaultTexts : public TDeviceFaultTexts
{
public:
    QString DeviceErrorsText(unsigned errors) const override { return ::DeviceErrorsText(errors); }
};
} // namespace

void InstallWindowsServices()
{
    static TWindowsFaultTexts faultTexts;
    TDeviceSeams::FaultTexts.Fill(&faultTexts);
}
