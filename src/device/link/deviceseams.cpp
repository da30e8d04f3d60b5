/*
 * Defines the named seams through which device code reaches parts supplied elsewhere, and fills
 * two frame seams in return. The small adapter classes only pass calls on to static functions, and
 * InstallDeviceProvisions must run before a frame can use them.
 */
#include "deviceseams.h"

#include "hardwareinterface.h"
#include "showdevicestatuswin.h"

TSeam<TWaveformStore> TDeviceSeams::Waveforms("waveform store");
TSeam<TMeasurementDescriber> TDeviceSeams::Descriptions("measurement short description");
TSeam<TSchemeView> TDeviceSeams::Schemes("connection scheme window");
TSeam<TDeviceFaultTexts> TDeviceSeams::FaultTexts("device fault texts");
TSeam<TDevicePageFactory> TDeviceSeams::DevicePages("device settings page");
TSeam<TDatabaseRebuild> TDeviceSeams::DatabaseRebuild("database rebuild");

namespace {
class TLinkLamps : public TFrameLamps
{
public:
    void ConnectLamps(TTemplateWin* frame) override { THardwareInterface::ConnectFrameLamps(frame); }
};

class TStatusWindow : public TDeviceStatusView
{
public:
    void ShowDeviceStatus(QWidget* parent) override { TShowDeviceStatusWin::ShowDeviceStatus(parent); }
};
} // namespace

void InstallDeviceProvisions()
{
    // The seams are handed the addresses of these objects, which are static so that they outlive
    // this call.
    static TLinkLamps lamps;
    static TStatusWindow statusWindow;
    TFrameSeams::Lamps.Fill(&lamps);
    TFrameSeams::DeviceStatus.Fill(&statusWindow);
}
