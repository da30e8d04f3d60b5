#include "resultsservices.h"

#include "databaseservices.h"
#include "deviceservices.h"
#include "drmanalysis.h"
#include "graphfile.h"
#include "teststep.h"

void InstallResultsServices()
{
    TDeviceServices::LoadStepGraph = [](TTestStep* step, QIODevice* data) {
        if (!step)
            return;
        if (!step->GraphFile)
            step->GraphFile = new TGraphFile();
        // A DRM step's waveform arrives with its switching marks.
        if (step->GraphFile->LoadFromDevice(data))
            AutoDrmTimeMarks(step->GraphFile, step);
    };
    TDeviceServices::DeleteGraphFile = [](TGraphFile* file) { delete file; };
    TDeviceServices::LoadDemoVibrationGraph = &LoadDemoVibrationGraph;

    TDatabaseServices::GraphFileBytes = [](TGraphFile* file, QByteArray* bytes) { return GraphFileBytes(file, bytes); };
    TDatabaseServices::CreateGraphFile = [] { return new TGraphFile(); };
    TDatabaseServices::ClearGraphFileBuffer = &ClearGraphFileBuffer;
    TDatabaseServices::LoadGraphFileBytes = &LoadGraphFileBytes;
}
