/*
 * Connects seams, which other code calls through abstract interfaces, to the concrete windows and
 * report functions. Four stateless adapters each forward a call to a constructor or a free
 * function, and InstallWindowsServices puts their addresses into the seams. It has to run before a
 * seam filled here is used.
 */
#include "windowsservices.h"

#include "complexreport.h"
#include "databaseseams.h"
#include "deviceseams.h"
#include "devicetexts.h"
#include "resultwin_cooling.h"
#include "resultwin_drm.h"
#include "resultwin_measurement.h"
#include "resultwin_user.h"
#include "resultwin_vibration.h"
#include "savemeasurementparamswin.h"
#include "savevibrationparamswin.h"
#include "vibrationreport.h"

namespace {
class TWindowsFaultTexts : public TDeviceFaultTexts
{
public:
    // The leading :: selects the free function; without it the name would find this method and
    // call itself without end.
    QString DeviceErrorsText(unsigned errors) const override { return ::DeviceErrorsText(errors); }
};

class TResultWindows : public TResultWinFactory
{
public:
    TResultWindow* CreateResultWin(TResultWinKind kind, QWidget* host) override
    {
        switch (kind) {
        case TResultWinKind::Measurement:
            return new TResultWin_Measurement(host);
        case TResultWinKind::Cooling:
            return new TResultWin_Cooling(host);
        case TResultWinKind::DRM:
            return new TResultWin_DRM(host);
        case TResultWinKind::Vibration:
            return new TResultWin_Vibration(host);
        case TResultWinKind::User:
            return new TResultWin_User(host);
        // A kind without a case above gives nullptr, so callers must check the result before using
        // it.
        default:
            return nullptr;
        }
    }

    // The DRM curves come with OpenGL where the screen can take it.
    TFrameSurface FrameSurface(TResultWinKind kind) const override
    {
        // && binds tighter than ?:, and OpenGLCurves() is asked only for DRM: Cooling gives Raster
        // at once, DRM gives OpenGL only if that call returns true.
        return kind == TResultWinKind::DRM && TResultWin_DRM::OpenGLCurves() ? TFrameSurface::OpenGL
                                                                             : TFrameSurface::Raster;
    }
};

class TSaveDialogs : public TSaveDialogFactory
{
public:
    TSaveMeasurementPage* CreateSaveMeasurementParamsWin(QWidget* host) override
    {
        // Returned as the abstract page type, so callers need not know the concrete window class.
        return new TSaveMeasurementParamsWin(host);
    }
    TSaveVibrationPage* CreateSaveVibrationParamsWin(QWidget* host) override
    {
        return new TSaveVibrationParamsWin(host);
    }
};

class TVibrationReports : public TVibrationDiagReport
{
public:
    bool Build(QString& html, TReportWin* window, TMeasurementLevel* first, TMeasurementLevel* second,
        bool complexPart) override
    {
        return BuildVibrationDiagReport(html, window, first, second, complexPart);
    }
};
} // namespace

void InstallWindowsServices()
{
    // Static because the seams are handed addresses: the adapters must outlive this function. A
    // repeated call passes the same four objects again.
    static TWindowsFaultTexts faultTexts;
    static TResultWindows resultWindows;
    static TSaveDialogs saveDialogs;
    static TVibrationReports vibrationReports;
    TDeviceSeams::FaultTexts.Fill(&faultTexts);
    TDatabaseSeams::ResultWins.Fill(&resultWindows);
    TDatabaseSeams::SaveDialogs.Fill(&saveDialogs);
    TResultsSeams::VibrationReports.Fill(&vibrationReports);
}
