// A notice over the program's own windows, opened as the operator opens them, on a real X server
// with no window manager, as on the instrument. Taps go through the server, which gives each to
// the X window at its point, a child window as well as a top-level one. While the notice stands,
// the window under it stays as it was (the server has no more windows in it than before), takes
// no tap but its Stop's, and cannot be closed; the notice stays the top-most window, where it
// stood, until its OK is tapped, also when the run closes the window it was opened on or the
// window is made anew for OpenGL content.

#include "appconfigstruct.h"
#include "changerdatabase.h"
#include "changerpagekit.h"
#include "changerpositions.h"
#include "databasewin.h"
#include "dbfixture.h"
#include "drawntap.h"
#include "drmrunrig.h"
#include "drmwindowfixture.h"
#include "filesizelimit.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "mainmenurig.h"
#include "modaldriver.h"
#include "quietcommands.h"
#include "resultsservices.h"
#include "resultwin_drm.h"
#include "resultwinrig.h"
#include "schedulertestkit.h"
#include "schedulerwindow.h"
#include "setupservices.h"
#include "spinboxplus.h"
#include "standingnotice.h"
#include "statusstruct.h"
#include "tapswitching.h"
#include "templatewin.h"
#include "tempprogramdir.h"
#include "testsscheduler.h"
#include "windowsservices.h"
#include "x11operator.h"

#include <QApplication>
#include <QBuffer>
#include <QDoubleSpinBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineSeries>
#include <QMessageBox>
#include <QOpenGLWidget>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QStyleOptionSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>
#include <utility>

namespace {
using S = TTestsScheduler;

const QString NotSavedNotice = QStringLiteral("messageBox_TapPositionNotSaved");

// Counts the presses the program's notices are given.
class TNoticePresses : public QObject
{
public:
    TNoticePresses() { qApp->installEventFilter(this); }
    ~TNoticePresses() override { qApp->removeEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()
            && qobject_cast<QMessageBox*>(static_cast<QWidget*>(watched)->window()))
            ++Count;
        return false;
    }
};

// Calls once, at the first event that matches, whatever it is sent to.
class TAtFirstEvent : public QObject
{
public:
    TAtFirstEvent(std::function<bool(QObject*, QEvent*)> matches, std::function<void()> call)
        : Matches(std::move(matches))
        , Call(std::move(call))
    {
        qApp->installEventFilter(this);
    }
    ~TAtFirstEvent() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (Call && Matches(watched, event))
            std::exchange(Call, nullptr)();
        return false;
    }

private:
    std::function<bool(QObject*, QEvent*)> Matches;
    std::function<void()> Call;
};

// The main menu as the program opens it.
struct TMenu : TMainMenuRig {
    ~TMenu() { CloseMainMenu(); }
    void Open(const QString& programDir) { OpenMainMenu(programDir); }
    TTemplateWin* FrameWin() const { return Frame; }
};

int NoticesNamed(const QString& name)
{
    int count = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(window) && window->objectName() == name && window->isVisible())
            ++count;
    return count;
}

} // namespace

class TestNoticeOnProgramWindows : public QObject, public TDrmRunRig
{
    Q_OBJECT

    TX11Operator Operator;

    unsigned long TopWindow() const { return Operator.TopWindow(TX11Operator::OwnInstance()); }

    // The child windows the server has in a window of the program, once it has done what the
    // program asked so far.
    QList<unsigned long> Tree(QWidget* window) const
    {
        QGuiApplication::sync();
        return Operator.ChildWindows(window->winId());
    }

    QRect OnScreen(const QMessageBox* notice) const
    {
        for (const TX11Operator::TWindow& window : Operator.ShownWindows(TX11Operator::OwnInstance()))
            if (window.Id == notice->winId())
                return window.Geometry;
        return QRect();
    }

    // A point of the area (in the widget) that the notice leaves uncovered; null where it covers
    // all of it.
    static QPoint Uncovered(QWidget* widget, const QRect& area, const QMessageBox* notice)
    {
        const QRect covered = notice->frameGeometry();
        const QPoint centre = widget->mapToGlobal(area.center());
        if (!covered.contains(centre))
            return centre;
        for (int y = 1; y < 4; ++y) {
            for (int x = 1; x < 4; ++x) {
                const QPoint at
                    = widget->mapToGlobal(area.topLeft() + QPoint(area.width() * x / 4, area.height() * y / 4));
                if (!covered.contains(at))
                    return at;
            }
        }
        return QPoint();
    }

