#pragma once

#include "appconfigstruct.h"
#include "measurementsettingsstruct.h"
#include "objectlevel.h"
#include "reportdemo.h"
#include "resultstable.h"
#include "testsscheduler.h"
#include "teststep.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QVector>

#include <memory>

using TReportCell = TReportDemoCell;

// A transformer, a test's settings and its program of measured entries, and the results table
// filled from them: what every report is made of.
struct TReportProgram {
    explicit TReportProgram(int testMode)
    {
        Object.FactoryNumber.clear();
        Object.UpdateTerminalNames();
        Settings.TestMode = testMode;
        static_cast<TNormsStruct&>(Settings).TestMode = testMode;
    }
    // A measured entry with results, at a tap position.
    TTestStep* Add(const QVector<TReportCell>& cells, int position = 1)
    {
        TTestStep* step = Scheduler.AddStep(TTestStep::StepKind_Measured);
        Settings.CopyTo(step);
        step->Add_LTC_Pos = position;
        step->LTCPos = position;
        // Not numbered: entries of one number would share their results.
        step->StepNumber = 0;
        step->Add_DateTime = QDateTime(QDate(2026, 3, 5), QTime(14, 7));
        SetReportDemoCells(step, cells.constData(), int(cells.size()));
        return step;
    }
    TResultsTable& Fill()
    {
        Table->Fill(&Object, &Scheduler, &Settings);
        return *Table;
    }

    TObjectLevel Object{nullptr, QString(), QStringLiteral("Т-1")};
    TMeasurementSettingsStruct Settings;
    TTestsScheduler Scheduler{nullptr, &Object, 0};
    std::unique_ptr<TResultsTable> Table = std::make_unique<TResultsTable>();
};

// Numbers as the tests write them: "." and no group separator.
inline void UsePlainLocale()
{
    AppLocale = QLocale::c();
}

// The report tests run from a program directory of their own (see CMakeLists.txt), so that
// templates can be taken away or replaced there without touching the real one.
inline QString TestProgramDir()
{
    return QCoreApplication::applicationDirPath();
}

inline bool CopyRealTemplates()
{
    const QDir source(qEnvironmentVariable("QUELLON_PROGRAM_DIR"));
    const QDir target(TestProgramDir());
    bool all = true;
    for (const QString& name : source.entryList({QStringLiteral("report_*.html")}, QDir::Files)) {
        QFile::remove(target.filePath(name));
        all = QFile::copy(source.filePath(name), target.filePath(name)) && all;
    }
    return all && !source.entryList({QStringLiteral("report_*.html")}, QDir::Files).isEmpty();
}

inline bool WriteTemplate(const QString& name, const QString& text)
{
    QFile file(QDir(TestProgramDir()).filePath(name));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}
