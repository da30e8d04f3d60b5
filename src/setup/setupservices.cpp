#include "setupservices.h"

#include "databaseservices.h"
#include "deviceservices.h"
#include "setuphelpers.h"
#include "setupmeasurementwintemplate.h"
#include "setuppages.h"
#include "showschemewin.h"

void InstallSetupServices()
{
    TDeviceServices::MeasurementShortDescription = &MeasurementShortDescription;
    TDeviceServices::ShowScheme
        = [](QWidget* parent, TObjectParams* object, const TMeasurementSettingsStruct* settings) {
              TShowSchemeWin::ShowScheme(parent, static_cast<const TObjectParams*>(object), settings);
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
}
