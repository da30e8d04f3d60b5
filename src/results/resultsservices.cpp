#include "resultsservices.h"

#include "deviceseams.h"
#include "drmanalysis.h"
#include "graphfile.h"
#include "teststep.h"

namespace {

// The unit's waveforms are TGraphFiles; measurement control and the database see them as TWaveform.
class TGraphFileStore : public TWaveformStore
{
public:
    TWaveform* CreateGraphFile() override { return new TGraphFile(); }

    void LoadStepGraph(TTestStep* step, QIODevice* data) override
    {
        if (!step)
            return;
        TGraphFile* file = StepGraphFile(step);
        if (!file) {
            step->DeleteGraphFile();
            file = new TGraphFile();
            step->GraphFile = file;
        }
        // A DRM step's waveform arrives with its switching marks.
        if (file->LoadFromDevice(data))
            AutoDrmTimeMarks(file, step);
    }

    void LoadDemoGraph(QIODevice* target) override { LoadDemoVibrationGraph(target); }
};

} // namespace

void InstallResultsServices()
{
    static TGraphFileStore waveforms;
    TDeviceSeams::Waveforms.Fill(&waveforms);
}
