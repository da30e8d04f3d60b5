// The DRM result window in its frame: the operator's controls through a tap-changer program, the
// switching countdown, the charts and waveform of a step, and the writing back of moved marks.

#include "appconfigstruct.h"
#include "barreading.h"
#include "changerdatabase.h"
#include "changerpositions.h"
#include "chart.h"
#include "chartview.h"
#include "constants.h"
#include "databaseenv.h"
#include "databaselevel.h"
#include "devicetexts.h"
#include "drmgraphcontrol.h"
#include "drmrunrig.h"
#include "drmwindowfixture.h"
#include "emulatedstop.h"
#include "fakeunitserver.h"
#include "filesizelimit.h"
#include "gpiomemory.h"
#include "graphfile.h"
#include "graphfilewriter.h"
#include "hardwareinterface.h"
#include "manualclock.h"
#include "measurementfiles.h"
#include "measurementlevel.h"
#include "measurementresultsstruct.h"
#include "messagebox.h"
#include "modaldriver.h"
#include "objectlevel.h"
#include "positionentry.h"
#include "resultcharts.h"
#include "resultsservices.h"
#include "resultwin_drm.h"
#include "resultwinparts.h"
#include "resultwinrig.h"
#include "savemeasurementparamswin.h"
#include "schedulertestkit.h"
#include "setupservices.h"
#include "setupwin_drm.h"
#include "standingnotice.h"
#include "startpicturetap.h"
#include "statusstruct.h"
#include "switchingoutcome.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testsscheduler.h"
#include "windowpress.h"

#include <QBuffer>
#include <QCategoryAxis>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGuiApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QValueAxis>
#include <QXYSeries>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {
using S = TTestsScheduler;

constexpr int CountdownPeriodMs = 1000; // TResultWin_DRM::CountdownTickMs, which the tests set to 0

double SavedMark(const QString& path, int result, int index)
{
    const QJsonObject json = QJsonDocument::fromJson(FileBytes(path)).object();
    const QJsonObject add = json.value(QStringLiteral("RESULTS_%1").arg(result))
                                .toObject()
                                .value(QStringLiteral("RESULTSADD"))
                                .toObject();
    return add.value(QStringLiteral("DRMTimes")).toArray().at(index).toDouble();
}

// The countdown's texts from one count down to another, a second each.
QStringList Seconds(int from, int to)
{
    QStringList texts;
    for (int second = from; second >= to; --second)
        texts << QStringLiteral("%1 сек").arg(second);
    return texts;
}

// The labels a chart shows, as drawn.
QStringList ShownLabels(QChart* chart)
{
    QStringList labels;
    for (QGraphicsItem* item : chart->scene()->items())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
            labels << text->toPlainText();
    return labels;
}

} // namespace

class TestResultWinDrm : public QObject, public TDrmRunRig
{
    Q_OBJECT

    // Ticks of the window's count-down timer, a tick's period apart on the link's clock.
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            Clock.Advance(CountdownPeriodMs);
            Window->CountdownTick();
        }
    }

    // The running program at a measurement entry whose switching has just been made: the
    // countdown runs out, the unit stops, its result and waveform arrive.
    void MeasureEntry(int index, double value)
    {
        TTestsScheduler* program = Program();
        program->Running = true;
        program->Busy = true;
        program->CurrentStep = index;
        TTestStep* entry = program->GetStep(index);
        entry->Settings().M_ID = quint16(40 + index);
        Window->ShowStepControls(entry, S::DRMState_WaitStopedLTC);
        Ticks(TTapSwitching::CountdownSeconds(entry->LTCSwitch));
        QCOMPARE(program->GetState(), S::DRMState_WaitStopedMeas);
        Status(DeviceState_Stopped);
        QCOMPARE(program->GetState(), S::DRMState_WaitResult);
        TMeasurementResultsStruct results;
        results.M_ID = entry->Settings().M_ID;
        SetResults(results, value);
        emit Link->onGetMeasurementResultsStruct(&results);
        QCOMPARE(program->GetState(), S::DRMState_WaitGraph);
        QByteArray bytes = PhaseWaveform();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        emit Link->onGetGraphResult(&buffer);
        QCOMPARE(program->GetState(), S::DRMState_Completed);
        Status(DeviceState_Stopped);
        QCOMPARE(program->GetState(), S::StartStopState_None);
    }

    // Ends the run as the unit does: stop asked, stop answered.
    void StopRun()
    {
        Window->StopMeasurement();
        Status(DeviceState_Stopped);
        Unit->Pump();
        Status(DeviceState_Stopped);
        QVERIFY(!Program()->IsRunning());
    }

    TMeasurementLevel* WriteSaved(const QList<TSwitching>& switchings) { return WriteSavedDrm(Test, switchings); }

    void OpenSaved(TMeasurementLevel* node)
    {
        OpenFrame();
        Window->LoadMeasurement(node, nullptr);
    }

    QValueAxis* WaveAxis() const { return qobject_cast<QValueAxis*>(FirstHorizontalAxis(Window->WaveChart)); }

