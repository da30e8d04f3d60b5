// The first chart page of a DRM run: how long it holds the event loop.
//
// A run's DRM window is opened as the program opens one (the program's factory makes the frame for
// the window's content, the frame shows itself, the window takes the test), on the X server. Its
// first switching then comes as the scheduler hands it over: the result, then the waveform with
// the next step, which draws the switching's curves into the waveform page ("curves"); then the
// operator turns to that page, "Сигнал" ("page"). Each of the two is started from the event loop,
// and measured is the longest time the loop goes without a turn (between two ticks of a 0 ms
// timer) from it until its page is on the screen: the chart's view painted and, with OpenGL
// curves, their widget's frame swapped. Whether the frame kept its X window from before the curves
// to after the page is printed too; where Qt made the frame's native window anew for the OpenGL
// content, the time from the old surface's end to the new one's creation and to its first
// exposure; and the main thread's processor time beside each held time (much less than it: the
// thread waited). Each run has a window of its own; the first run also meets the process's first
// OpenGL context.
//
// The curves use OpenGL where the window finds a context (on Xvfb, Mesa's software llvmpipe);
// QT_XCB_GL_INTEGRATION=none takes it away, and the difference is what the software GL adds.
// With "notice", a notice stands over the frame (OpenWarning) during both changes; with "below",
// the frame is opened over a maximized window of the program, as the database window's frames are.
//
// With a notice, the share of its pixels on the screen that the page changed is printed
// (BENCH_NOTICE_PICTURES=1 saves them, before and after, in the working directory).
//
// Usage: DISPLAY=:N bench_drmfirstchart [runs] [samples per phase] [notice] [below]

#include "benchkit.h"
#include "chartview.h"
#include "constants.h"
#include "databaseenv.h"
#include "databaselevel.h"
#include "databaseseams.h"
#include "deviceseams.h"
#include "drmcurves.h"
#include "drmwindowfixture.h"
#include "hardwareinterface.h"
#include "messagebox.h"
#include "nodeframe.h"
#include "resultsservices.h"
#include "resultwin_drm.h"
#include "setupservices.h"
#include "standingnotice.h"
#include "templatewin.h"
#include "teststep.h"
#include "windowsservices.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineSeries>
#include <QMessageBox>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPlatformSurfaceEvent>
#include <QScreen>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {
constexpr int FirstSwitching = 3; // after start confirmation, tap-changer start and preliminary step
constexpr int WavePage = 2;       // "Сигнал"
constexpr int SampleRate = 20000;
constexpr int LimitMs = 60000; // a page that never shows ends the measurement there

QElapsedTimer Since;

double NowMs()
{
    return Since.nsecsElapsed() / 1e6;
}

// The main thread's own processor time: a page that holds the loop much longer than this waits,
// for the X server or for the software renderer's threads.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Three phase currents of a switching (the levels of DrmLevelSteps stretched to count samples).
QByteArray Waveform(int count)
{
    const QVector<float> steps = DrmLevelSteps();
    QVector<float> samples(count);
    for (int j = 0; j < count; ++j)
        samples[j] = steps[int(qint64(j) * steps.size() / count)];
    TGraphFileWriter writer;
    for (const int id : {GraphChannel_PhaseA, GraphChannel_PhaseB, GraphChannel_PhaseC})
        writer.Float32(id, samples, 1, 0, SampleRate);
    return writer.Bytes();
}

QString RendererName()
{
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    if (!context.create() || !context.makeCurrent(&surface))
        return QStringLiteral("none");
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = name ? QString::fromLatin1(name) : QStringLiteral("?");
    context.doneCurrent();
    return renderer;
}

// What happens on the screen while a page comes: the frame's native window ended and made anew
// (its surface events and the new window's first exposure), the chart view painted, and the OpenGL
// curves' frames swapped.
class TScreenWatch : public QObject
{
    Q_OBJECT
public:
    QWidget* Frame = nullptr;
    QWidget* Target = nullptr;      // the view whose painting shows the page
    QWidget* CurvesOwner = nullptr; // the view that takes the OpenGL curves' widget
    bool TargetPainted = false;
    bool CurvesSwapped = false;
    double SurfaceEnded = -1;
    double SurfaceMade = -1;
    double NewExposed = -1;

    void Reset(QWidget* target)
    {
        Target = target;
        TargetPainted = false;
        CurvesSwapped = false;
        SurfaceEnded = SurfaceMade = NewExposed = -1;
    }

