#include "windowsservices.h"

#include "databaseseams.h"
#include "deviceseams.h"
#include "devicetexts.h"
#include "resultwin_measurement.h"
#include "resultwin_user.h"
#include "savemeasurementparamswin.h"

namespace {
class TWindowsFaultTexts : public TDeviceFaultTexts
{
public:
    QString DeviceErrorsText(unsigned errors) const override { return ::DeviceErrorsText(errors); }
};

class TResultWindows : public TResultWinFactory
{
public:
    // The cooling, DRM and vibration windows come later: null for them.
    TResultWindow* CreateResultWin(TResultWinKind kind, QWidget* host) override
    {
        switch (kind) {
        case TResultWinKind::Measurement:
            return new TResultWin_Measurement(host);
        case TResultWinKind::User:
            return new TResultWin_User(host);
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
    TSaveVibrationPage* CreateSaveVibrationParamsWin(QWidget*) override { return nullptr; }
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
