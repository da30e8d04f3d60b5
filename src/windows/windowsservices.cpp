#include "windowsservices.h"

#include "databaseseams.h"
#include "deviceseams.h"
#include "devicetexts.h"
#include "resultwin_measurement.h"
#include "resultwin_vibration.h"
#include "savemeasurementparamswin.h"
#include "savevibrationparamswin.h"

namespace {
class TWindowsFaultTexts : public TDeviceFaultTexts
{
public:
    QString DeviceErrorsText(unsigned errors) const override { return ::DeviceErrorsText(errors); }
};

class TResultWindows : public TResultWinFactory
{
public:
    // The cooling, DRM and user-defined windows come later: null for them.
    TResultWindow* CreateResultWin(TResultWinKind kind, QWidget* host) override
    {
        switch (kind) {
        case TResultWinKind::Measurement:
            return new TResultWin_Measurement(host);
        case TResultWinKind::Vibration:
            return new TResultWin_Vibration(host);
        default:
            return nullptr;
        }
    }
};

class TSaveDialogs : public TSaveDialogFactory
{
public:
    TSaveMeasurementPage* CreateSaveMeasurementParamsWin(QWidget* host) override
    {
        return new TSaveMeasurementParamsWin(host);
    }
    TSaveVibrationPage* CreateSaveVibrationParamsWin(QWidget* host) override
    {
        return new TSaveVibrationParamsWin(host);
    }
};
} // namespace

void InstallWindowsServices()
{
    static TWindowsFaultTexts faultTexts;
    static TResultWindows resultWindows;
    static TSaveDialogs saveDialogs;
    TDeviceSeams::FaultTexts.Fill(&faultTexts);
    TDatabaseSeams::ResultWins.Fill(&resultWindows);
    TDatabaseSeams::SaveDialogs.Fill(&saveDialogs);
}