    QObject* CurvesWidget() const
    {
        const QList<QWidget*> children = CurvesOwner->findChildren<QWidget*>();
        for (QWidget* child : children)
            if (child->inherits("QOpenGLWidget"))
                return child;
        return nullptr;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QWindow* frameWindow = Frame ? Frame->windowHandle() : nullptr;
        switch (event->type()) {
        case QEvent::PlatformSurface:
            if (watched == frameWindow) {
                const auto type = static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType();
                if (type == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
                    SurfaceEnded = NowMs();
                else if (SurfaceEnded >= 0 && SurfaceMade < 0)
                    SurfaceMade = NowMs();
            }
            break;
        case QEvent::Expose:
            if (watched == frameWindow && SurfaceMade >= 0 && NewExposed < 0 && frameWindow->isExposed())
                NewExposed = NowMs();
            break;
        case QEvent::Paint:
            if (watched == Target)
                TargetPainted = true;
            break;
        case QEvent::Show:
            // The curves' widget is watched from its showing on, before its first frame.
            if (watched->inherits("QOpenGLWidget"))
                connect(watched, SIGNAL(frameSwapped()), this, SLOT(Swapped()), Qt::UniqueConnection);
            break;
        default:
            break;
        }
        return false;
    }

public slots:
    void Swapped() { CurvesSwapped = true; }
};

// The event loop's turns, as the ticks of a 0 ms timer.
class TLoopTurns
{
public:
    // Runs change from the event loop and turns it until shown holds at a turn; the longest time
    // between two turns from the change's start on, in ms, or -1 when shown never held; cpu takes
    // the main thread's processor time from the change until shown.
    static double Held(const std::function<void()>& change, const std::function<bool()>& shown, double* cpu)
    {
        const double cpuFrom = ThreadCpuMs();
        QEventLoop loop;
        QTimer turns;
        turns.setInterval(0);
        turns.setTimerType(Qt::PreciseTimer);
        double last = -1;
        double longest = 0;
        bool done = false;
        QObject::connect(&turns, &QTimer::timeout, &loop, [&] {
            const double now = NowMs();
            if (last < 0)
                return;
            longest = std::max(longest, now - last);
            last = now;
            if (shown()) {
                done = true;
                loop.quit();
            }
        });
        QTimer::singleShot(0, &loop, [&] {
            last = NowMs();
            change();
        });
        QTimer::singleShot(LimitMs, &loop, &QEventLoop::quit);
        turns.start();
        loop.exec();
        *cpu = ThreadCpuMs() - cpuFrom;
        return done ? longest : -1;
    }
};

struct TRun {
    double NoticeChanged = -1; // share of the notice's pixels on the screen changed by the page
    double Curves = 0;
    double Page = 0;
    double CurvesCpu = 0;
    double PageCpu = 0;
    int MadeAnewAt = 0; // 0 not, 1 at the curves, 2 at the page
    double Remade = -1; // old surface's end to the new one's creation
    double Exposed = -1; // old surface's end to the new window's first exposure
    bool IdKept = false; // the frame's X window the same before the curves and after the page
};

void Settle(int ms)
{
    QTest::qWait(ms);
}

// What the screen shows where the widget stands (the X server's picture, whatever window is on top).
QImage OnScreen(const QWidget* widget)
{
    const QRect area = widget->frameGeometry();
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

double ChangedShare(const QImage& before, const QImage& after)
{
    if (before.size() != after.size() || before.isNull())
        return 1;
    qint64 changed = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            changed += before.pixel(x, y) != after.pixel(x, y);
    return double(changed) / (qint64(before.width()) * before.height());
}

bool RunOnce(
    TTestLevel* test, const QByteArray& waveform, bool notice, QWidget* below, TScreenWatch& watch, TRun& run)
{
    TResultWinFactory* windows = TDatabaseSeams::ResultWins.Require();
    auto frame = CreateNodeFrame(below, windows->FrameSurface(TResultWinKind::DRM)); // shows itself
    auto* window = dynamic_cast<TResultWin_DRM*>(windows->CreateResultWin(TResultWinKind::DRM, frame->ui.widgetBase));
    if (!window)
        return false;
    frame->SetContent(window);
    window->SetTest(test);
    if (!QTest::qWaitForWindowExposed(frame.get()))
        return false;
    watch.Frame = frame.get();
    watch.CurvesOwner = window->WaveView;

    // The first switching: its result is in (as the scheduler stores and hands it over), the
    // unit's waveform is on its way.
    TTestsScheduler* program = window->Scheduler;
    TTestStep* entry = program->GetStep(FirstSwitching);
    if (!entry || !entry->IsMeasurement())
        return false;
    program->Running = true;
    program->Busy = true;
    program->CurrentStep = FirstSwitching;
    entry->Settings().M_ID = 40;
    TMeasurementResultsStruct results;
    results.M_ID = 40;
    SetResults(results, 10);
    entry->Results() = results;
    entry->Kind = TTestStep::StepKind_Measured;
    window->onGetResult(&results);

    QPointer<QMessageBox> box;
    if (notice) {
        OpenWarning(frame.get(), QStringLiteral("messageBox_Notice"), QStringLiteral("Нет связи с прибором"));
        box = StandingNotice(QStringLiteral("messageBox_Notice"));
        if (!box || !QTest::qWaitForWindowExposed(box))
            return false;
    }
    Settle(300);
    const QImage noticeBefore = box ? OnScreen(box) : QImage();
    const WId idBefore = frame->winId();

    const auto madeAnew = [&watch](int at, TRun& into) {
        if (watch.SurfaceEnded < 0)
            return;
        into.MadeAnewAt = at;
        into.Remade = watch.SurfaceMade >= 0 ? watch.SurfaceMade - watch.SurfaceEnded : -1;
        into.Exposed = watch.NewExposed >= 0 ? watch.NewExposed - watch.SurfaceEnded : -1;
    };
    const auto onScreen = [&watch, window] {
        if (!watch.TargetPainted)
            return false;
        if (watch.SurfaceEnded >= 0 && watch.NewExposed < 0)
            return false;
        // OpenGL curves on a shown page are on the screen once their frame is swapped.
        QObject* curves = watch.CurvesWidget();
        if (!curves || !window->WaveView->isVisible())
            return true;
        return watch.CurvesSwapped;
    };

    // The waveform arrives and the scheduler goes on to the next step: the window draws the
    // switching's curves (the selected row is still the first switching's).
    watch.Reset(window->BarView->viewport());
    run.Curves = TLoopTurns::Held(
        [&] {
            QByteArray bytes = waveform;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            TDeviceSeams::Waveforms.Require()->LoadStepGraph(entry, &buffer);
            program->CurrentStep = FirstSwitching + 1;
            window->onStepChanged(FirstSwitching + 1);
        },
        onScreen, &run.CurvesCpu);
    madeAnew(1, run);
    const bool drawn = window->WaveSeries[0] && window->WaveSeries[0]->useOpenGL() == TResultWin_DRM::OpenGLCurves();
    Settle(300);

    // The operator turns to the waveform.
    watch.Reset(window->WaveView->viewport());
    run.Page = TLoopTurns::Held([&] { window->tabWidget_Data->setCurrentIndex(WavePage); }, onScreen, &run.PageCpu);
    if (run.MadeAnewAt == 0)
        madeAnew(2, run);
    run.IdKept = frame->winId() == idBefore;
    if (box) {
        Settle(300);
        const QImage noticeAfter = OnScreen(box);
        run.NoticeChanged = ChangedShare(noticeBefore, noticeAfter);
        if (!qEnvironmentVariableIsEmpty("BENCH_NOTICE_PICTURES")) {
            noticeBefore.save(QStringLiteral("notice-before.png"));
            noticeAfter.save(QStringLiteral("notice-after.png"));
        }
    }

    watch.Frame = nullptr;
    program->Running = false;
    program->CurrentStep = -1;
    if (box)
        box->close();
    frame.reset();
    Settle(100);
    return drawn && run.Curves >= 0 && run.Page >= 0;
}

void PrintRow(const char* what, std::vector<double> values)
{
    if (values.empty())
        return;
    std::printf("  %-44s median %8.1f ms   worst %8.1f ms\n", what, MedianMs(values),
        *std::max_element(values.begin(), values.end()));
}
} // namespace

int main(int argc, char** argv)
{
    // On the screen, as on the instrument (the benchmarks' default platform shows nothing).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    const TBenchApp app(argc, argv, 10);
    const int samples = argc > 2 ? std::max(1000, std::atoi(argv[2])) : 100000;
    bool notice = false;
    bool overWindow = false;
    for (int i = 3; i < argc; ++i) {
        notice = notice || std::strcmp(argv[i], "notice") == 0;
        overWindow = overWindow || std::strcmp(argv[i], "below") == 0;
    }
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "bench_drmfirstchart needs an X server (DISPLAY)\n");
        return 2;
    }
    Since.start();
    InstallResultsServices();
    InstallSetupServices();
    InstallWindowsServices();
    TResultWin_DRM::SchedulerTickMs = 0; // the run is handed over by the benchmark, not by a unit
    TResultWin_DRM::CountdownTickMs = 0;

    TDatabaseEnv env;
    env.WriteSampleTree();
    if (!env.Open())
        return 1;
    const QString sep = QStringLiteral(" \u00BB ");
    auto* test = dynamic_cast<TTestLevel*>(DatabaseRoot->FindByDisplayPath(
        sep + ProductName + sep + QStringLiteral("Plant A") + sep + QStringLiteral("T1") + sep + QStringLiteral("DRM")));
    if (!test)
        return 1;
    DrmSweep().CopyTo(test);
    const QByteArray waveform = Waveform(samples);

    std::unique_ptr<QWidget> below;
    if (overWindow) {
        below = std::make_unique<QWidget>();
        below->setWindowTitle(QStringLiteral("below"));
        below->showMaximized();
        if (!QTest::qWaitForWindowExposed(below.get()))
            return 1;
    }
    TScreenWatch watch;
    qApp->installEventFilter(&watch);
    std::vector<TRun> runs;
    for (int i = 0; i < app.Repeats; ++i) {
        TRun run;
        if (!RunOnce(test, waveform, notice, below.get(), watch, run)) {
            std::fprintf(stderr, "run %d: the page did not come\n", i + 1);
            return 1;
        }
        runs.push_back(run);
    }
    qApp->removeEventFilter(&watch);

    const bool openGL = TResultWin_DRM::OpenGLCurves();
    const double bound = THardwareInterface::DefaultTickIntervalMs * THardwareInterface::TicksPerDispatch;
    std::printf("DRM run's first chart page on %s, curves %s, 3 x %d samples, %d runs%s%s\n",
        qPrintable(QGuiApplication::platformName()),
        openGL ? qPrintable(QStringLiteral("with OpenGL (%1)").arg(RendererName())) : "without OpenGL",
        samples, int(runs.size()), notice ? ", a notice standing" : "", below ? ", over a window" : "");
    std::printf("  run  curves ms (main thread's cpu)  page ms (cpu)   window id kept   native window made anew: at, "
                "to created ms, to exposed ms\n");
    std::vector<double> curves, page, held, remade, exposed;
    for (size_t i = 0; i < runs.size(); ++i) {
        const TRun& r = runs[i];
        std::printf("  %3d  %9.1f (%6.1f)             %7.1f (%6.1f)   %-14s   %s", int(i + 1), r.Curves, r.CurvesCpu,
            r.Page, r.PageCpu, r.IdKept ? "yes" : "NO",
            r.MadeAnewAt == 0       ? "no"
                : r.MadeAnewAt == 1 ? "curves"
                                    : "page");
        if (r.MadeAnewAt != 0)
            std::printf(", %.1f, %.1f", r.Remade, r.Exposed);
        if (r.NoticeChanged >= 0)
            std::printf("   notice on the screen changed: %.0f%% of it", 100 * r.NoticeChanged);
        std::printf("\n");
        curves.push_back(r.Curves);
        page.push_back(r.Page);
        held.push_back(std::max(r.Curves, r.Page));
        if (r.Remade >= 0)
            remade.push_back(r.Remade);
        if (r.Exposed >= 0)
            exposed.push_back(r.Exposed);
    }
    PrintRow("held, curves arrive:", curves);
    PrintRow("held, page turned to:", page);
    PrintRow("held, longer of the two:", held);
    PrintRow("native window: old surface ended to new made:", remade);
    PrintRow("native window: old surface ended to exposed:", exposed);
    const double worst = *std::max_element(held.begin(), held.end());
    std::printf("  bound: one dispatch step of the link, %.0f ms: %s\n", bound, worst <= bound ? "held" : "EXCEEDED");
    return 0;
}

#include "bench_drmfirstchart.moc"