private slots:
    void initTestCase()
    {
        InstallResultsServices();
        InstallSetupServices();
    }

    void init()
    {
        TResultWin_DRM::SchedulerTickMs = 0;
        TResultWin_DRM::CountdownTickMs = 0;
        QVERIFY(SetUpRig(QStringLiteral("DRM")));
        Unit = std::make_unique<TSignalUnit>(Link.get());
        static_cast<TObjectParams&>(*TestObject()) = MakeTransformer();
        DrmSweep().CopyTo(Test);
    }

    void cleanup()
    {
        CloseNotices();
        Unit.reset();
        TearDownRig();
        TResultWin_DRM::SchedulerTickMs = TTestsScheduler::DefaultTickIntervalMs;
        TResultWin_DRM::CountdownTickMs = 1000;
    }

    void programFollowsTheTest()
    {
        OpenRun();
        QVERIFY(MeasurementBusy);
        QCOMPARE(Program()->GetStep(0)->Kind, int(TTestStep::StepKind_StartConfirm));
        QCOMPARE(Program()->GetStep(1)->Kind, int(TTestStep::StepKind_TapSwitchStart));
        QCOMPARE(Program()->GetStep(2)->Kind, int(TTestStep::StepKind_Preliminary));
        QCOMPARE(Program()->GetMeasurementStepCount(), 4);
        QVERIFY(Window->tableWidget_LTC->isEnabled());
        // The changer's winding has 19 positions, not the form's 21.
        QCOMPARE(Window->spinBox_OLTCTap->maximum(), 19);
        // Every row of the step grid names an entry of the program; a row that is not there, none.
        const int rows = Window->tableWidget_LTC->rowCount();
        QVERIFY(rows > 0);
        for (int row = 0; row < rows; ++row)
            QVERIFY(Program()->GetStep(Window->CurrentStepIndex(row)));
        QCOMPARE(Window->CurrentStepIndex(-1), -1);
        QCOMPARE(Window->CurrentStepIndex(rows), -1);
        Frame.reset();
        QVERIFY(!MeasurementBusy);
    }

    // The unit may answer only after the window has opened: its first status offers the starts,
    // and no status offers them during a run.
    void firstStatusOffersTheStarts()
    {
        OpenFrame();
        Window->SetTest(Test);
        const auto offered = [this] {
            QStringList ids;
            for (int id : {TemplateButton_Start, TemplateButton_StartDown, TemplateButton_StartSingle})
                if (Frame->Buttons[id]->isEnabled())
                    ids << QString::number(id);
            return ids.join(QLatin1Char(' '));
        };
        QCOMPARE(offered(), QString());
        Link->StatusReceived = true;
        Status(DeviceState_Stopped);
        QCOMPARE(offered(), QStringLiteral("11 23 22"));
        Window->StartMeasurement();
        QVERIFY(Program()->IsRunning());
        Status(DeviceState_Stopped);
        QCOMPARE(offered(), QString());
        StopRun();
        QCOMPARE(offered(), QStringLiteral("11 23 22"));
    }

    // No start is offered while the link holds a stop of an earlier run, pending or overdue,
    // whether the window stayed open or was opened anew, nor after the no-answer limit ended the
    // window's own run; the starts come when the link announces the stop's end.
    void startsWaitForTheStopsEnd_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("earlier run's stop pending, window open") << "pending";
        QTest::newRow("earlier run's stop overdue, window opened anew") << "overdue";
        QTest::newRow("own run ended at the no-answer limit") << "no answer";
    }

    void startsWaitForTheStopsEnd()
    {
        QFETCH(QString, how);
        const auto offered = [this] {
            QStringList ids;
            for (int id : {TemplateButton_Start, TemplateButton_StartDown, TemplateButton_StartSingle})
                if (Frame->Buttons[id]->isEnabled())
                    ids << QString::number(id);
            return ids.join(QLatin1Char(' '));
        };
        const auto tickLink = [this] {
            Link->DispatchDivider = THardwareInterface::TicksPerDispatch; // no request goes out
            Link->Tick();
        };
        if (how == QLatin1String("overdue")) {
            Link->StatusReceived = true;
            Link->HardwareState = THardwareInterface::HardwareState_Started;
            Link->RequestStop();
            Clock.Advance(THardwareInterface::AnswerTimeoutMs + 1);
            tickLink();
            QVERIFY(Link->StopState().LetsOperatorGo());
            OpenRun();
        } else {
            OpenRun();
            Status(DeviceState_Stopped);
            QCOMPARE(offered(), QStringLiteral("11 23 22"));
            if (how == QLatin1String("pending")) {
                Link->HardwareState = THardwareInterface::HardwareState_Started;
                Link->RequestStop();
            } else {
                Window->StartMeasurement();
                QVERIFY(Program()->IsRunning());
                Link->NoAnswerSince = Clock.Now() - THardwareInterface::AnswerTimeoutMs - 1;
                Program()->TimerTick();
                QVERIFY(!Program()->IsRunning());
            }
        }
        QVERIFY(Link->StopState().Holds());
        QCOMPARE(offered(), QString());
        Status(DeviceState_Measuring);
        tickLink();
        QCOMPARE(offered(), QString());

        Link->ResetAnswerTimeout();
        AnswerStopAsTheEmulatedUnit(Link.get());
        QVERIFY(!Link->StopState().Holds());
        QCOMPARE(offered(), QStringLiteral("11 23 22"));
    }

    // A run through its entries as the operator sees it: the start button, the start position,
    // the preliminary step, then a switching that waits for the operator, counts down, and shows
    // the download of its waveform.
    void runLeadsTheOperator()
    {
        OpenRun();
        const auto shown = [](QWidget* widget) { return !widget->isHidden(); };
        TTestsScheduler* program = Program();
        Window->StartMeasurement();
        QVERIFY(program->IsRunning());
        QVERIFY(!Frame->Buttons[TemplateButton_Cancel]->isEnabled());
        program->TimerTick();
        QCOMPARE(Window->stackedWidget_Control->currentIndex(), 1);
        QVERIFY(shown(Window->widget_Button));
        Window->toolButton_StartStop->click();
        QVERIFY(!program->Busy);

        program->TimerTick();
        QCOMPARE(program->CurrentStep, 1);
        QCOMPARE(Window->stackedWidget_Control->currentIndex(), 2);
        QVERIFY(shown(Window->frame_OLTCPos));
        QCOMPARE(Window->spinBox_OLTCTap->value(), 5);
        QVERIFY(Window->toolButton_Continue->isEnabled());
        Window->toolButton_Continue->click();

        program->TimerTick();
        QCOMPARE(program->CurrentStep, 2);
        Status(DeviceState_Stopped);
        Status(DeviceState_Stopped);
        Unit->Pump();
        QCOMPARE(Unit->Starts.size(), 1);
        Status(DeviceState_Standby);
        QVERIFY(!program->Busy);

        program->TimerTick();
        QCOMPARE(program->CurrentStep, 3);
        Status(DeviceState_Standby);
        QCOMPARE(program->GetState(), S::DRMState_WaitUser);
        QCOMPARE(Window->label_Title2->text(),
            QStringLiteral("Измерение на\nпереключении РПН\nиз положения 5\nв положение 6"));
        QVERIFY(shown(Window->toolButton_Continue));
        Window->toolButton_Continue->click();
        Status(DeviceState_Standby);
        Unit->Pump();
        QCOMPARE(Unit->Starts.size(), 2);
        Status(DeviceState_Measuring);
        QCOMPARE(program->GetState(), S::DRMState_WaitStopedLTC);
        QVERIFY(shown(Window->progressBar_Pause));
        QCOMPARE(Window->progressBar_Pause->value(), 7);
        Ticks(7);
        QCOMPARE(program->GetState(), S::DRMState_WaitStopedMeas);
        Status(DeviceState_Standby);
        TMeasurementResultsStruct results;
        results.M_ID = program->GetStep(3)->Settings().M_ID;
        SetResults(results, 10);
        emit Link->onGetMeasurementResultsStruct(&results);
        QVERIFY(program->IsGraphDownloading());
        QVERIFY(Window->tableWidget_Results->rowCount() > 0);
        emit Link->downloadProgress(300, 1000);
        QVERIFY(shown(Window->progressBar_Download));
        QCOMPARE(Window->progressBar_Download->value(), 30);
        QByteArray bytes = PhaseWaveform();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        emit Link->onGetGraphResult(&buffer);
        emit Link->downloadProgress(1000, 1000);
        QVERIFY(!shown(Window->progressBar_Download));
        Status(DeviceState_Standby);
        QVERIFY(!program->Busy);

        StopRun();
        // Stopped: the marks of the measured switching are offered, the save too.
        QCOMPARE(Window->stackedWidget_Control->currentIndex(), 3);
        QVERIFY(Frame->Buttons[TemplateButton_Ok]->isEnabled());
        QVERIFY(Frame->Buttons[TemplateButton_Cancel]->isEnabled());
    }

    // Within a step underway (the sources switching on, a switching being captured) the unit,
    // idle or waiting with its sources on, is shown measuring, as in the other stepped windows;
    // after the run it is stopped again.
    void statusLineSaysMeasuringWithinAStep()
    {
        OpenRun();
        TTestsScheduler* program = Program();
        const QString measuring = DeviceStateName(DeviceState_Measuring);
        Window->StartMeasurement();
        program->TimerTick();
        Window->toolButton_StartStop->click();
        program->TimerTick();
        Window->toolButton_Continue->click();
        program->TimerTick();
        QCOMPARE(program->CurrentStep, 2);
        Status(DeviceState_Stopped);
        QCOMPARE(Window->label_Status->text(), measuring);
        Unit->Pump();
        Status(DeviceState_Standby);
        QCOMPARE(Window->label_Status->text(), measuring);

        program->TimerTick();
        QCOMPARE(program->CurrentStep, 3);
        Status(DeviceState_Standby);
        Window->toolButton_Continue->click();
        Status(DeviceState_Standby);
        Unit->Pump();
        Status(DeviceState_Measuring);
        QCOMPARE(program->GetState(), S::DRMState_WaitStopedLTC);
        Status(DeviceState_Standby);
        QCOMPARE(Window->label_Status->text(), measuring);

        StopRun();
        Status(DeviceState_Stopped);
        QCOMPARE(Window->label_Status->text(), DeviceStateName(DeviceState_Stopped));
    }

    // The emulated unit's on-screen start covers the whole start picture.
    void onScreenStartCoversThePicture_data() { AddStartPictureTaps(); }

    void onScreenStartCoversThePicture()
    {
        QFETCH(QPointF, where);
        OpenRun();
        Frame->show();
        TTestsScheduler* program = Program();
        Window->StartMeasurement();
        program->TimerTick();
        QCoreApplication::processEvents(); // the shown start area is laid out
        QVERIFY(program->Busy);
        QCOMPARE(TapStartPicture(Window->widget_Button, where), QStringLiteral("toolButton_StartStop"));
        QVERIFY(!program->Busy);
    }

    void stepControlsByKindAndState_data()
    {
        QTest::addColumn<int>("index"); // program entry, -1 none
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("shown"); // of: button, frame, continue, pause, title
        QTest::addColumn<bool>("continueEnabled");
        QTest::addColumn<QString>("title");
        QTest::newRow("none") << -1 << int(S::StartStopState_None) << 0 << "" << false << "";
        QTest::newRow("start confirmation") << 0 << int(S::StartStopState_None) << 1 << "button title" << false << "";
        QTest::newRow("tap-changer start at its position")
            << 1 << int(S::StartStopState_None) << 2 << "frame continue title" << true << "";
        QTest::newRow("switching waits for the operator")
            << 3 << int(S::DRMState_WaitUser) << 2 << "continue title" << true
            << "Измерение на\nпереключении РПН\nиз положения 5\nв положение 6";
        QTest::newRow("switching counts down")
            << 3 << int(S::DRMState_WaitStopedLTC) << 2 << "pause title" << false << "";
        QTest::newRow("waveform download") << 3 << int(S::DRMState_WaitGraph) << 2 << "title" << false << "";
    }

    void stepControlsByKindAndState()
    {
        QFETCH(int, index);
        QFETCH(int, state);
        QFETCH(int, page);
        QFETCH(QString, shown);
        QFETCH(bool, continueEnabled);
        QFETCH(QString, title);
        OpenRun();
        Window->stackedWidget_Control->setCurrentIndex(0);
        Program()->Running = true;
        Program()->CurrentStep = index;
        Window->ShowStepControls(Program()->GetStep(index), S::TStateMachineStep(state));
        QCOMPARE(Window->stackedWidget_Control->currentIndex(), page);
        QStringList visible;
        const QList<QPair<QString, QWidget*>> widgets = {{"button", Window->widget_Button},
            {"frame", Window->frame_OLTCPos}, {"continue", Window->toolButton_Continue},
            {"pause", Window->progressBar_Pause}, {"title", Window->label_Title2}};
        for (const auto& [name, widget] : widgets)
            if (!widget->isHidden())
                visible << name;
        QCOMPARE(visible.join(QLatin1Char(' ')), shown);
        if (!Window->toolButton_Continue->isHidden())
            QCOMPARE(Window->toolButton_Continue->isEnabled(), continueEnabled);
        if (!title.isEmpty())
            QCOMPARE(Window->label_Title2->text(), title);
        Program()->Running = false;
        Program()->CurrentStep = -1;
    }

    // The countdown lasts the switching time in whole seconds, at least one tick, and then ends
    // the switching: the program goes on to wait for the unit's stop.
    void countdownEndsTheSwitching_data()
    {
        QTest::addColumn<int>("switchMs");
        QTest::addColumn<int>("seconds");
        QTest::newRow("7000 ms") << 7000 << 7;
        QTest::newRow("7999 ms") << 7999 << 8; // the whole switching time passes
        QTest::newRow("500 ms") << 500 << 1;
    }

    void countdownEndsTheSwitching()
    {
        QFETCH(int, switchMs);
        QFETCH(int, seconds);
        OpenRun();
        Program()->Running = true;
        Program()->CurrentStep = 3;
        TTestStep* entry = Program()->GetStep(3);
        entry->LTCSwitch = switchMs;
        QSignalSpy steps(Program(), &TTestsScheduler::onStateMachineStepChanged);
        Window->ShowStepControls(entry, S::DRMState_WaitStopedLTC);
        QCOMPARE(Window->progressBar_Pause->maximum(), seconds);
        QCOMPARE(Window->progressBar_Pause->value(), seconds);
        Ticks(seconds - 1);
        QCOMPARE(Window->progressBar_Pause->value(), 1);
        QVERIFY(steps.isEmpty());
        Ticks(1);
        QCOMPARE(steps.size(), 1);
        QCOMPARE(Program()->GetState(), S::DRMState_WaitStopedMeas);
        QVERIFY(Window->progressBar_Pause->isHidden());
        Ticks(3);
        QCOMPARE(steps.size(), 1);
        Program()->Running = false;
        Program()->CurrentStep = -1;
    }

    // The countdown bar says the seconds left, and paints them, from the full switching time to
    // its end. From the press until the unit has answered the switching the bar says that it waits;
    // the switching time runs from the command's writing, a second a tick here.
    void countdownBarIsReadableToItsEnd_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::addColumn<int>("switchMs");
        QTest::addColumn<int>("writtenAfterTicks"); // the link writes the position command
        QTest::addColumn<int>("takenAfterTicks");   // the unit takes it; -1 none
        QTest::addColumn<QStringList>("read");
        const QString waiting = QStringLiteral("Ожидание прибора");
        QTest::newRow("switching of 15 s being measured")
            << false << 15000 << -1 << -1 << Seconds(15, 1) + QStringList{"(hidden)"};
        QTest::newRow("position button, the unit answering late")
            << true << 3000 << 0 << 3 << QStringList(4, waiting) + QStringList{"(hidden)"};
        QTest::newRow("position button, the unit answering at once")
            << true << 3000 << 0 << 0 << QStringList{waiting} + Seconds(2, 1) + QStringList{"(hidden)"};
        QTest::newRow("position button, the unit away for two ticks")
            << true << 3000 << 2 << 2 << QStringList(3, waiting) + Seconds(2, 1) + QStringList{"(hidden)"};
    }

    void countdownBarIsReadableToItsEnd()
    {
        QFETCH(bool, byButton);
        QFETCH(int, switchMs);
        QFETCH(int, writtenAfterTicks);
        QFETCH(int, takenAfterTicks);
        QFETCH(QStringList, read);
        OpenRun();
        Frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(Frame.get()));
        Program()->Running = true;
        Program()->Busy = true;
        const int index = byButton ? 1 : 3;
        Program()->CurrentStep = index;
        TTestStep* entry = Program()->GetStep(index);
        entry->LTCSwitch = switchMs;
        if (byButton) {
            Program()->PutOLTCPosition(4);
            Window->ShowStepControls(entry, S::StartStopState_None);
            Window->toolButton_OLTCUp->click();
        } else {
            Window->ShowStepControls(entry, S::DRMState_WaitStopedLTC);
        }
        QStringList seen{BarAsRead(Window->progressBar_Pause)};
        for (int tick = 0; tick < 30 && !Window->progressBar_Pause->isHidden(); ++tick) {
            if (tick == writtenAfterTicks)
                WriteSwitching(*Link, Clock.Now());
            if (tick == takenAfterTicks)
                TakeSwitching(*Link);
            Ticks(1);
            seen << BarAsRead(Window->progressBar_Pause);
        }
        QCOMPARE(seen, read);
        Program()->Running = false;
        Program()->CurrentStep = -1;
    }

    // A switching time ends on the link's clock, whenever the window's ticks come: one by the
    // position buttons once the unit has answered and its time has passed since the command's
    // writing (the controls come back), a measured step's once its time has passed since the page
    // entered its wait (the program goes on). A tick just after the start ends neither, nor one a
    // millisecond short, nor does showing the page afresh meanwhile start the time again.
    void switchingTimeEndsOnTheClock_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::addColumn<int>("switchMs");
        QTest::addColumn<int>("answeredAtMs"); // from the writing, as every time below; -1 none
        QTest::addColumn<QList<int>>("ticksAtMs");
        QTest::addColumn<int>("overAtMs");
        QTest::addColumn<int>("reshownAtMs"); // -1 never
        QList<int> everySecond;
        for (int ms = 1000; ms < 15000; ms += 1000)
            everySecond << ms;
        const QList<int> to15s = everySecond + QList<int>{14900, 15000};
        QTest::newRow("position button, 800 ms") << true << 800 << 1 << QList<int>{1, 400, 799, 800} << 800 << -1;
        QTest::newRow("position button, 15 s, shown afresh") << true << 15000 << 200 << to15s << 15000 << 5500;
        QTest::newRow("position button, answered after its time")
            << true << 400 << 2500 << QList<int>{1000, 2000, 2500} << 2500 << -1;
        QTest::newRow("measured step, 800 ms") << false << 800 << -1 << QList<int>{1, 400, 799, 800} << 800 << -1;
        QTest::newRow("measured step, 15 s, shown afresh") << false << 15000 << -1 << to15s << 15000 << 5500;
        QTest::newRow("measured step, 7999 ms") << false << 7999 << -1 << QList<int>{1000, 7998, 7999} << 7999 << -1;
    }

    void switchingTimeEndsOnTheClock()
    {
        QFETCH(bool, byButton);
        QFETCH(int, switchMs);
        QFETCH(int, answeredAtMs);
        QFETCH(QList<int>, ticksAtMs);
        QFETCH(int, overAtMs);
        QFETCH(int, reshownAtMs);
        OpenRun();
        TTestsScheduler* program = Program();
        program->Running = true;
        program->Busy = true;
        program->CurrentStep = byButton ? 1 : 3;
        TTestStep* entry = program->GetStep(program->CurrentStep);
        entry->LTCSwitch = switchMs;
        program->PutOLTCPosition(4); // the start position's is 5
        const auto show
            = [&] { Window->ShowStepControls(entry, byButton ? S::StartStopState_None : S::DRMState_WaitStopedLTC); };
        show();
        if (byButton) {
            Window->toolButton_OLTCUp->click();
            QCOMPARE(Window->progressBar_Pause->text(), QStringLiteral("Ожидание прибора"));
            QVERIFY(WriteSwitching(*Link, Clock.Now()));
        }
        const qint64 from = Clock.Now();
        const auto at = [&](int ms) { Clock.Advance(from + ms - Clock.Now()); };
        const auto over = [&] {
            if (byButton)
                return Window->frame_OLTCPos->isEnabled() && Window->toolButton_Continue->isEnabled();
            return program->GetState() == S::DRMState_WaitStopedMeas;
        };
        for (int tickMs : ticksAtMs) {
            if (answeredAtMs >= 0 && answeredAtMs <= tickMs && Link->LTCSwitching()) {
                at(answeredAtMs);
                QVERIFY(TakeSwitching(*Link));
            }
            if (reshownAtMs >= 0 && reshownAtMs <= tickMs && Clock.Now() < from + reshownAtMs) {
                at(reshownAtMs);
                show();
            }
            QVERIFY(!over());
            at(tickMs);
            Window->CountdownTick();
            QVERIFY2(over() == (tickMs >= overAtMs), qPrintable(QStringLiteral("tick at %1 ms").arg(tickMs)));
            if (tickMs >= overAtMs)
                break;
        }
        QVERIFY(Window->progressBar_Pause->isHidden());
        QCOMPARE(program->OLTCPosition(), byButton ? 5 : 4);
        program->Running = false;
        program->CurrentStep = -1;
    }

    // Without a link there is no clock to time a switching on, and no unit to wait for: a measured
    // step's count-down ends at its first tick, and the position buttons send nothing.
    void countdownWithoutALinkEndsAtItsTick()
    {
        OpenRun();
        TTestsScheduler* program = Program();
        program->Running = true;
        program->Busy = true;
        HardwareInterface = nullptr;
        program->CurrentStep = 1;
        Window->ShowStepControls(program->GetStep(1), S::StartStopState_None);
        Window->OLTCPressed(TOLTCParamStruct::LTCDirection_Up);
        QVERIFY(Window->progressBar_Pause->isHidden());
        program->CurrentStep = 3;
        Window->ShowStepControls(program->GetStep(3), S::DRMState_WaitStopedLTC);
        Window->CountdownTick();
        HardwareInterface = Link.get();
        QCOMPARE(program->GetState(), S::DRMState_WaitStopedMeas);
        QVERIFY(Window->progressBar_Pause->isHidden());
        program->Running = false;
        program->CurrentStep = -1;
    }

    // A stop during the countdown is not undone by the countdown's end.
    void stopDuringTheCountdownStays()
    {
        OpenRun();
        Program()->Running = true;
        Program()->CurrentStep = 3;
        Window->ShowStepControls(Program()->GetStep(3), S::DRMState_WaitStopedLTC);
        Ticks(2);
        Window->StopMeasurement();
        QCOMPARE(Program()->GetState(), S::StopState_WaitStoped);
        Ticks(10);
        QCOMPARE(Program()->GetState(), S::StopState_WaitStoped);
        Program()->Running = false;
    }

    // The position buttons switch the changer one position, through the unit, within the range
    // of the changer's winding. The position moves once the unit has taken the command: not before,
    // not for a command the unit refused (which stops the run), and not without a current entry to
    // switch for.
    void positionButtons_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("commands");
        QTest::newRow("up") << 1 << 5 << true << true << 6 << int(THardwareInterface::Request_LTCSwitchUp);
        QTest::newRow("down") << 1 << 5 << false << true << 4 << int(THardwareInterface::Request_LTCSwitchDown);
        QTest::newRow("refused by the unit")
            << 1 << 5 << true << false << 5 << int(THardwareInterface::Request_LTCSwitchUp);
        QTest::newRow("up at the top") << 1 << 19 << true << true << 19 << -1;
        QTest::newRow("down at the bottom") << 1 << 1 << false << true << 1 << -1;
        QTest::newRow("no current entry") << -1 << 5 << true << true << 5 << -1;
    }

    void positionButtons()
    {
        QFETCH(int, current);
        QFETCH(int, from);
        QFETCH(bool, up);
        QFETCH(bool, taken);
        QFETCH(int, to);
        QFETCH(int, commands);
        OpenRun();
        Program()->Running = true;
        Program()->PutOLTCPosition(from);
        Window->ShowStepControls(Program()->GetStep(1), S::StartStopState_None);
        Program()->CurrentStep = current;
        QCOMPARE(Window->spinBox_OLTCTap->value(), from);
        (up ? Window->toolButton_OLTCUp : Window->toolButton_OLTCDown)->click();
        QCOMPARE(Window->spinBox_OLTCTap->value(), from);
        QCOMPARE(Program()->OLTCPosition(), from);
        QCOMPARE(int(Link->Queue.size()), commands < 0 ? 0 : 1);
        if (taken) {
            Unit->Pump();
        } else {
            AnnounceSwitchingEnd(*Link, TLTCSwitching::State_Refused);
        }
        QCOMPARE(Window->spinBox_OLTCTap->value(), to);
        QCOMPARE(Program()->OLTCPosition(), to);
        QCOMPARE(Unit->LtcCommands, commands >= 0 && taken ? 1 : 0);
        if (commands >= 0 && taken)
            QCOMPARE(Unit->Answered, QList<int>{commands});
        // A refusal stops the run: nothing counts down, and the controls rest with its stop.
        QCOMPARE(!Window->progressBar_Pause->isHidden(), commands >= 0 && taken);
        QCOMPARE(Window->frame_OLTCPos->isEnabled(), commands < 0);
        QCOMPARE(Program()->IsStopping(), commands >= 0 && !taken);
        Program()->Running = false;
        Program()->CurrentStep = -1;
    }

    // While the run's stop is pending the position buttons are off, and a press counts nothing
    // and sends nothing: the link would refuse the command behind the stop while the changer stays.
    void positionButtonsRestWhileAStopIsPending_data()
    {
        QTest::addColumn<bool>("panelButton");
        QTest::newRow("the panel's button") << true;
        QTest::newRow("a stop held by the link, then a record") << false;
    }

    void positionButtonsRestWhileAStopIsPending()
    {
        QFETCH(bool, panelButton);
        OpenRun();
        Program()->Running = true;
        Program()->Busy = true;
        Program()->CurrentStep = 1;
        Program()->PutOLTCPosition(4);
        Window->ShowStepControls(Program()->GetStep(1), S::StartStopState_None);
        QVERIFY(Window->frame_OLTCPos->isEnabled());
        if (panelButton) {
            Link->HardwareState = THardwareInterface::HardwareState_Started;
            Link->HandleStartButton();
        } else {
            Link->RequestStop();
            Status(DeviceState_Measuring);
        }
        QVERIFY(Link->StopState().Holds());
        QVERIFY(!Window->frame_OLTCPos->isEnabled());
        QVERIFY(!Window->toolButton_Continue->isEnabled());
        Window->OLTCPressed(TOLTCParamStruct::LTCDirection_Up);
        QCOMPARE(Window->spinBox_OLTCTap->value(), 4);
        QCOMPARE(Program()->OLTCPosition(), 4);
        QCOMPARE(int(Link->Queue.count(THardwareInterface::Request_LTCSwitchUp)), 0);
        QVERIFY(Window->progressBar_Pause->isHidden());
        Program()->Running = false;
        Program()->CurrentStep = -1;
    }

    // A run started while an earlier run's stop is still pending in the link (the unit away): the
    // position controls rest and a press sends nothing and is no changer fault; once that stop
    // settles the page comes back as the run stands, and the run goes on with its own status line.
    void runStartedBehindAPendingStopGetsItsControlsBack()
    {
        OpenRun();
        TTestsScheduler* program = Program();
        QSignalSpy faults(program, &TTestsScheduler::onRunFault);
        Link->HardwareState = THardwareInterface::HardwareState_Started;
        Link->RequestStop();
        Window->StartMeasurement();
        program->TimerTick();
        Window->toolButton_StartStop->click();
        program->TimerTick();
        QCOMPARE(program->CurrentStep, 1);
        QVERIFY(Link->StopState().Holds());
        QVERIFY(!Window->frame_OLTCPos->isEnabled());
        QVERIFY(!Window->toolButton_Continue->isEnabled());
        Window->toolButton_OLTCUp->click();
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_LTCSwitchUp), size_t(0));
        QVERIFY(Window->progressBar_Pause->isHidden());
        QCOMPARE(faults.count(), 0);

        AnswerStopAsTheEmulatedUnit(Link.get());
        QVERIFY(!Link->StopState().Holds());
        QVERIFY(program->IsRunning());
        QVERIFY(Window->frame_OLTCPos->isEnabled());
        QVERIFY(Window->toolButton_Continue->isEnabled());
        Window->toolButton_Continue->click();
        program->TimerTick();
        QCOMPARE(program->CurrentStep, 2);
        Status(DeviceState_Stopped);
        QCOMPARE(Window->label_Status->text(), DeviceStateName(DeviceState_Measuring));
        QCOMPARE(faults.count(), 0);
        StopRun();
    }

    // Once the run has ended, by Stop or at the unit's no-answer limit, it takes no command: Stop
    // again reaches neither the unit nor the program, no page of the run comes back when the unit
    // reports, neither the position buttons nor Continue send anything, and the position box moves
    // no count.
    void endedRunTakesNoCommand_data()
    {
        QTest::addColumn<int>("entry"); // where the run ends
        QTest::addColumn<bool>("atTheLimit");
        QTest::newRow("at the start position, ended by Stop") << 1 << false;
        QTest::newRow("at the start position, ended at the no-answer limit") << 1 << true;
        QTest::newRow("at a switching waiting for the operator, ended at the no-answer limit") << 3 << true;
    }

    void endedRunTakesNoCommand()
    {
        QFETCH(int, entry);
        QFETCH(bool, atTheLimit);
        OpenRun();
        TTestsScheduler* program = Program();
        RunTo(entry);
        QVERIFY(!Window->toolButton_Continue->isHidden());
        if (atTheLimit) {
            Link->NoAnswerSince = Clock.Now() - THardwareInterface::AnswerTimeoutMs - 1;
            program->TimerTick();
            QVERIFY(!program->IsRunning());
            // The unit is back: the stop the link kept reaches it.
            Link->ResetAnswerTimeout();
            Unit->Pump();
        } else {
            StopRun();
        }
        QVERIFY(!Link->StopState().Holds());
        QVERIFY(Window->frame_OLTCPos->isHidden());
        QVERIFY(Window->toolButton_Continue->isHidden());
        Link->Queue.clear();
        QSignalSpy states(program, &TTestsScheduler::onStateMachineStepChanged);

        Frame->Buttons[TemplateButton_Stop]->click();
        Window->StopMeasurementAndNext();
        QVERIFY(Link->Queue.empty());
        QVERIFY(!Link->StopState().Holds());
        QCOMPARE(states.count(), 0);
        Status(DeviceState_Stopped);
        QVERIFY(Window->frame_OLTCPos->isHidden());
        QVERIFY(Window->toolButton_Continue->isHidden());
        Window->OLTCPressed(TOLTCParamStruct::LTCDirection_Up);
        Window->OLTCPressed(TOLTCParamStruct::LTCDirection_Down);
        Window->ContinueClicked();
        const int count = program->OLTCPosition();
        Window->spinBox_OLTCTap->setValue(count + 1);
        QCOMPARE(program->OLTCPosition(), count);
        Status(DeviceState_Stopped);
        program->TimerTick();
        Status(DeviceState_Stopped);
        QVERIFY(!program->IsRunning());
        for (int kind : {THardwareInterface::Request_Stop, THardwareInterface::Request_Start,
                 THardwareInterface::Request_LTCSwitchUp, THardwareInterface::Request_LTCSwitchDown})
            QCOMPARE(Link->Queue.count(kind), size_t(0));
        QVERIFY(!Link->StopState().Holds());
        QVERIFY(Window->frame_OLTCPos->isHidden());
        QVERIFY(Window->toolButton_Continue->isHidden());
        QVERIFY(Window->progressBar_Pause->isHidden());
    }

    // A run ended at its overdue stop (the unit answers, but does not confirm it) stays ended when
    // the unit confirms the stop later: the start-position page it ended at does not come back,
    // and it takes no command.
    void runEndedAtAnOverdueStopStaysEnded()
    {
        OpenRun();
        TTestsScheduler* program = Program();
        RunTo(1);
        Link->HardwareState = THardwareInterface::HardwareState_Started;
        Link->HandleStartButton(); // the panel's button: the page stays, held, while the stop is pending
        QVERIFY(program->IsStopping());
        QVERIFY(!Window->frame_OLTCPos->isHidden());
        Clock.Advance(THardwareInterface::AnswerTimeoutMs + 1);
        Link->DispatchDivider = THardwareInterface::TicksPerDispatch; // no request goes out
        Link->Tick();
        QVERIFY(Link->StopState().LetsOperatorGo());
        QVERIFY(!program->IsRunning());
        QVERIFY(Window->frame_OLTCPos->isHidden());

        Link->Queue.clear();
        AnswerStopAsTheEmulatedUnit(Link.get());
        QVERIFY(!Link->StopState().Holds());
        Status(DeviceState_Stopped);
        QVERIFY(!program->IsRunning());
        QVERIFY(Window->frame_OLTCPos->isHidden());
        QVERIFY(Window->toolButton_Continue->isHidden());
        Window->OLTCPressed(TOLTCParamStruct::LTCDirection_Up);
        Window->ContinueClicked();
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_LTCSwitchUp), size_t(0));
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_Stop), size_t(0));
    }

    // The position the operator corrects in the box is the program's count: a switching moves on
    // from it, the page shows it again after the switching, and the next measured switching is
    // labelled from it.
    void correctedPositionIsTheProgramsCount()
    {
        OpenRun();
        TTestsScheduler* program = Program();
        program->PutOLTCPosition(7); // an earlier run's count
        RunTo(1);
        QCOMPARE(Window->spinBox_OLTCTap->value(), 7);
        Window->spinBox_OLTCTap->setValue(4); // where the changer really is
        QCOMPARE(program->OLTCPosition(), 4);
        Window->toolButton_OLTCUp->click();
        Unit->Pump();
        QCOMPARE(Window->spinBox_OLTCTap->value(), 5);
        QCOMPARE(program->OLTCPosition(), 5);
        Ticks(TTapSwitching::CountdownSeconds(program->GetStep(1)->LTCSwitch));
        QCOMPARE(Window->spinBox_OLTCTap->value(), 5);
        QVERIFY(Window->toolButton_Continue->isEnabled());
        Window->toolButton_Continue->click();

        program->TimerTick();
        QCOMPARE(program->CurrentStep, 2);
        Status(DeviceState_Stopped);
        Status(DeviceState_Stopped);
        Unit->Pump();
        Status(DeviceState_Standby);
        QVERIFY(!program->Busy);
        program->TimerTick();
        QCOMPARE(program->CurrentStep, 3);
        QCOMPARE(program->GetStep(3)->Add_Prev_OLTC_Pos, 5);
        StopRun();
    }

    // A position command that the unit, away, has not received within its switching time-out is
    // given up and said, and never reaches the unit once it is back; meanwhile the count-down says
    // that it waits for the unit.
    void positionCommandForAnAwayUnitIsGivenUp()
    {
        OpenRun();
        TFakeUnitServer unit;
        QVERIFY(unit.Start());
        for (const char* name : {"ltcswitchup", "ltcswitchdn"})
            unit.SetReply("POST", name, TFakeUnitReply::Ok());
        unit.SetReply("GET", "status", TFakeUnitReply::Json(QJsonObject{{"STATUS", QJsonObject{{"Status", 0}}}}));
        QVERIFY(unit.SetRefusing(true));
        const QString url = AppConfig.Url;
        AppConfig.Url = unit.BaseUrl();
        QSignalSpy errors(Link.get(), &THardwareInterface::onError);
        const auto dispatch = [this] {
            Link->DispatchDivider = 0;
            Link->SendNextRequest();
        };
        TTestsScheduler* program = Program();
        program->PutOLTCPosition(4);
        RunTo(1);
        Window->toolButton_OLTCUp->click();
        QCOMPARE(Window->progressBar_Pause->value(), 7);
        dispatch();
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 10000);
        Ticks(3);
        QCOMPARE(Window->progressBar_Pause->text(), QStringLiteral("Ожидание прибора"));
        QCOMPARE(Window->progressBar_Pause->value(), 7);
        QVERIFY(!Window->frame_OLTCPos->isEnabled());

        Clock.Advance(TTapSwitching::SwitchTimeoutMs - 3 * CountdownPeriodMs); // the time-out since the press
        dispatch();
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 2, 10000);
        const QString boxName = QStringLiteral("messageBox_TapCommandGivenUp");
        QVERIFY(!StandingNotice(boxName));
        Clock.Advance(1);
        dispatch();
        auto* box = StandingNotice(boxName);
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QVERIFY(box->text().contains(QStringLiteral("РПН")));
        QVERIFY(Window->progressBar_Pause->isHidden());
        QVERIFY(Window->frame_OLTCPos->isEnabled());
        QCOMPARE(Window->spinBox_OLTCTap->value(), 4);
        QCOMPARE(program->OLTCPosition(), 4);

        // The unit is back: three dispatch steps go out, none of them the switching.
        QVERIFY(unit.SetRefusing(false));
        for (int step = 0; step < 3; ++step) {
            QTRY_COMPARE_WITH_TIMEOUT(Link->CurrentRequest, 0, 10000);
            Link->RequestStatus();
            dispatch();
        }
        QTRY_VERIFY_WITH_TIMEOUT(unit.Count("GET", "status") >= 1 && Link->CurrentRequest == 0, 10000);
        QCOMPARE(unit.Count("POST", "ltcswitchup"), 0);
        QCOMPARE(Window->spinBox_OLTCTap->value(), 4);
        box->close();
        AppConfig.Url = url;
        StopRun();
    }

    // The link cannot tell whether the unit has the position command: the operator is asked to
    // check the changer and set the position; nothing is counted, not even a late confirmation.
    void positionCommandInDoubtCountsNothing()
    {
        OpenRun();
        TTestsScheduler* program = Program();
        program->PutOLTCPosition(4);
        RunTo(1);
        Window->toolButton_OLTCUp->click();
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_LTCSwitchUp), size_t(1));
        AnnounceSwitchingEnd(*Link, TLTCSwitching::State_InDoubt);
        auto* box = StandingNotice(QStringLiteral("messageBox_TapPositionUncertain"));
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QVERIFY(box->text().contains(QStringLiteral("Проверьте положение РПН")));
        QVERIFY(Window->progressBar_Pause->isHidden());
        QVERIFY(Window->frame_OLTCPos->isEnabled());
        TakeSwitching(*Link);
        QCOMPARE(Window->spinBox_OLTCTap->value(), 4);
        QCOMPARE(program->OLTCPosition(), 4);
        // The operator found the changer at 5: the box is the program's count.
        Window->spinBox_OLTCTap->setValue(5);
        QCOMPARE(program->OLTCPosition(), 5);
        box->close();
        StopRun();
    }

    // A notice over the running window (the changers' record's, a lost switching's, the run's
    // fault's) takes nothing from the frame's Stop: one tap sends the unit the stop at once and
    // the notice stays to be read; the page's controls and the keys wait for the notice.
    void stopAnswersUnderANotice_data()
    {
        QTest::addColumn<QString>("notice");
        QTest::newRow("the changers' record") << "messageBox_ChangerRecordNotSaved";
        QTest::newRow("a lost switching") << "messageBox_TapPositionUncertain";
        QTest::newRow("the run's fault") << "messageBox_RunFault";
    }

    void stopAnswersUnderANotice()
    {
        QFETCH(QString, notice);
        OpenRun();
        RunTo(1);
        QVERIFY(QTest::qWaitForWindowExposed(Frame.get()));
        if (notice == QLatin1String("messageBox_TapPositionUncertain")) {
            Window->toolButton_OLTCDown->click();
            AnnounceSwitchingEnd(*Link, TLTCSwitching::State_InDoubt);
            TakeSwitching(*Link);
        } else {
            // Where the record's notice and the run's fault open theirs.
            QWidget* parent = notice == QLatin1String("messageBox_RunFault") ? static_cast<QWidget*>(Program())
                                                                             : static_cast<QWidget*>(Frame.get());
            OpenWarning(parent, notice, QStringLiteral("Не удалось сохранить положение переключателя отпаек."));
        }
        QPointer<QMessageBox> box = StandingNotice(notice);
        QVERIFY(box && box->isVisible());
        Unit->Answered.clear();

        // The page's +1 and Escape, which would close the window and so stop the run, wait.
        QVERIFY(Window->frame_OLTCPos->isEnabled());
        PressThroughWindow(Window->toolButton_OLTCUp);
        QTest::keyClick(Frame->windowHandle(), Qt::Key_Escape);
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_LTCSwitchUp), size_t(0));
        QVERIFY(!Program()->IsStopping());
        PressThroughWindow(Frame->Buttons[TemplateButton_Stop]);
        QVERIFY(Program()->IsStopping());
        Unit->Pump();
        QCOMPARE(Unit->Answered.count(THardwareInterface::Request_Stop), 1);
        QVERIFY(box && box->isVisible());
        box->close();
        StopRun();
    }

    // One tap on Stop as a measured step ends and the run goes on, its touch before and its lift
    // after: the step's outcome cannot be kept in the changers' record, whose notice would come up
    // meanwhile were the run not stopped yet. By mouse or finger, under an earlier notice or none,
    // the tap stops the run.
    void stopTappedAsTheStepEnds_data()
    {
        QTest::addColumn<int>("by");
        QTest::addColumn<bool>("noticeStands");
        for (const int by : {TTap::ByMouse, TTap::ByFinger}) {
            for (const bool stands : {false, true}) {
                QTest::addRow("by %s, %s", by == TTap::ByMouse ? "mouse" : "finger",
                    stands ? "under a notice" : "no notice before")
                    << by << stands;
            }
        }
    }

    void stopTappedAsTheStepEnds()
    {
        QFETCH(int, by);
        QFETCH(bool, noticeStands);
        OpenRun();
        TTestsScheduler* program = Program();
        RunTo(3); // from 5 to 6
        QVERIFY(QTest::qWaitForWindowExposed(Frame.get()));
        Window->toolButton_Continue->click();
        Status(DeviceState_Standby);
        Unit->Pump();
        Status(DeviceState_Measuring);
        QCOMPARE(program->GetState(), S::DRMState_WaitStopedLTC);
        Ticks(TTapSwitching::CountdownSeconds(program->GetStep(3)->LTCSwitch));
        Status(DeviceState_Standby);
        if (noticeStands)
            OpenWarning(Frame.get(), QStringLiteral("messageBox_RunFault"), QStringLiteral("Ошибка измерения."));
        Unit->Answered.clear();

        TTap tap(Frame->Buttons[TemplateButton_Stop], TTap::TBy(by));
        tap.Press();
        {
            const TFileSizeLimit full(0);
            QVERIFY(full.IsSet());
            TMeasurementResultsStruct results;
            results.M_ID = program->GetStep(3)->Settings().M_ID;
            SetResults(results, 10);
            emit Link->onGetMeasurementResultsStruct(&results);
        }
        tap.Release();
        QVERIFY(program->IsStopping());
        Unit->Pump();
        QCOMPARE(Unit->Answered.count(THardwareInterface::Request_Stop), 1);
        for (auto* box : Frame->findChildren<QMessageBox*>())
            box->close();
        StopRun();
    }

    // The notice that the stop waits for the unit comes with the link's state, not a poll.
    void stopNoticeFollowsTheLink()
    {
        OpenRun();
        Link->HardwareState = THardwareInterface::HardwareState_Started;
        Link->RequestStop();
        QVERIFY(Link->StopState().Holds());
        QVERIFY(Window->label_Status->text() != StopUnconfirmedText());
        // The stop's attempt goes out and is given up unanswered at the link's no-reply limit.
        Link->DispatchDivider = 0;
        Link->Tick();
        QCOMPARE(Link->CurrentRequest, int(THardwareInterface::Request_Stop));
        Clock.Advance(THardwareInterface::NoReplyLimitMs);
        Link->DispatchDivider = 0;
        Link->Tick();
        QVERIFY(Link->StopState().Unconfirmed);
        QCOMPARE(Window->label_Status->text(), StopUnconfirmedText());
        AnswerStopAsTheEmulatedUnit(Link.get());
    }

    // While no record comes the window says what the link knows of the unit, as the generic
    // window does.
    void unitThatStaysAwayIsSaid()
    {
        OpenRun();
        Program()->Running = true;
        CheckUnitAwayIsSaid(Window->label_Status, Window->label_Error);
        Program()->Running = false;
    }

    // Nothing that shows the start position's page afresh gives its controls back while a
    // switching is under way: on its way to the unit, or counting down its switching time.
    void positionControlsRestWhileASwitchingIsUnderWay()
    {
        OpenRun();
        TTestsScheduler* program = Program();
        program->Running = true;
        program->Busy = true;
        program->CurrentStep = 1;
        program->PutOLTCPosition(4);
        TTestStep* entry = program->GetStep(1);
        QCOMPARE(entry->LTCPos, 5);
        entry->LTCSwitch = 2000;
        Window->ShowStepControls(entry, S::StartStopState_None);
        Window->toolButton_OLTCUp->click();
        QVERIFY(Link->LTCSwitching());
        const auto controlsRest = [&] {
            Window->ShowStepControls(entry, program->GetState());
            emit Link->onStopStateChanged();
            return !Window->frame_OLTCPos->isEnabled() && !Window->toolButton_Continue->isEnabled();
        };
        QVERIFY(controlsRest());
        TakeSwitching(*Link);
        QCOMPARE(Window->spinBox_OLTCTap->value(), 5);
        QVERIFY(controlsRest());
        Ticks(1);
        QVERIFY(controlsRest());
        Ticks(1);
        QVERIFY(Window->frame_OLTCPos->isEnabled());
        QVERIFY(Window->toolButton_Continue->isEnabled());
        program->Running = false;
        program->CurrentStep = -1;
    }

    // A stop ends the run, not the changer's switching: the ended run shows no count-down, and a
    // run started again within the switching time gets its start position's controls only once
    // that time has passed since the command's writing.
    void switchingTimeOutlivesItsRun()
    {
        OpenRun();
        TTestsScheduler* program = Program();
        program->PutOLTCPosition(4);
        RunTo(1);
        Window->toolButton_OLTCUp->click();
        Unit->Pump(); // written and taken: 7 s from here
        QCOMPARE(Window->spinBox_OLTCTap->value(), 5);
        Ticks(1);
        StopRun();
        Ticks(2);
        QVERIFY(Window->progressBar_Pause->isHidden());
        QVERIFY(Window->frame_OLTCPos->isHidden());
        RunTo(1);
        QVERIFY(!Window->frame_OLTCPos->isEnabled());
        QVERIFY(!Window->toolButton_Continue->isEnabled());
        Ticks(3);
        QVERIFY(!Window->progressBar_Pause->isHidden());
        QCOMPARE(Window->progressBar_Pause->text(), QStringLiteral("1 сек"));
        QVERIFY(!Window->frame_OLTCPos->isEnabled());
        Ticks(1);
        QVERIFY(Window->progressBar_Pause->isHidden());
        QVERIFY(Window->frame_OLTCPos->isEnabled());
        QVERIFY(Window->toolButton_Continue->isEnabled());
        StopRun();
    }

    // A stop within a switching's measurement leaves the changer's position to the operator: the
    // window says the stop cut the switching, the count stays where the unit last confirmed it,
    // and the next run's start position is taken only once the operator has set the box (the same
    // value is an answer too). A stop before the step's start moved nothing and asks nothing.
    void stopWithinASwitchingLeavesThePositionToTheOperator_data()
    {
        QTest::addColumn<bool>("started");
        QTest::newRow("stopped before the start") << false;
        QTest::newRow("stopped while the unit measures") << true;
    }

    void stopWithinASwitchingLeavesThePositionToTheOperator()
    {
        QFETCH(bool, started);
        OpenRun();
        TTestsScheduler* program = Program();
        RunTo(3); // from 5 to 6
        QCOMPARE(program->OLTCPosition(), 5);
        if (started) {
            Window->toolButton_Continue->click();
            Status(DeviceState_Standby);
            Unit->Pump();
            Status(DeviceState_Measuring);
            QCOMPARE(program->GetState(), S::DRMState_WaitStopedLTC);
            Ticks(2);
        }
        StopRun();
        QCOMPARE(program->OLTCPosition(), 5);
        auto* box = StandingNotice(QStringLiteral("messageBox_TapPositionUncertain"));
        QCOMPARE(box != nullptr, started);
        if (box) {
            QVERIFY(box->text().startsWith(QStringLiteral("Остановка прервала команду переключения РПН")));
            box->close();
        }
        RunTo(1);
        QCOMPARE(Window->spinBox_OLTCTap->value(), 5);
        QCOMPARE(Window->toolButton_Continue->isEnabled(), !started);
        if (started) {
            Window->spinBox_OLTCTap->selectAll();
            QTest::keyClicks(Window->spinBox_OLTCTap, QStringLiteral("5"));
            QVERIFY(!Window->toolButton_Continue->isEnabled());
            QTest::keyClick(Window->spinBox_OLTCTap, Qt::Key_Return);
            QVERIFY(Window->toolButton_Continue->isEnabled());
            QVERIFY(!program->IsOLTCPositionInDoubt());
        }
        StopRun();
    }

    // Closing the window forgets nothing of the changer: the window opened anew starts from where
    // the program last counted it, still in doubt where it was, until the operator's entry.
    void positionAndDoubtOutliveTheWindow_data()
    {
        QTest::addColumn<bool>("inDoubt");
        QTest::newRow("counted switching") << false;
        QTest::newRow("switching in doubt") << true;
    }

    void positionAndDoubtOutliveTheWindow()
    {
        QFETCH(bool, inDoubt);
        OpenRun();
        RunTo(1);
        QCOMPARE(Window->spinBox_OLTCTap->value(), 5);
        Window->toolButton_OLTCUp->click();
        QVERIFY(Link->LTCSwitching());
        if (inDoubt) {
            AnnounceSwitchingEnd(*Link, TLTCSwitching::State_InDoubt);
            auto* box = StandingNotice(QStringLiteral("messageBox_TapPositionUncertain"));
            QVERIFY(box);
            box->close();
        }
        TakeSwitching(*Link); // in doubt: the link's own, left by the announcement above
        StopRun();
        Frame.reset();
        Window = nullptr;

        OpenRun();
        RunTo(1);
        QCOMPARE(Window->spinBox_OLTCTap->value(), inDoubt ? 5 : 6);
        QCOMPARE(Program()->IsOLTCPositionInDoubt(), inDoubt);
        QCOMPARE(!Window->findChild<QLabel*>(QStringLiteral("label_OLTCInDoubt"))->isHidden(), inDoubt);
        QVERIFY(!Window->toolButton_Continue->isEnabled());
        // Enter on the box as shown is no entry.
        QTest::keyClick(Window->spinBox_OLTCTap, Qt::Key_Return);
        QCOMPARE(Program()->IsOLTCPositionInDoubt(), inDoubt);
        QVERIFY(!Window->toolButton_Continue->isEnabled());
        EnterPosition(Window->spinBox_OLTCTap, 5);
        QVERIFY(Window->toolButton_Continue->isEnabled());
        QVERIFY(Window->findChild<QLabel*>(QStringLiteral("label_OLTCInDoubt"))->isHidden());
        StopRun();
    }

    // A DRM step's switching goes to the transformer's record: the file has the changer on its way
    // before the step's start may reach the unit, so that a program started meanwhile finds it in
    // doubt, and the step's end settles it: measured, at the step's position; cut by a stop once
    // the start went out, in doubt; stopped before the start went out, where it was.
    void stepsSwitchingIsInTheRecord_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("position"); // the record at the next start of the program
        QTest::addColumn<bool>("inDoubt");
        QTest::newRow("measured") << "measured" << 6 << false;
        QTest::newRow("cut by a stop after the start reached the unit") << "cut" << 5 << true;
        QTest::newRow("stopped before the start went out") << "stopped" << 5 << false;
        QTest::newRow("program ended with the start on its way") << "on its way" << 5 << true;
        // Nobody sees that step's outcome: the doubt is there at once, not only after a restart.
        QTest::newRow("window closed with the start on its way") << "closed" << 5 << true;
        QTest::newRow("next run started over the start on its way") << "started again" << 5 << true;
    }

    void stepsSwitchingIsInTheRecord()
    {
        QFETCH(QString, end);
        QFETCH(int, position);
        QFETCH(bool, inDoubt);
        using TChangerPositions::TPosition;
        OpenRun();
        const QString record = TestObject()->ChangerRecord();
        QVERIFY(!record.isEmpty());
        const auto read = [&] { return TChangerPositions::Read(record, TChangerPositions::Changer_OnLoad); };
        const auto onLoadOnDisk
            = [&] { return OnLoadIn(QDir(Env->DatabaseDir()).filePath(TChangerPositions::FileName), record); };
        TTestsScheduler* program = Program();
        RunTo(3); // from 5 to 6
        Window->toolButton_Continue->click();
        Status(DeviceState_Standby);
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_Start), size_t(1));
        QCOMPARE(onLoadOnDisk().value(QStringLiteral("Switching")), QJsonValue(true));
        QCOMPARE(onLoadOnDisk().value(QStringLiteral("Position")).toInt(), 5);
        if (end == QLatin1String("stopped")) {
            StopRun();
            QCOMPARE(Unit->Starts.size(), 1); // the preliminary step's only
        } else {
            Unit->Pump();
            QCOMPARE(Unit->Starts.size(), 2);
            Status(DeviceState_Measuring);
            QCOMPARE(program->GetState(), S::DRMState_WaitStopedLTC);
        }
        if (end == QLatin1String("measured")) {
            Ticks(TTapSwitching::CountdownSeconds(program->GetStep(3)->LTCSwitch));
            Status(DeviceState_Standby);
            TMeasurementResultsStruct results;
            results.M_ID = program->GetStep(3)->Settings().M_ID;
            SetResults(results, 10);
            emit Link->onGetMeasurementResultsStruct(&results);
            QCOMPARE(program->GetStep(3)->Kind, int(TTestStep::StepKind_Measured));
        } else if (end == QLatin1String("cut")) {
            Ticks(2);
            StopRun();
            auto* box = StandingNotice(QStringLiteral("messageBox_TapPositionUncertain"));
            QVERIFY(box);
            box->close();
        } else if (end == QLatin1String("closed")) {
            Frame.reset();
            program = nullptr;
        } else if (end == QLatin1String("started again")) {
            // A run ended by a way that did not wait for the step's outcome.
            program->Running = false;
            program->Busy = false;
            QVERIFY(program->StartMeasurement());
        }
        if (end == QLatin1String("on its way")) {
            // This program goes on from the count it switches from until the step's end.
            QCOMPARE(read(), (TPosition{5, false}));
            QVERIFY(onLoadOnDisk().value(QStringLiteral("Switching")).toBool());
        } else {
            QCOMPARE(read(), (TPosition{position, inDoubt}));
            QVERIFY(!onLoadOnDisk().contains(QStringLiteral("Switching")));
            QCOMPARE(onLoadOnDisk().value(QStringLiteral("Position")).toInt(), position);
            QCOMPARE(onLoadOnDisk().value(QStringLiteral("InDoubt")).toBool(), inDoubt);
        }
        TChangerDatabase::Restart();
        QCOMPARE(read(), (TPosition{position, inDoubt}));
        if (!program)
            return;
        if (program->IsRunning())
            StopRun();
        for (auto* box : Frame->findChildren<QMessageBox*>())
            box->close();
    }

    // The step's start moves the changer: where the record cannot hold it on its way (a full
    // card), the start does not go, the run stops and says why, and the record stays as it was.
    void stepsStartDoesNotGoWithoutItsRecord()
    {
        using TChangerPositions::TPosition;
        OpenRun();
        const QString record = TestObject()->ChangerRecord();
        const QString file = QDir(Env->DatabaseDir()).filePath(TChangerPositions::FileName);
        TTestsScheduler* program = Program();
        RunTo(3); // from 5 to 6
        const QByteArray before = FileBytes(file);
        const TPosition recorded = TChangerPositions::Read(record, TChangerPositions::Changer_OnLoad);
        QSignalSpy faults(program, &TTestsScheduler::onRunFault);
        {
            const TFileSizeLimit full(0);
            QVERIFY(full.IsSet());
            Window->toolButton_Continue->click();
            Status(DeviceState_Standby);
        }
        Unit->Pump();
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_Start), size_t(0));
        QCOMPARE(Unit->Starts.size(), 1); // the preliminary step's only
        QCOMPARE(faults.size(), 1);
        QVERIFY(faults.at(0).at(0).toString().startsWith(TTapSwitching::NotSavedText));
        QCOMPARE(TChangerPositions::Read(record, TChangerPositions::Changer_OnLoad), recorded);
        QVERIFY(!TChangerPositions::IsSwitching(record));
        QCOMPARE(program->OLTCPosition(), 5);
        QVERIFY(!program->IsOLTCPositionInDoubt());
        QCOMPARE(FileBytes(file), before);
        if (program->IsRunning())
            StopRun();
        for (auto* box : Frame->findChildren<QMessageBox*>())
            box->close();
    }

    // A switching of the start position's page goes only with its record: where the folder refuses
    // it (a full card), nothing is sent and nothing counted, the page says why and keeps its
    // controls, and the run goes on; with room again the same press goes.
    void positionSwitchingDoesNotGoWithoutItsRecord()
    {
        OpenRun();
        const QString record = TestObject()->ChangerRecord();
        const QString file = QDir(Env->DatabaseDir()).filePath(TChangerPositions::FileName);
        TTestsScheduler* program = Program();
        RunTo(1);
        QCOMPARE(Window->spinBox_OLTCTap->value(), 5);
        const QByteArray before = FileBytes(file);
        QSignalSpy faults(program, &TTestsScheduler::onRunFault);
        {
            const TFileSizeLimit full(0);
            QVERIFY(full.IsSet());
            Window->toolButton_OLTCUp->click();
        }
        QVERIFY(!Link->LTCSwitching());
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_LTCSwitchUp), size_t(0));
        QVERIFY(!TChangerPositions::IsSwitching(record));
        QCOMPARE(FileBytes(file), before);
        QCOMPARE(Window->spinBox_OLTCTap->value(), 5);
        QCOMPARE(program->OLTCPosition(), 5);
        auto* box = StandingNotice(QStringLiteral("messageBox_TapPositionNotSaved"));
        QVERIFY(box);
        QCOMPARE(box->text(), TTapSwitching::NotSavedText);
        QVERIFY(faults.isEmpty());
        QVERIFY(program->TakesCommands());
        QVERIFY(Window->frame_OLTCPos->isEnabled());
        QVERIFY(Window->progressBar_Pause->isHidden());
        box->close();

        Window->toolButton_OLTCUp->click();
        QVERIFY(Link->LTCSwitching());
        QVERIFY(TChangerPositions::IsSwitching(record));
        Unit->Pump();
        QCOMPARE(program->OLTCPosition(), 6);
        StopRun();
    }

    // "Положение установлено" is offered only at the entry's position, and not while a switching
    // counts down; it then lets the program go on.
    void continueAtTheStartPosition()
    {
        OpenRun();
        Program()->Running = true;
        Program()->Busy = true;
        Program()->CurrentStep = 1;
        Program()->PutOLTCPosition(4);
        TTestStep* entry = Program()->GetStep(1);
        QCOMPARE(entry->LTCPos, 5);
        entry->LTCSwitch = 2000;
        Window->ShowStepControls(entry, S::StartStopState_None);
        QVERIFY(!Window->toolButton_Continue->isEnabled());
        Window->toolButton_OLTCUp->click();
        QCOMPARE(Window->spinBox_OLTCTap->value(), 4);
        WriteSwitching(*Link, Clock.Now()); // the unit has the command, and answers late
        Ticks(1);
        QVERIFY(!Window->toolButton_Continue->isEnabled());
        // The switching's last second lasts until the unit has taken the command.
        Ticks(3);
        QCOMPARE(Window->progressBar_Pause->value(), 1);
        TakeSwitching(*Link);
        QCOMPARE(Window->spinBox_OLTCTap->value(), 5);
        QCOMPARE(Program()->OLTCPosition(), 5);
        QVERIFY(!Window->toolButton_Continue->isEnabled());
        Ticks(1);
        // The changer has switched: the controls are back, at the entry's position.
        QVERIFY(Window->frame_OLTCPos->isEnabled());
        QVERIFY(Window->toolButton_Continue->isEnabled());
        Window->spinBox_OLTCTap->setValue(6);
        QVERIFY(!Window->toolButton_Continue->isEnabled());
        Window->spinBox_OLTCTap->setValue(5);
        QVERIFY(Window->toolButton_Continue->isEnabled());
        Window->toolButton_Continue->click();
        QVERIFY(!Program()->Busy);
        QVERIFY(Window->frame_OLTCPos->isHidden());
        // At a measurement entry the position box offers nothing to confirm.
        Program()->CurrentStep = 3;
        Window->spinBox_OLTCTap->setValue(6);
        QVERIFY(!Window->toolButton_Continue->isEnabled());
        Program()->Running = false;
        Program()->CurrentStep = -1;
    }

    void downloadBar_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("downloading");
        QTest::addColumn<int>("shownValue"); // -1 hidden
        QTest::newRow("part") << qint64(450) << qint64(1000) << true << 45;
        QTest::newRow("below a percent") << qint64(1) << qint64(1000) << true << 0;
        QTest::newRow("last percent") << qint64(999) << qint64(1000) << true << 99;
        QTest::newRow("total 0") << qint64(450) << qint64(0) << true << -1;
        QTest::newRow("nothing yet") << qint64(0) << qint64(1000) << true << -1;
        QTest::newRow("complete") << qint64(1000) << qint64(1000) << true << -1;
        QTest::newRow("not a waveform") << qint64(450) << qint64(1000) << false << -1;
    }

    void downloadBar()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(bool, downloading);
        QFETCH(int, shownValue);
        OpenRun();
        if (downloading) {
            // Into the waveform download the way the program gets there.
            TTestsScheduler* program = Program();
            program->Running = true;
            program->Busy = true;
            program->CurrentStep = 3;
            program->GetStep(3)->Settings().M_ID = 9;
            program->LTCStopped();
            Status(DeviceState_Stopped);
            TMeasurementResultsStruct results;
            results.M_ID = 9;
            SetResults(results, 1);
            emit Link->onGetMeasurementResultsStruct(&results);
            QVERIFY(program->IsGraphDownloading());
        }
        Window->progressBar_Download->show();
        emit Link->downloadProgress(received, total);
        QCOMPARE(!Window->progressBar_Download->isHidden(), shownValue >= 0);
        if (shownValue >= 0) {
            QCOMPARE(Window->progressBar_Download->value(), shownValue);
            QVERIFY(PaintsText(Window->progressBar_Download));
            QCOMPARE(Window->progressBar_Download->text(), QStringLiteral("Обработка %1%").arg(shownValue));
        }
        Program()->Running = false;
        Program()->CurrentStep = -1;
    }

    // Switchings back and forth carry equal labels; each category keeps a label of its own.
    void stepChartLabelsStayDistinct()
    {
        TMeasurementLevel* node = WriteSaved({{5, 6, 1}, {6, 5, 2}, {5, 6, 3}});
        QVERIFY(node);
        OpenSaved(node);
        QCOMPARE(Window->CurrentParam(), DrmCurrentParam);
        QVERIFY(Window->tabWidget_Data->isTabVisible(0));
        auto* axis = qobject_cast<QCategoryAxis*>(FirstHorizontalAxis(Window->TapChart));
        QVERIFY(axis);
        QCOMPARE(axis->categoriesLabels(),
            (QStringList{QStringLiteral("5►6"), QStringLiteral("6►5"), QStringLiteral("5►6 ")}));
        QCOMPARE(Window->TapMin, 1);
        QCOMPARE(Window->TapMax, 3);
        QCOMPARE(Window->TapYMin, 10.0);
        QCOMPARE(Window->TapYMax, 14.0);
    }

    // A long sweep's switchings on the chart over the switchings, on the instrument's screen and
    // in the report's picture: the labels shown are whole ones, none cut to its first character.
    void stepChartLabelsAreWhole()
    {
        QList<TSwitching> switchings;
        QStringList whole;
        for (int position = 1; position < 19; ++position) {
            switchings << TSwitching{position, position + 1, position};
            whole << QStringLiteral("%1►%2").arg(position).arg(position + 1);
        }
        TMeasurementLevel* node = WriteSaved(switchings);
        QVERIFY(node);
        OpenSaved(node);
        Frame->resize(1024, 600);
        Frame->show();
        Window->tabWidget_Data->setCurrentIndex(0);
        QVERIFY(!Window->TapView->grab().isNull());
        const auto check = [&whole](const QStringList& shown) {
            const QStringList labels = QStringList(shown).filter(QStringLiteral("►"));
            QVERIFY2(labels.size() >= 3, qPrintable(shown.join(QLatin1Char('|'))));
            for (const QString& label : labels)
                QVERIFY2(whole.contains(label.trimmed()), qPrintable(shown.join(QLatin1Char('|'))));
            for (const QString& cut : {QStringLiteral("..."), QStringLiteral("…")})
                QVERIFY2(QStringList(shown).filter(cut).isEmpty(), qPrintable(shown.join(QLatin1Char('|'))));
        };
        check(ShownLabels(Window->TapChart));

        // The report draws the same table at 630 x 340 in 10 points.
        QFont font = Frame->font();
        font.setPointSize(10);
        auto* chart = new Chart;
        chart->setFont(font);
        ChartView view(chart, nullptr);
        view.setGeometry(0, 0, 630, 340);
        QVERIFY(DrawTapChart(chart, &Window->Results(), DrmCurrentParam, nullptr, nullptr, nullptr, nullptr));
        QVERIFY(!view.grab().isNull());
        check(ShownLabels(chart));
    }

    // At the instrument's screen size the results grid shows the long parameter names and all
    // three phases without a sideways scroll, and five rows at least.
    void resultsGridFitsTheScreen()
    {
        TMeasurementLevel* node = WriteSaved({{5, 6, 1}});
        QVERIFY(node);
        OpenSaved(node);
        TResultsTable& table = Window->Results();
        const int row = Window->CurrentStepIndex(Window->tableWidget_LTC->currentRow());
        QVERIFY(row >= 3);
        for (int id : {1, 25, 29, 30, 31, 68}) {
            table.Params[id].Id = id;
            for (int channel = 0; channel < 3; ++channel) {
                table.Valid[row][id][channel] = true;
                table.Values[row][id][channel] = 1234.567;
            }
        }
        Window->FillResults();
        Frame->resize(1024, 600);
        Frame->show();
        QTableWidget* grid = Window->tableWidget_Results;
        QTRY_VERIFY(grid->viewport()->width() > 300);
        QVERIFY(grid->rowCount() >= 6);
        QVERIFY2(grid->horizontalHeader()->length() <= grid->viewport()->width(),
            qPrintable(
                QStringLiteral("%1 of %2").arg(grid->horizontalHeader()->length()).arg(grid->viewport()->width())));
        QVERIFY2(grid->viewport()->height() >= 5 * grid->rowHeight(0),
            qPrintable(QStringLiteral("%1 of %2").arg(grid->viewport()->height()).arg(grid->rowHeight(0))));
    }

    void singleStepNumberHidesTheStepChart()
    {
        TMeasurementLevel* node = WriteSaved({{5, 6, 1}, {6, 5, 1}});
        QVERIFY(node);
        OpenSaved(node);
        QVERIFY(!Window->tabWidget_Data->isTabVisible(0));
    }

    // The waveform shows the switching: from the latest T1 to the earliest Ts of the phases
    // shown, widened by that span on each side.
    void zoomToTheMarks()
    {
        TMeasurementLevel* node = WriteSaved({{5, 6, 1}});
        QVERIFY(node);
        OpenSaved(node);
        QCOMPARE(Window->WaveChart->title(), QStringLiteral("Ток, мА"));
        QCOMPARE(Window->WaveDuration, 0.999);
        QCOMPARE(Window->stackedWidget_Control->currentIndex(), 3);
        QVERIFY(Window->GraphControl->isEnabled());
        QVERIFY(WaveAxis()->min() <= 0.04);
        QVERIFY(WaveAxis()->max() >= 0.28);
        QVERIFY(WaveAxis()->max() < 0.5);
        // The whole length, and back to the marks, on an axis fine enough to show the range
        // asked for.
        Window->toolButton_Wave_Max_X->click();
        QVERIFY(!Window->toolButton_Wave_Zoom_X->isChecked());
        QVERIFY(WaveAxis()->max() >= 0.999);
        WaveAxis()->setTickCount(100);
        Window->toolButton_Wave_Zoom_X->click();
        QVERIFY(Window->toolButton_Wave_Zoom_X->isChecked());
        // Rounded outwards to the axis's steps of 0.005 s at most.
        QVERIFY2(WaveAxis()->min() <= 0.04 && WaveAxis()->min() > 0.03, qPrintable(QString::number(WaveAxis()->min())));
        QVERIFY2(WaveAxis()->max() >= 0.28 && WaveAxis()->max() < 0.29, qPrintable(QString::number(WaveAxis()->max())));
    }

    void hidingPhases()
    {
        TMeasurementLevel* node = WriteSaved({{5, 6, 1}});
        QVERIFY(node);
        OpenSaved(node);
        const auto left = [this] { return FirstVerticalAxis(Window->WaveChart); };
        QToolButton* a = Window->GraphControl->ui.toolButton_A;
        QToolButton* b = Window->GraphControl->ui.toolButton_B;
        QToolButton* c = Window->GraphControl->ui.toolButton_C;
        c->click();
        QVERIFY(!Window->WaveSeries[2]->isVisible());
        QVERIFY(Window->WaveSeries[0]->isVisible());
        QVERIFY(left()->isVisible());
        a->click();
        b->click();
        QVERIFY(!left()->isVisible());
        b->click();
        QVERIFY(left()->isVisible());
        // Redrawn with C hidden: its curve stays hidden, the axis stays for B.
        Window->UpdateWaveChart();
        QVERIFY(!Window->WaveSeries[2]->isVisible());
        QVERIFY(Window->WaveSeries[1]->isVisible());
        QVERIFY(left()->isVisible());
    }

    // Without a screen the curves are drawn plainly, also where an X display would give an OpenGL
    // context (the test suite's own), and the view shows them; the X11 test draws with OpenGL.
    void curvesAreDrawnPlainlyWithoutAScreen()
    {
        TMeasurementLevel* node = WriteSaved({{5, 6, 1}});
        QVERIFY(node);
        OpenSaved(node);
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        QVERIFY(!TResultWin_DRM::OpenGLCurves());
        for (int phase = 0; phase < 3; ++phase)
            QVERIFY(!Window->WaveSeries[phase]->useOpenGL());
        Window->tabWidget_Data->setCurrentIndex(2);
        Frame->show();
        QVERIFY(!Window->WaveView->grab().isNull());
    }

    // TestConfig of a saved view shows the measurement's settings in the DRM set-up page, with
    // the test's name and comment, and nothing there can be changed or confirmed.
    void settingsViewShowsTheSavedSettings()
    {
        Test->Comment = QStringLiteral("после ремонта");
        TMeasurementLevel* node = WriteSaved({{5, 6, 1}});
        QVERIFY(node);
        // The test has been set up anew since: the view shows what was measured.
        Test->OLTC1 = 9;
        OpenSaved(node);
        QVERIFY(Enabled(TemplateButton_TestConfig));
        QStringList shown;
        bool locked = false;
        TModalScript script({ExpectModalOf<TSetupWin_DRM>([&](TSetupWin_DRM* page) {
            auto* start = page->findChild<QSpinBox*>(QStringLiteral("spinBox_OLTCStart"));
            auto* end = page->findChild<QSpinBox*>(QStringLiteral("spinBox_OLTCEnd"));
            auto* name = page->findChild<QLineEdit*>(QStringLiteral("lineEdit_Name"));
            auto* comment = page->findChild<QPlainTextEdit*>(QStringLiteral("plainTextEdit_Comment"));
            auto* frame = qobject_cast<TTemplateWin*>(page->window());
            QVERIFY(start && end && name && comment && frame);
            shown << QString::number(start->value()) << QString::number(end->value()) << name->text()
                  << comment->toPlainText();
            locked = start->isReadOnly() && name->isReadOnly() && !frame->ui.toolButton_Ok->isEnabled();
            frame->ui.toolButton_Cancel->click();
        })});
        Frame->Buttons[TemplateButton_TestConfig]->click();
        script.Finish();
        QCOMPARE(shown, (QStringList{"5", "7", Test->LevelName, QStringLiteral("после ремонта")}));
        QVERIFY(!Test->LevelName.isEmpty());
        QVERIFY(locked);
    }

    void closingSavedViewWithoutChangesAsksNothing()
    {
        TMeasurementLevel* node = WriteSaved({{5, 6, 1}});
        QVERIFY(node);
        const QByteArray before = FileBytes(node->Path);
        OpenSaved(node);
        QVERIFY(!Frame->Buttons[TemplateButton_Ok]->isEnabled());
        TModalScript none({});
        QCloseEvent event;
        Window->onCloseEvent(&event);
        none.Finish();
        QVERIFY(event.isAccepted());
        QCOMPARE(FileBytes(node->Path), before);
        // Closing the view clears the busy flag, as closing a run does.
        MeasurementBusy = true;
        Frame.reset();
        QVERIFY(!MeasurementBusy);
    }

    // A mark moved in a saved view: closing asks whether to write it; "Нет" leaves the file as
    // it was, "Да" writes the mark into it.
    void closingSavedViewAsksForMovedMarks_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("written");
        QTest::newRow("Нет") << "Нет" << false;
        QTest::newRow("Да") << "Да" << true;
    }

    void closingSavedViewAsksForMovedMarks()
    {
        QFETCH(QString, answer);
        QFETCH(bool, written);
        TMeasurementLevel* node = WriteSaved({{5, 6, 1}});
        QVERIFY(node);
        const QByteArray before = FileBytes(node->Path);
        OpenSaved(node);
        emit Window->WaveView->onNewCursorValue(0, 0.15);
        QVERIFY(Frame->Buttons[TemplateButton_Ok]->isEnabled());
        QStringList texts;
        TModalScript script({ExpectMessage(&texts, answer)});
        QCloseEvent event;
        Window->onCloseEvent(&event);
        script.Finish();
        QCOMPARE(texts, QStringList{QStringLiteral("Отметки времени DRM были изменены.\nСохранить замер ?")});
        if (written) {
            QCOMPARE(SavedMark(node->Path, 1, 0), 0.15);
            QCOMPARE(SavedMark(node->Path, 1, 3), 0.20);
        } else {
            QCOMPARE(FileBytes(node->Path), before);
        }
    }

    void okWritesMovedMarks()
    {
        TMeasurementLevel* node = WriteSaved({{5, 6, 1}, {6, 7, 2}});
        QVERIFY(node);
        OpenSaved(node);
        emit Window->WaveView->onNewCursorValue(3, 0.25);
        Frame->Buttons[TemplateButton_Ok]->click();
        QVERIFY(!Frame->Buttons[TemplateButton_Ok]->isEnabled());
        QCOMPARE(SavedMark(node->Path, 1, 3), 0.25);
        QCOMPARE(SavedMark(node->Path, 2, 3), 0.20);
        TModalScript none({});
        QCloseEvent event;
        Window->onCloseEvent(&event);
        none.Finish();
    }

    // After a run's save, marks moved are written into that file: by Ok, or when closing asks.
    void marksMovedAfterARunsSave()
    {
        OpenRun();
        Program()->StartMeasurement();
        MeasureEntry(3, 10);
        // The program moves on; the measured switching stays on screen.
        Program()->TimerTick();
        StopRun();
        QVERIFY(Frame->Buttons[TemplateButton_Ok]->isEnabled());
        TModalScript save({ExpectModalOf<TSaveMeasurementParamsWin>([](TSaveMeasurementParamsWin* page) {
            page->plainTextEdit_Comment->setPlainText(QStringLiteral("Проверка"));
            page->FrameWin->ui.toolButton_Ok->click();
        })});
        Frame->Buttons[TemplateButton_Ok]->click();
        save.Finish();
        QVERIFY(Window->Measurement);
        const QString path = Window->Measurement->Path;
        QVERIFY(QFileInfo(path).fileName().endsWith(QStringLiteral("_drm.json")));
        QVERIFY(!Frame->Buttons[TemplateButton_Ok]->isEnabled());

        // The marks found on download were written with the save.
        Window->tableWidget_LTC->setCurrentCell(0, 0);
        QCOMPARE(Window->stackedWidget_Control->currentIndex(), 3);
        emit Window->WaveView->onNewCursorValue(1, 0.33);
        QVERIFY(Frame->Buttons[TemplateButton_Ok]->isEnabled());
        Frame->Buttons[TemplateButton_Ok]->click();
        QCOMPARE(SavedMark(path, 1, 1), 0.33);
        QCOMPARE(QJsonDocument::fromJson(FileBytes(path)).object().value(QStringLiteral("Comment")).toString(),
            QStringLiteral("Проверка"));

        emit Window->WaveView->onNewCursorValue(1, 0.34);
        QStringList texts;
        TModalScript ask({ExpectMessage(&texts, QStringLiteral("Да"))});
        QCloseEvent event;
        Window->onCloseEvent(&event);
        ask.Finish();
        QCOMPARE(texts.size(), 1);
        QCOMPARE(SavedMark(path, 1, 1), 0.34);
    }

    // Closing after a run whose results were not saved asks first: "Нет" keeps the window, "Да"
    // closes it; once saved, the window closes without a word.
    void closingAnUnsavedRunAsksFirst_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("answer"); // empty: no question expected
        QTest::newRow("unsaved, kept") << false << "Нет";
        QTest::newRow("unsaved, closed") << false << "Да";
        QTest::newRow("saved") << true << "";
    }

    void closingAnUnsavedRunAsksFirst()
    {
        QFETCH(bool, save);
        QFETCH(QString, answer);
        OpenRun();
        Program()->StartMeasurement();
        MeasureEntry(3, 10);
        Program()->TimerTick();
        StopRun();
        QCOMPARE(Program()->GetResultStepCount(), 1);
        if (save) {
            TModalScript saving({ExpectModalOf<TSaveMeasurementParamsWin>(
                [](TSaveMeasurementParamsWin* page) { page->FrameWin->ui.toolButton_Ok->click(); })});
            Frame->Buttons[TemplateButton_Ok]->click();
            saving.Finish();
            QVERIFY(Window->Measurement);
        }
        Link->ErrorMask = 0;
        QCloseEvent event;
        const QStringList texts = AnswerMessage(answer, [&] { Window->onCloseEvent(&event); });
        if (!answer.isEmpty())
            QCOMPARE(texts, QStringList{QStringLiteral("Результаты измерения не сохранены. Закрыть окно?")});
        const bool closes = answer != QStringLiteral("Нет");
        QCOMPARE(event.isAccepted(), closes);
        QCOMPARE(Link->ErrorMask, closes ? ErrorMask_Idle : 0);
    }

    // Start after a run whose results were not saved asks before it clears them: "Нет" keeps
    // every result and starts nothing, "Да" starts afresh and leaves nothing to ask about on close.
    void startAgainAfterAnUnsavedRunAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("kept") << "Нет";
        QTest::newRow("started again") << "Да";
    }

    void startAgainAfterAnUnsavedRunAsksFirst()
    {
        QFETCH(QString, answer);
        OpenRun();
        Frame->Buttons[TemplateButton_Start]->click();
        MeasureEntry(3, 10);
        Program()->TimerTick();
        StopRun();
        QVERIFY(Window->Results().Valid[3][DrmCurrentParam][0]);

        QStringList texts;
        TModalScript script({ExpectMessage(&texts, answer)});
        Frame->Buttons[TemplateButton_Start]->click();
        script.Finish();
        QCOMPARE(texts, QStringList{QStringLiteral("Результаты измерения не сохранены. Начать измерение заново?")});
        if (answer == QStringLiteral("Нет")) {
            QVERIFY(!Program()->IsRunning());
            QCOMPARE(Program()->GetResultStepCount(), 1);
            QCOMPARE(Window->Results().Value(3, DrmCurrentParam, 0), 10.0);
            QVERIFY(Enabled(TemplateButton_Ok));
            return;
        }
        QVERIFY(Program()->IsRunning());
        QVERIFY(!Window->Results().Valid[3][DrmCurrentParam][0]);
        StopRun();
        TModalScript none({});
        QCloseEvent event;
        Window->onCloseEvent(&event);
        none.Finish();
        QVERIFY(event.isAccepted());
    }

    // One switching measured again from the window: StartSingle at its row, then StartDown from
    // the first; each keeps the results of the switchings it does not measure, asks nothing, and
    // the chart over the switchings draws the new values. StopAndNext is never offered here.
    void remeasuringOneSwitchingKeepsTheOthers()
    {
        OpenRun();
        Frame->Buttons[TemplateButton_Start]->click();
        MeasureEntry(3, 10);
        Program()->TimerTick();
        MeasureEntry(4, 20);
        Program()->TimerTick();
        StopRun();
        const auto value = [this](int entry) {
            return Window->Results().Valid[entry][DrmCurrentParam][0]
                ? Window->Results().Value(entry, DrmCurrentParam, 0)
                : -1.0;
        };
        const auto chooseEntry = [this](int entry) {
            for (int row = 0; row < Window->tableWidget_LTC->rowCount(); ++row) {
                if (Window->CurrentStepIndex(row) == entry) {
                    Window->tableWidget_LTC->setCurrentCell(row, 0);
                    emit Window->tableWidget_LTC->cellClicked(row, 0);
                    return true;
                }
            }
            return false;
        };
        // The chart's phase A points, the switching current drawn.
        const auto chartValues = [this] {
            QTableWidget* grid = Window->tableWidget_Results;
            for (int row = 0; row < grid->rowCount(); ++row) {
                if (grid->item(row, 0)->data(Qt::UserRole).toInt() == DrmCurrentParam) {
                    grid->setCurrentCell(row, 0);
                    emit grid->cellClicked(row, 0);
                }
            }
            QList<double> values;
            const QList<QAbstractSeries*> series = Window->TapChart->series();
            if (!series.isEmpty())
                for (const QPointF& point : static_cast<QXYSeries*>(series.first())->points())
                    values << point.y();
            return values;
        };
        QCOMPARE(chartValues(), (QList<double>{10, 20}));

        TModalScript noQuestion({});
        QVERIFY(chooseEntry(4));
        Frame->Buttons[TemplateButton_StartSingle]->click();
        QVERIFY(Program()->IsRunning());
        QCOMPARE(value(3), 10.0);
        MeasureEntry(4, 40);
        QVERIFY(!Enabled(TemplateButton_StopAndNext));
        Program()->TimerTick();
        StopRun();
        QCOMPARE((QList<double>{value(3), value(4), value(5)}), (QList<double>{10, 40, -1}));
        QCOMPARE(chartValues(), (QList<double>{10, 40}));

        QVERIFY(chooseEntry(3));
        Frame->Buttons[TemplateButton_StartDown]->click();
        QVERIFY(Program()->IsRunning());
        MeasureEntry(3, 30);
        Program()->TimerTick();
        MeasureEntry(5, 50);
        QVERIFY(!Enabled(TemplateButton_StopAndNext));
        Program()->TimerTick();
        StopRun();
        noQuestion.Finish();
        QCOMPARE((QList<double>{value(3), value(4), value(5)}), (QList<double>{30, 40, 50}));
        QCOMPARE(chartValues(), (QList<double>{30, 40, 50}));
        QVERIFY(Enabled(TemplateButton_Ok));
    }

    void closingARunningWindowOnlyStopsIt()
    {
        OpenRun();
        Program()->Running = true;
        QCloseEvent event;
        Window->onCloseEvent(&event);
        QVERIFY(!event.isAccepted());
        QCOMPARE(Program()->GetState(), S::StopState_WaitStoped);
        Program()->Running = false;
    }
};

QTEST_MAIN(TestResultWinDrm)
#include "tst_resultwin_drm.moc"
