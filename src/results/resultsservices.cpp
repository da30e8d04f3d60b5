#include "resultsservices.h"

#include "complexreport.h"
#include "databaseservices.h"
#include "deviceservices.h"
#include "graphfile.h"
#include "selectreportwin.h"
#include "teststep.h"

void InstallResultsServices()
{
    TDeviceServices::LoadStepGraph = [](TTestStep* step, QIODevice* data) {
        if (!step)
            return;
        if (!step->GraphFile)
            step->GraphFile = new TGraphFile();
        step->GraphFile->LoadFromDevice(data);
    };
    TDeviceServices::DeleteGraphFile = [](TGraphFile* file) { delete file; };
    TDeviceServices::LoadDemoVibrationGraph = &LoadDemoVibrationGraph;

    TDatabaseServices::GraphFileBytes = [](TGraphFile* file, QByteArray* bytes) { return GraphFileBytes(file, bytes); };
    TDatabaseServices::CreateGraphFile = [] { return new TGraphFile(); };
    TDatabaseServices::ClearGraphFileBuffer = &ClearGraphFileBuffer;
    TDatabaseServices::LoadGraphFileBytes = &LoadGraphFileBytes;

    // Complex reports: the selection window of a complex report node and the report itself.
    TDatabaseServices::CreateSelectReportWin = [](QWidget* host) -> QWidget* { return new TSelectReportWin(host); };
    TDatabaseServices::SetReport
        = [](QWidget* page, TObjectLevel* object, const std::vector<int>& order, TComplexReportLevel* report) {
              if (auto window = qobject_cast<TSelectReportWin*>(page))
                  window->SetReport(object, order, report);
          };
    TDatabaseServices::GetReport = [](QWidget* page, TComplexReportLevel* report) {
        auto window = qobject_cast<TSelectReportWin*>(page);
        return window && window->GetReport(report);
    };
    TDatabaseServices::BuildComplexReport
        = [](QWidget* parent, TObjectLevel* object, const TReportSelection& selection) {
              return ::BuildComplexReport(parent, object, &selection);
          };
}
