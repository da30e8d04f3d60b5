#include "steppedsave.h"

#include "measurementfiles.h"
#include "measurementlevel.h"
#include "nodeframe.h"
#include "savemeasurementparamswin.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testsscheduler.h"

#include <QDebug>
#include <QFileInfo>

#include <exception>

void ApplyStepCorrections(TTestsScheduler* program, const TMeasurementSettingsStruct& settings)
{
    program->SetNominalVoltages();
    program->SetNorms(settings);
    if (settings.TestMode == 3)
        program->RecalcResistanceToRefTemp();
}

TMeasurementLevel* SaveSteppedMeasurement(QWidget* host, TTestsScheduler* program, TMeasurementSettingsStruct* settings,
    TTestLevel* test, const TSaveCorrections& corrections)
{
    if (!program || !test || program->GetResultStepCount() == 0)
        return nullptr;
    const auto frame = CreateNodeFrame(host);
    auto* page = new TSaveMeasurementParamsWin(frame->ui.widgetBase);
    frame->SetContent(page);
    QString comment;
    page->SetSteps(program, comment, settings, test);
    for (;;) {
        if (frame->exec() != QDialog::Accepted)
            return nullptr;
        if (page->GetSteps(program, &comment, settings))
            break;
    }
    if (corrections)
        corrections(program, *settings);
    test->EnsureLoaded();

    QDateTime time = program->GetFirstMeasurementTime();
    // A later run of the same program keeps the times of the steps measured before, so the
    // first free second is taken rather than writing over the earlier measurement.
    const QString path = FreeMeasurementFilePath(test->Path, test->TestMode, &time);
    // The file's own settings judge the measurement and its report: they carry the norms the
    // operator confirmed.
    TMeasurementSettingsStruct fileSettings = *test;
    static_cast<TNormsStruct&>(fileSettings) = static_cast<const TNormsStruct&>(*settings);
    if (!SaveMultiResultMeasurementFile(path, &fileSettings, program, comment, time))
        return nullptr;
    TMeasurementLevel* node = nullptr;
    try {
        node = new TMeasurementLevel(test, QFileInfo(path).fileName());
    } catch (const std::exception&) {
        qDebug() << "Invalid new TMeasurementLevel";
        return nullptr;
    }
    node->Comment = comment;
    node->DateTime = time;
    test->AppendChild(node);
    test->DateTime = time;
    return node;
}
