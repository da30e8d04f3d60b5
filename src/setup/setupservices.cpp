/*
 * Connects the test set-up to the seams through which other subsystems reach it. Each small class
 * implements one seam interface by forwarding to a function or window of the set-up, and
 * InstallSetupServices puts one instance of each into its seam.
 */
#include "setupservices.h"

#include "databaseseams.h"
#include "deviceseams.h"
#include "setupappdevicewin.h"
#include "setuphelpers.h"
#include "setupmeasurementwintemplate.h"
#include "setuppages.h"
#include "showschemewin.h"
#include "testsmenuwin.h"

namespace {
class TSetupDescriber : public TMeasurementDescriber
{
public:
    QString MeasurementShortDescription(
        const TMeasurementSettingsStruct& settings, const TObjectParams* object, int phase) const override
    {
        // The leading :: picks the free function; without it the name would resolve to this
        // method, which would call itself without end.
        return ::MeasurementShortDescription(settings, object, phase);
    }
};

class TSchemeWindow : public TSchemeView
{
public:
    void ShowScheme(QWidget* parent, TObjectParams* object, const TMeasurementSettingsStruct* settings) override
    {
        TShowSchemeWin::ShowScheme(parent, static_cast<const TObjectParams*>(object), settings);
    }
};

class TTestsMenus : public TTestsMenuFactory
{
public:
    TTestsMenu* CreateTestsMenu(QWidget* host, const TObjectLevel* object) override
    {
        auto* menu = new TTestsMenuWin(host);
        menu->SetObject(object);
        return menu;
    }
};

class TSetupPages : public TSetupPageFactory
{
public:
    // A null from CreateSetupPage stays null through the conversion to TSetupPage, so a type
    // without a page is still recognisable.
    TSetupPage* CreateSetupWin(int testMode, QWidget* host) override { return CreateSetupPage(testMode, host); }
};

class TDevicePages : public TDevicePageFactory
{
public:
    TDevicePage* CreateDevicePage(QWidget* host) override { return new TSetupAppDeviceWin(host); }
};
} // namespace

void InstallSetupServices()
{
    // The seams are given addresses, so the instances are static and stay valid after this
    // function returns.
    static TSetupDescriber describer;
    TDeviceSeams::Descriptions.Fill(&describer);
    static TSchemeWindow schemes;
    TDeviceSeams::Schemes.Fill(&schemes);
    static TDevicePages devicePages;
    TDeviceSeams::DevicePages.Fill(&devicePages);
    static TTestsMenus menus;
    TDatabaseSeams::TestsMenus.Fill(&menus);
    static TSetupPages pages;
    TDatabaseSeams::SetupPages.Fill(&pages);
}
