// bench_reports: a DRM test of 396 switchings and a turns-ratio test over 99 positions on six
// channels, each built from its template and saved as PDF, against printing the same finished
// HTML and pictures to PDF in the same run. Goal: each report built and saved below 1 s.
#include "measurementsettingsstruct.h"
#include "objectlevel.h"
#include "reportdemo.h"
#include "reportwin.h"
#include "resultstable.h"
#include "templatewin.h"
#include "testsscheduler.h"
#include "teststep.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextStream>

#include <memory>

namespace {
// The LV channels measure what the HV channels measured: six channels on every entry.
void MirrorToLowVoltage(TTestsScheduler* program)
{
    // Starts at entry 3, so the first three entries of the program keep their values and counts.
    for (int i = 3; i < program->GetStepCount(); ++i) {
        TTestStep* step = program->GetStep(i);
        for (int c = 0; c < 3; ++c) {
            for (int v = 0; v < step->HVVALUES; ++v)
                step->Values[c + 3][v] = step->Values[c][v];
            step->ChannelPresent[c + 3] = step->ChannelPresent[c];
        }
        // The LV counts must follow the copy: channels 3 to 5 now hold as many values as channels
        // 0 to 2.
        step->LVVALUES = step->HVVALUES;
        step->LVCH = step->HVCH;
    }
}

// Milliseconds of one case; a field stays 0 when its stage was not reached.
struct TTimes {
    qint64 BuildMs = 0;
    qint64 SaveMs = 0;
    qint64 PrintOnlyMs = 0;
};

// Runs one case twice: first the full path from program to PDF, then only the printing of the HTML
// and pictures which that path produced. The second run is the floor for the first.
TTimes Measure(int testMode, int positions, bool sixChannels, const QString& directory)
{
    TObjectLevel object(nullptr, QString(), QStringLiteral("Т-1"));
    FillReportDemoObject(&object);
    TTestsScheduler program(nullptr, &object, 0);
    TMeasurementSettingsStruct settings;
    FillReportDemoProgram(testMode, &program, &settings, &object, positions);
    // Has to happen before Fill, which reads the program into the table.
    if (sixChannels)
        MirrorToLowVoltage(&program);
    auto table = std::make_unique<TResultsTable>();

    TTimes times;
    QString html;
    QStringList pictures;
    QList<QPixmap> pixmaps;
    {
        // The block ends the first window's life before the floor is timed; the HTML, picture
        // names and pixmaps are declared outside because the second window needs them.
        TTemplateWin frame(nullptr);
        auto window = new TReportWin(frame.ui.widgetBase);
        frame.SetContent(window);
        QElapsedTimer clock;
        clock.start();
        table->Fill(&object, &program, &settings);
        if (!table->BuildReport(html, window, testMode, false))
            return times;
        window->SetHtml(html);
        // restart returns the build time and sets the clock back to zero, so SaveMs holds the
        // saving alone.
        times.BuildMs = clock.restart();
        window->SavePdf(directory + QStringLiteral("/built.pdf"));
        times.SaveMs = clock.elapsed();
        // Taken after the last clock reading, so collecting the pictures counts in neither time.
        pictures = window->ImageNames;
        for (const QString& name : pictures)
            pixmaps.append(
                window->textBrowser->document()->resource(QTextDocument::ImageResource, QUrl(name)).value<QPixmap>());
    }
    TTemplateWin frame(nullptr);
    auto window = new TReportWin(frame.ui.widgetBase);
    frame.SetContent(window);
    QElapsedTimer clock;
    clock.start();
    window->SetHtml(html);
    for (int i = 0; i < pictures.size(); ++i)
        window->AddImage(pictures[i], pixmaps[i]);
    window->SavePdf(directory + QStringLiteral("/printed.pdf"));
    times.PrintOnlyMs = clock.elapsed();
    return times;
}
} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed; a platform set
    // by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir directory;
    QTextStream out(stdout);
    struct TCase {
        const char* Name;
        int TestMode;
        int Positions;
        bool SixChannels;
    };
    const TCase cases[]
        = {{"DRM, 396 switchings", 8, 396, false}, {"turns ratio, 99 positions x 6 channels", 1, 99, true}};
    for (const TCase& c : cases) {
        const TTimes t = Measure(c.TestMode, c.Positions, c.SixChannels, directory.path());
        const qint64 total = t.BuildMs + t.SaveMs;
        // With 600 ms built, 300 ms saved and 450 ms for printing alone, the total is 900 and the
        // ratio 2.00; a printing time of 0 gives ratio 0 instead of a division by zero.
        out << c.Name << ": built " << t.BuildMs << " ms, saved as PDF " << t.SaveMs << " ms, total " << total
            << " ms (goal below 1000 ms); printing the finished report alone " << t.PrintOnlyMs << " ms, ratio "
            << QString::number(t.PrintOnlyMs > 0 ? double(total) / t.PrintOnlyMs : 0, 'f', 2) << "\n";
    }
    // The goal is only printed: a slower run still exits with 0.
    return 0;
}
