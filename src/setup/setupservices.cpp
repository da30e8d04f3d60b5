#include "setupservices.h"

#include "databaseservices.h"
#include "deviceservices.h"
#include "setupappconfigservices.h"
#include "setupappdevicewin.h"
#include "setuphelpers.h"
#include "setupmeasurementwintemplate.h"
#include "setuppages.h"
#include "showschemewin.h"
#include "testsmenuwin.h"

void InstallSetupServices()
{
    TDeviceServices::MeasurementShortDescription = &MeasurementShortDescription;
    TDeviceServices::ShowScheme
        = [](QWidget* parent, TObjectParams* object, const TMeasurementSettingsStruct* settings) {
              TShowSchemeWin::ShowScheme(parent, static_cast<const TObjectParams*>(object), settings);
          };

    TDatabaseServices::CreateTestsMenu = [](QWidget* host, const TObjectLevel* object) -> QWidget* {
        auto* menu = new TTestsMenuWin(host);
        menu->SetObject(object);
        return menu;
    };
    TDatabaseServices::ChosenTestType = [](QWidget* menu) {
        const auto* tests = qobject_cast<TTestsMenuWin*>(menu);
        return tests ? tests->SelectedTestType : 0;
    };

    TDatabaseServices::CreateSetupWin = &CreateSetupPage;
    TDatabaseServices::SetupPageWidget = [](TSetupMeasurementWinTemplate* page) -> QWidget* { return page; };
    TDatabaseServices::InitSetupWin
        = [](TSetupMeasurementWinTemplate* page, TObjectLevel* object, TTestLevel* test, const QString& name,
              const QString& comment) { page->InitSetupWin(object, test, name, comment); };
    TDatabaseServices::FormToSettings
        = [](TSetupMeasurementWinTemplate* page, TMeasurementSettingsStruct* out, QString* name, QString* comment) {
              return page->FormToSettings(out, name, comment);
          };

    TSetupAppConfigServices::CreateDevicePage = [](QWidget* host) -> QWidget* { return new TSetupAppDeviceWin(host); };
    TSetupAppConfigServices::ApplyDevicePage = [](QWidget* page) {
        auto* device = qobject_cast<TSetupAppDeviceWin*>(page);
        return device ? device->Apply() : true;
    };
}
