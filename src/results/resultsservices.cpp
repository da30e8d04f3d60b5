#include "resultsservices.h"

#include "complexreport.h"
#include "deviceseams.h"
#include "drmanalysis.h"
#include "graphfile.h"
#include "selectreportwin.h"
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

// Complex reports: the selection window of a complex report node and the report itself.
class TComplexReportBuilder : public TComplexReports
{
public:
    TSelectReportPage* CreateSelectReportWin(QWidget* host) override { return new TSelectReportWin(host); }
    bool BuildComplexReport(QWidget* parent, TObjectLevel* object, const TReportSelection& selection) override
    {
        return ::BuildComplexReport(parent, object, &selection);
    }
};

} // namespace

void InstallResultsServices()
{
    static TGraphFileStore waveforms;
    TDeviceSeams::Waveforms.Fill(&waveforms);
    static TComplexReportBuilder reports;
    TDatabaseSeams::Reports.Fill(&reports);
}
