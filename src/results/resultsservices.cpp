#include "resultsservices.h"

#include "databaseservices.h"
#include "deviceservices.h"
#include "graphfile.h"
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
}