    // Taps the area of the widget (all of it by default) beside the notice, then a place of the
    // notice that does nothing, and waits for that one: the server hands taps over in order, so
    // the first has been dealt with then.
    bool TapBeside(QWidget* widget, const QMessageBox* notice, QRect area = QRect())
    {
        if (area.isNull())
            area = widget->rect();
        const QPoint at = Uncovered(widget, area, notice);
        if (at.isNull()) {
            qWarning() << "the notice covers" << widget->objectName();
            return false;
        }
        auto* text = notice->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!text)
            return false;
        // A notice opened by the first tap may stand over this one: its press counts too.
        TNoticePresses presses;
        if (!TapDrawn(Operator, at) || !TapDrawn(Operator, text))
            return false;
        return QTest::qWaitFor([&presses] { return presses.Count > 0; }, 10000);
    }

    bool Tap(QWidget* widget) { return TapDrawn(Operator, widget); }

    // Taps the notice's OK and waits for it to go.
    bool Answer(const QString& name)
    {
        QMessageBox* notice = StandingNotice(name);
        if (!notice || !Tap(notice->button(QMessageBox::Ok)))
            return false;
        return QTest::qWaitFor([&name] { return !StandingNotice(name); }, 10000);
    }

    // +1 tapped in the DRM window on a card that cannot take the switching's mark: its notice, once
    // it stands above every window; null where it does not.
    QMessageBox* NotSavedNoticeOnTop()
    {
        {
            const TFileSizeLimit full(0);
            if (!full.IsSet())
                return nullptr;
            Window->toolButton_OLTCUp->click();
        }
        return OnTop(NotSavedNotice) ? StandingNotice(NotSavedNotice) : nullptr;
    }

    // The notice standing on the screen above every window of the program.
    bool OnTop(const QString& name)
    {
        QMessageBox* notice = StandingNotice(name);
        if (!notice || !QTest::qWaitForWindowExposed(notice))
            return false;
        QGuiApplication::sync();
        const unsigned long id = notice->winId();
        return QTest::qWaitFor([this, id] { return TopWindow() == id; }, 10000);
    }

    // The first switching measured: the count-down runs out, the unit stops, its result and its
    // waveform arrive.
    void MeasureFirstSwitching()
    {
        TTestsScheduler* program = Program();
        Window->toolButton_Continue->click();
        Status(DeviceState_Standby);
        Unit->Pump();
        Status(DeviceState_Measuring);
        QCOMPARE(program->GetState(), S::DRMState_WaitStopedLTC);
        TTestStep* entry = program->GetStep(3);
        for (int second = TTapSwitching::CountdownSeconds(entry->LTCSwitch); second > 0; --second) {
            Clock.Advance(1000);
            Window->CountdownTick();
        }
        QCOMPARE(program->GetState(), S::DRMState_WaitStopedMeas);
        Status(DeviceState_Stopped);
        QCOMPARE(program->GetState(), S::DRMState_WaitResult);
        TMeasurementResultsStruct results;
        results.M_ID = entry->Settings().M_ID;
        SetResults(results, 10);
        emit Link->onGetMeasurementResultsStruct(&results);
        QCOMPARE(program->GetState(), S::DRMState_WaitGraph);
        QByteArray bytes = PhaseWaveform();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        emit Link->onGetGraphResult(&buffer);
        QCOMPARE(program->GetState(), S::DRMState_Completed);
        Status(DeviceState_Stopped);
    }

    // The unit answers the stop the run asked for.
    void FinishStop()
    {
        Status(DeviceState_Stopped);
        Unit->Pump();
        Status(DeviceState_Stopped);
    }

    bool SetUpDrm()
    {
        TResultWin_DRM::SchedulerTickMs = 0;
        TResultWin_DRM::CountdownTickMs = 0;
        if (!SetUpRig(QStringLiteral("DRM")))
            return false;
        Unit = std::make_unique<TSignalUnit>(Link.get());
        static_cast<TObjectParams&>(*TestObject()) = MakeTransformer();
        DrmSweep().CopyTo(Test);
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(Operator.IsOpen(), "needs an X server with the test extension");
        QApplication::setQuitOnLastWindowClosed(false);
        InstallResultsServices();
        InstallSetupServices();
        InstallWindowsServices();
    }

    void cleanup()
    {
        CloseNotices();
        if (Frame && Window && Program() && Program()->IsRunning()) {
            Program()->Running = false;
            Program()->CurrentStep = -1;
        }
        Unit.reset();
        TearDownRig();
        TResultWin_DRM::SchedulerTickMs = TTestsScheduler::DefaultTickIntervalMs;
        TResultWin_DRM::CountdownTickMs = 1000;
        TChangerPositions::Forget();
    }

    // The program starts on a database whose changers' record is damaged: the main menu comes
    // with the notice, and its buttons wait for it.
    void mainMenuUnderTheStartUpNotice()
    {
        TDbFixture sound;
        TDbFixture db;
        TTempDir program;
        QVERIFY(sound.IsValid() && db.IsValid() && program.IsValid());
        const auto configure = [&program](const TDbFixture& database) {
            program.WriteJson(QStringLiteral("config.json"),
                QJsonObject{{"DeviceVersion", 100}, {"EmulateHardware", 1}, {"IsRemoteDB", true},
                    {"DBPath", database.DatabaseDir()}, {"PCount", 8}});
        };
        const TAppConfigStruct config = AppConfig;
        TQuietCommands commands;
        TCommandRunner::SetInstance(&commands);
        const auto restore = qScopeGuard([&config] {
            CloseNotices();
            TCommandRunner::SetInstance(nullptr);
            AppConfig = config;
        });

        // The menu's frame as it comes on a sound record.
        QList<unsigned long> plain{0};
        configure(sound);
        {
            TMenu menu;
            menu.Open(program.Path());
            QVERIFY(QTest::qWaitForWindowActive(menu.FrameWin()));
            plain = Tree(menu.FrameWin());
        }
        configure(db);
        QVERIFY(PutFile(QDir(db.DatabaseDir()).filePath(TChangerPositions::FileName), "{"));
        TChangerPositions::Forget();

        TMenu menu;
        menu.Open(program.Path());
        TTemplateWin* frame = menu.FrameWin();
        QTRY_VERIFY_WITH_TIMEOUT(StandingNotice(TChangerPositions::UnreadableName), 20000);
        QPointer<QMessageBox> notice = StandingNotice(TChangerPositions::UnreadableName);
        QVERIFY(OnTop(TChangerPositions::UnreadableName));
        QCOMPARE(Tree(frame).size(), plain.size());

        {
            // A window a tap opened is closed as the test fails.
            TModalScript none({});
            for (const int id :
                {TemplateButton_Database, TemplateButton_Settings, TemplateButton_TestList, TemplateButton_Cancel}) {
                QVERIFY2(frame->Buttons[id]->isEnabled(), qPrintable(frame->Buttons[id]->objectName()));
                QVERIFY(TapBeside(frame->Buttons[id], notice));
                if (QTest::currentTestFailed())
                    return;
                QVERIFY2(frame->isVisible(), qPrintable(frame->Buttons[id]->objectName()));
                QVERIFY2(notice && notice->isVisible(), qPrintable(frame->Buttons[id]->objectName()));
            }
            none.Finish();
        }
        QCOMPARE(Tree(frame).size(), plain.size());
        QVERIFY(OnTop(TChangerPositions::UnreadableName));
        QVERIFY(Answer(TChangerPositions::UnreadableName));

        // Answered, the menu takes the same tap.
        TModalScript browser({ExpectModalOf<TDatabaseWin>([](TDatabaseWin* win) { win->reject(); })});
        QVERIFY(Tap(frame->Buttons[TemplateButton_Database]));
        QVERIFY(browser.Wait(20000));
        browser.Finish();
    }

    // A test's set-up page opened from the database reads a damaged changers' record: the page's
    // "+" and its green OK wait for the notice, and the test's settings stay as they were.
    void setupPageUnderTheDamagedRecordNotice()
    {
        using namespace ChangerPageKit;
        TChangerDb db;
        QVERIFY(db.Open(Plate(0, 2), TDevice::Test_TurnsRatio, 0));
        const QString settings = QDir(db.Test->Path).filePath(QStringLiteral("settings.json"));
        const QByteArray saved = FileBytes(settings);
        QVERIFY(!saved.isEmpty());
        const auto voltageOf
            = [](QWidget* frame) { return frame->findChild<QDoubleSpinBox*>(QStringLiteral("doubleSpinBox_Voltage")); };

        // The page's frame as it comes without a notice.
        QList<unsigned long> plain{0};
        {
            TModalScript script({ExpectModal(
                [&](QWidget* frame) {
                    QVERIFY(QTest::qWaitForWindowExposed(frame));
                    plain = Tree(frame);
                    static_cast<QDialog*>(frame)->reject();
                },
                QStringLiteral("set-up page"))});
            QVERIFY(!db.Test->Edit());
            script.Finish();
        }
        QVERIFY(PutFile(QDir(db.Env.DatabaseDir()).filePath(TChangerPositions::FileName), "{"));
        Forget();

        TModalScript script({ExpectModal(
            [&](QWidget* window) {
                auto* frame = qobject_cast<TTemplateWin*>(window);
                QVERIFY(frame);
                QDoubleSpinBox* voltage = voltageOf(frame);
                QVERIFY(voltage);
                QCOMPARE(voltage->value(), 120.0);
                QTRY_VERIFY_WITH_TIMEOUT(StandingNotice(UnreadableName), 20000);
                QPointer<QMessageBox> notice = StandingNotice(UnreadableName);
                QVERIFY(OnTop(UnreadableName));
                QCOMPARE(Tree(frame).size(), plain.size());

                QVERIFY(TapBeside(voltage, notice, PlusOf(voltage)));
                QCOMPARE(voltage->value(), 120.0);
                QVERIFY(TapBeside(frame->ui.toolButton_Ok, notice));
                QVERIFY(frame->isVisible());
                QVERIFY(notice && notice->isVisible());
                QCOMPARE(Tree(frame).size(), plain.size());
                QVERIFY(OnTop(UnreadableName));
                QVERIFY(Answer(UnreadableName));

                // Answered, the page takes the same tap.
                QVERIFY(Tap(voltage) && TapDrawn(Operator, voltage->mapToGlobal(PlusOf(voltage).center())));
                QTRY_COMPARE_WITH_TIMEOUT(voltage->value(), 121.0, 10000);
                frame->reject();
            },
            QStringLiteral("set-up page"))});
        const bool accepted = db.Test->Edit();
        script.Finish();
        QVERIFY(!accepted);
        QCOMPARE(FileBytes(settings), saved);
    }

    // The DRM window at the start position of its run, the card full: the changer's switching is
    // refused, and its notice stands. The position buttons and the tab bar wait for it, Stop
    // stops the run at one tap; with the run ended neither Start nor the close button does
    // anything, and the window stays open.
    void drmWindowUnderTheNotSavedNotice()
    {
        QVERIFY(SetUpDrm());
        OpenRun();
        RunTo(1);
        QVERIFY(QTest::qWaitForWindowExposed(Frame.get()));
        const QList<unsigned long> before = Tree(Frame.get());
        QPointer<QMessageBox> notice = NotSavedNoticeOnTop();
        QVERIFY(notice);
        QCOMPARE(Tree(Frame.get()), before);

        QTabBar* tabs = Window->tabWidget_Data->tabBar();
        const int shownTab = Window->tabWidget_Data->currentIndex();
        int otherTab = -1;
        for (int index = 0; index < tabs->count() && otherTab < 0; ++index)
            if (index != shownTab && tabs->isTabVisible(index))
                otherTab = index;
        QVERIFY(otherTab >= 0);
        {
            TModalScript none({});
            // The card is still full: a switching let through would be refused once more.
            const TFileSizeLimit full(0);
            QVERIFY(TapBeside(Window->toolButton_OLTCDown, notice));
            QVERIFY2(NoticesNamed(NotSavedNotice) == 1, "−1 switched and made another notice");
            QVERIFY(TapBeside(Window->toolButton_OLTCUp, notice));
            QVERIFY2(NoticesNamed(NotSavedNotice) == 1, "+1 switched and made another notice");
            QVERIFY(TapBeside(tabs, notice, tabs->tabRect(otherTab)));
            QCOMPARE(Window->tabWidget_Data->currentIndex(), shownTab);
            if (QTest::currentTestFailed())
                return;
            none.Finish();
        }
        QCOMPARE(NoticesNamed(NotSavedNotice), 1);
        QCOMPARE(Window->spinBox_OLTCTap->value(), 5);
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_LTCSwitchUp), size_t(0));
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_LTCSwitchDown), size_t(0));
        QCOMPARE(Window->tabWidget_Data->currentIndex(), shownTab);
        QVERIFY(!Program()->IsStopping());

        // One tap on Stop stops the run; the notice stays.
        QVERIFY(Uncovered(Frame->Buttons[TemplateButton_Stop], Frame->Buttons[TemplateButton_Stop]->rect(), notice)
            == Frame->Buttons[TemplateButton_Stop]->mapToGlobal(Frame->Buttons[TemplateButton_Stop]->rect().center()));
        QVERIFY(Tap(Frame->Buttons[TemplateButton_Stop]));
        QTRY_VERIFY_WITH_TIMEOUT(Program()->IsStopping(), 10000);
        FinishStop();
        QVERIFY(!Program()->IsRunning());
        QVERIFY(notice && notice->isVisible());
        QVERIFY(Enabled(TemplateButton_Start));
        QVERIFY(Enabled(TemplateButton_Cancel));

        {
            TModalScript none({});
            QVERIFY(TapBeside(Frame->Buttons[TemplateButton_Start], notice));
            QVERIFY(!Program()->IsRunning());
            QVERIFY(TapBeside(Frame->Buttons[TemplateButton_Cancel], notice));
            if (QTest::currentTestFailed())
                return;
            none.Finish();
        }
        QVERIFY2(Frame->isVisible(), "the window under the notice was closed");
        QVERIFY2(notice && notice->isVisible(), "the notice went with its window");
        QCOMPARE(Tree(Frame.get()), before);
        QVERIFY(OnTop(NotSavedNotice));
        QVERIFY(Answer(NotSavedNotice));

        // Answered, the window takes the same tap.
        QVERIFY(TapDrawn(Operator, tabs->mapToGlobal(tabs->tabRect(otherTab).center())));
        QTRY_COMPARE_WITH_TIMEOUT(Window->tabWidget_Data->currentIndex(), otherTab, 10000);
    }

    // A run's first switching is measured while a notice stands over the DRM window, opened as the
    // program opens it: its curves come with OpenGL, for which the window was made. The notice stays
    // where it stood and above the window, whose tree stays as it was.
    void drmFirstChartPageUnderANotice()
    {
        QVERIFY(SetUpDrm());
        QVERIFY2(TResultWin_DRM::OpenGLCurves(), "no OpenGL context on this X server");
        RunAsTheProgram([this](TTemplateWin* frame) {
            RunTo(1);
            QVERIFY(QTest::qWaitForWindowExposed(frame));
            const int children = Tree(frame).size();
            QPointer<QMessageBox> notice = NotSavedNoticeOnTop();
            QVERIFY(notice);
            const QRect stood = OnScreen(notice);
            QVERIFY(!stood.isEmpty());

            QTest::failOnWarning(QRegularExpression(QStringLiteral("Failed to make context current")));
            // The run goes on behind the notice, as the unit and the program drive it.
            FromStartToFirstSwitching();
            const WId frameBefore = frame->winId();
            MeasureFirstSwitching();
            // The program moves on; the measured switching's charts come, its curves with OpenGL.
            Program()->TimerTick();
            QVERIFY(Window->WaveSeries[0] && Window->WaveSeries[0]->useOpenGL());
            QVERIFY(QTest::qWaitForWindowExposed(frame));
            QCOMPARE(frame->winId(), frameBefore);

            QVERIFY2(notice && notice->isVisible(), "the notice went with the window made anew");
            QVERIFY(OnTop(NotSavedNotice));
            QCOMPARE(OnScreen(notice), stood);
            QCOMPARE(Tree(frame).size(), children);
            QVERIFY(Answer(NotSavedNotice));
            Window->StopMeasurement();
            FinishStop();
        });
    }

    // A fresh DRM window, opened as the program opens it, brings its first OpenGL curves with its
    // first chart page. The frame's window was made for them with the frame, so the page leaves it
    // as it is (the same X window before and after), and one tap on Stop at any moment around the
    // page stops the run once, with or without a notice standing. The tap is clicked at the server
    // and read by the program later.
    void stopTappedAroundTheFirstChartPageStopsOnce_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::addColumn<bool>("notice");
        const char* const moments[] = {"before the page", "as the curves are shown", "as the frame's window would go",
            "after the page, read later", "once the page is on the screen"};
        for (const char* moment : moments) {
            QTest::addRow("%s", moment) << QString::fromLatin1(moment) << false;
            QTest::addRow("%s, notice up", moment) << QString::fromLatin1(moment) << true;
        }
    }

    void stopTappedAroundTheFirstChartPageStopsOnce()
    {
        QFETCH(QString, moment);
        QFETCH(bool, notice);
        QVERIFY(SetUpDrm());
        QVERIFY2(TResultWin_DRM::OpenGLCurves(), "no OpenGL context on this X server");
        RunAsTheProgram([&](TTemplateWin* frame) {
            RunTo(1);
            // The tap below is made at a set moment, not when the window is drawn: it is drawn before.
            QVERIFY(WaitUntilDrawn(frame, 10000));
            QPointer<QMessageBox> standing = notice ? NotSavedNoticeOnTop() : nullptr;
            QVERIFY(standing || !notice);
            FromStartToFirstSwitching();
            MeasureFirstSwitching();

            QToolButton* stop = frame->Buttons[TemplateButton_Stop];
            QVERIFY(stop->isVisible() && stop->isEnabled());
            const QPoint at = stop->mapToGlobal(stop->rect().center());
            QVERIFY(!standing || Uncovered(stop, stop->rect(), standing) == at);
            QSignalSpy stops(stop, &QToolButton::clicked);
            QGuiApplication::sync();
            const WId frameBefore = frame->winId();
            int madeAnew = 0;
            TAtFirstEvent watchWindow(
                [frame](QObject* watched, QEvent* event) {
                    return watched == frame && event->type() == QEvent::WinIdChange;
                },
                [&madeAnew] { ++madeAnew; });

            // The program's requests so far have reached the server, and the server has given the
            // press out; the program reads it when it next runs its events.
            bool tapped = false;
            const auto tap = [&] {
                QGuiApplication::sync();
                tapped = Operator.Click(at) && Operator.Sync();
            };
            const auto curvesShown = [this](QObject* watched, QEvent* event) {
                return event->type() == QEvent::Show && qobject_cast<QOpenGLWidget*>(watched)
                    && Window->isAncestorOf(static_cast<QWidget*>(watched));
            };
            const auto windowGoes = [frame](QObject* watched, QEvent* event) {
                return watched == frame->windowHandle() && event->type() == QEvent::PlatformSurface
                    && static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType()
                    == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed;
            };
            std::unique_ptr<TAtFirstEvent> during;
            if (moment == QLatin1String("before the page"))
                tap();
            else if (moment == QLatin1String("as the curves are shown"))
                during = std::make_unique<TAtFirstEvent>(curvesShown, tap);
            else if (moment == QLatin1String("as the frame's window would go"))
                during = std::make_unique<TAtFirstEvent>(windowGoes, tap);
            // The program moves on; the measured switching's page comes, its curves with OpenGL.
            Program()->TimerTick();
            during.reset();
            QVERIFY(Window->WaveSeries[0] && Window->WaveSeries[0]->useOpenGL());
            if (moment == QLatin1String("once the page is on the screen")) {
                QVERIFY(QTest::qWaitForWindowExposed(frame));
                QCoreApplication::processEvents();
            }
            // Where the window did not go, the tap comes once the page is there.
            if (!tapped)
                tap();
            QVERIFY(tapped);

            QTRY_COMPARE_WITH_TIMEOUT(stops.count(), 1, 10000);
            QVERIFY(Program()->IsStopping());
            QCoreApplication::processEvents();
            QCOMPARE(stops.count(), 1);
            QCOMPARE(madeAnew, 0);
            QCOMPARE(frame->winId(), frameBefore);
            if (standing)
                QVERIFY(OnTop(NotSavedNotice));
            FinishStop();
        });
    }

    // The scheduler's control window at a run's start position, the card full: the switching is
    // refused and its notice stands. Stop ends the run at one tap, and the run closes its window;
    // the notice stays, above what is left, until its OK is tapped, also once the window is gone
    // with the run that owned it (its result window closed).
    void runClosingItsWindowLeavesTheNotice_data()
    {
        QTest::addColumn<bool>("runGoes");
        QTest::newRow("the window left") << false;
        QTest::newRow("the window gone with its run") << true;
    }

    void runClosingItsWindowLeavesTheNotice()
    {
        QFETCH(bool, runGoes);
        AppConfig.EmulateHardware = 0;
        Link = std::make_unique<THardwareInterface>(nullptr, std::make_unique<TGpioMemory>(), 0, Clock.Function());
        HardwareInterface = Link.get();
        TChangerDatabase db;
        const QString record = TChangerPositions::KeyFor(db.Transformer());
        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct settings = TurnsRatioSweep(3, 1);
        settings.LTCActive = 0;
        auto run = std::make_unique<TTestsScheduler>(nullptr, &object, 0);
        TTestsScheduler& scheduler = *run;
        BuildRecorded(scheduler, record, &settings);
        QVERIFY(scheduler.StartMeasurement());
        QPointer<QMessageBox> notice;
        ThroughTheStartPosition(scheduler, [&](TTestsSchedulerWin* page) {
            QWidget* frame = page->window();
            QVERIFY(QTest::qWaitForWindowExposed(frame));
            const QList<unsigned long> before = Tree(frame);
            auto* down = page->findChild<QToolButton*>(QStringLiteral("toolButton_OLTCDown"));
            auto* position = page->findChild<QSpinBox*>(QStringLiteral("spinBox_OLTCTap"));
            QVERIFY(down && position);
            const int at = position->value();
            {
                const TFileSizeLimit full(0);
                QVERIFY(full.IsSet());
                down->click();
            }
            notice = StandingNotice(NotSavedNotice);
            QVERIFY(notice);
            QVERIFY(OnTop(NotSavedNotice));
            QCOMPARE(Tree(frame), before);
            // The position buttons the notice leaves uncovered.
            int tapped = 0;
            for (const char* name : {"toolButton_OLTCDown", "toolButton_OLTCUp"}) {
                auto* button = page->findChild<QToolButton*>(QLatin1String(name));
                if (!button || Uncovered(button, button->rect(), notice).isNull())
                    continue;
                const TFileSizeLimit full(0);
                QVERIFY(TapBeside(button, notice));
                QVERIFY2(NoticesNamed(NotSavedNotice) == 1, name);
                ++tapped;
            }
            QVERIFY(tapped > 0);
            QCOMPARE(position->value(), at);
            QVERIFY(!Link->LTCSwitching());
            QToolButton* stop = scheduler.WindowFrame()->ui.toolButton_Stop;
            QVERIFY(Tap(stop));
            QTRY_VERIFY_WITH_TIMEOUT(frame->isHidden(), 10000);
        });
        const bool stopped = scheduler.IsStopping() || !scheduler.IsRunning();
        run->Running = false;
        if (QTest::currentTestFailed())
            return;
        QVERIFY(stopped);
        if (runGoes)
            run.reset();
        QVERIFY2(StandingNotice(NotSavedNotice), "the notice went with the window the run closed");
        QVERIFY(OnTop(NotSavedNotice));
        QVERIFY(Answer(NotSavedNotice));
    }
};

QTEST_MAIN(TestNoticeOnProgramWindows)
#include "tst_noticeonprogramwindows.moc"
