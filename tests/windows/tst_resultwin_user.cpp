// The user-defined measurement window in its frame, against a unit answering the link's queue
// at the signal level: the run buttons, the stop rules, the result filter, saving and viewing.
#include "appconfigstruct.h"
#include "calcparams.h"
#include "calculatedparamwin.h"
#include "constants.h"
#include "databaseenv.h"
#include "databaselevel.h"
#include "devicelocker.h"
#include "devicetexts.h"
#include "emulatedstop.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "loopbackunit.h"
#include "manualclock.h"
#include "measurementlevel.h"
#include "modaldriver.h"
#include "resultwin_user.h"
#include "resultwinparts.h"
#include "resultwinrig.h"
#include "savemeasurementparamswin.h"
#include "schedulertestkit.h"
#include "setupwin_usermeasurement.h"
#include "statusstruct.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testsschedulerwin.h"
#include "usersettingsstruct.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
const QString UserTestDir = QStringLiteral("Plant A/T1/User");

// Readings of channel 0's voltage against channel 1's current at 50 Hz.
TMeasurementDataStruct Readings(double voltage, double current)
{
    TMeasurementDataStruct data;
    data.Channels[0].UA = voltage;
    data.Channels[1].IA = current;
    data.FREQ = 50;
    data.counter = 1;
    return data;
}

QString Fixed6(double value)
{
    return AppLocale.toString(value, 'f', 6);
}

// The question before a start over a record not saved, answered. A start dialog in its place
// (no question asked) is refused, so that the test reports the missing question instead of
// waiting in the dialog.
TModalExpectation ExpectStartQuestion(QStringList* texts, const QString& answer)
{
    const TModalExpectation question = ExpectMessage(texts, answer);
    return ExpectModal(
        [question](QWidget* modal) {
            if (auto* page = modal->findChild<TTestsSchedulerWin*>()) {
                page->Frame()->Buttons[TemplateButton_Stop]->click();
                return;
            }
            question.Action(modal);
        },
        question.Description);
}
} // namespace

class TestResultWinUser : public QObject, public TResultWinRig<TResultWin_User>
{
    Q_OBJECT

    std::unique_ptr<TSignalUnit> Unit;

    void OpenWindow() { OpenFrame()->SetTest(Test); }

    void SendStatus(int state, int errors = 0)
    {
        Link->StatusReceived = true;
        TStatusStruct status;
        status.Status = state;
        status.Errors = errors;
        emit Link->onGetStatusStruct(&status);
    }

    // Start through the start dialog, answered with the panel's start button.
    void PressStart()
    {
        TModalScript script(
            {ExpectModalOf<TTestsSchedulerWin>([this](TTestsSchedulerWin*) { Link->HandleStartButton(); })});
        Frame->Buttons[TemplateButton_Start]->click();
        script.Finish();
    }

    // Start over a record not saved: the question answered "Да", then the start dialog answered
    // with the panel's start button.
    void PressStartAgain()
    {
        TModalScript script({ExpectStartQuestion(nullptr, QStringLiteral("Да")),
            ExpectModalOf<TTestsSchedulerWin>([this](TTestsSchedulerWin*) { Link->HandleStartButton(); })});
        Frame->Buttons[TemplateButton_Start]->click();
        script.Finish();
    }

    // A started run the unit has acknowledged.
    void StartRun()
    {
        PressStart();
        QVERIFY(Unit->Pump());
        QVERIFY(Window->Measuring);
    }

    // One poll answered by the unit.
    void Poll()
    {
        Window->Tick();
        Unit->Pump();
    }

    QString DataCell(int row, int column) const
    {
        const QTableWidgetItem* item = Window->tableWidget_Data->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }

    QString CalcValue(int row) const
    {
        const QTableWidgetItem* item = Window->tableWidget_Calc->item(row, 1);
        return item ? item->text() : QStringLiteral("<none>");
    }

    TMeasurementLevel* LastMeasurement() const
    {
        return Test->Children.isEmpty() ? nullptr : dynamic_cast<TMeasurementLevel*>(Test->Children.last());
    }

    // Saves through the save dialog with this comment; during the dialog `meanwhile` runs.
    void Save(const QString& comment, const std::function<void()>& meanwhile = nullptr)
    {
        TModalScript script({ExpectModalOf<TSaveMeasurementParamsWin>([&](TSaveMeasurementParamsWin* page) {
            if (meanwhile)
                meanwhile();
            page->plainTextEdit_Comment->setPlainText(comment);
            page->FrameWin->ui.toolButton_Ok->click();
        })});
        Frame->Buttons[TemplateButton_Ok]->click();
        script.Finish();
    }

    bool Polling = true; // the loopback unit's timer polls the window

    // The window on the loopback unit, its link ticked and the window polled by the unit's timer;
    // a run started and acknowledged, with readings shown.
    std::unique_ptr<TLoopbackUnit> RunOnLoopbackUnit()
    {
        Polling = true;
        auto unit = std::make_unique<TLoopbackUnit>(Link.get(), &Clock, [this] {
            if (Window && Polling)
                Window->Tick();
        });
        unit->Data = Readings(230000, 2000);
        if (!unit->Start())
            return nullptr;
        OpenWindow();
        if (!QTest::qWaitFor([this] { return Enabled(TemplateButton_Start); }, 10000))
            return nullptr;
        PressStart();
        if (!QTest::qWaitFor([this] { return Window->Measuring && Enabled(TemplateButton_Ok); }, 10000))
            return nullptr;
        return unit;
    }

    // The run has ended as after a prompt stop: once, the unit's sources off, the buttons back
    // and the readings kept.
    void CheckRunEnded(const TLoopbackUnit& unit, const QSignalSpy& stopped, int runsEnded = 1)
    {
        CheckStopSettled(unit, Link.get(), stopped, runsEnded);
        QVERIFY(!Window->Measuring);
        for (int id : {TemplateButton_Start, TemplateButton_Cancel, TemplateButton_Lock})
            QVERIFY2(Enabled(id), qPrintable(QString::number(id)));
    }

    static void SetChoice(const QList<int>& codes)
    {
        for (int k = 0; k < CalcParamSlots; ++k)
            UserSettings.CALCUSERDATA[k] = codes.value(k, 0);
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init()
    {
        TResultWin_User::TickIntervalMs = 0;
        DeviceLocker.Locked = false;
        QVERIFY(SetUpRig(QStringLiteral("User")));
        Unit = std::make_unique<TSignalUnit>(Link.get());
        Unit->MeasuringAnswers = 100;
        QCOMPARE(Test->TestMode, int(TDevice::Test_User));
        // Z of HVA's voltage over HVB's current, an unticked R (DC), and a phase difference.
        SetChoice({0x11001, 0x10300, 0x11801});
    }

    void cleanup()
    {
        Unit.reset();
        TearDownRig();
        DeviceLocker.Locked = false;
        TResultWin_User::TickIntervalMs = TResultWin_User::DefaultTickIntervalMs;
    }

    // Before the unit's first status nothing can start; the first status offers Start and
    // Stop, also when no run has stopped before.
    void runButtonsComeWithTheFirstStatus()
    {
        OpenWindow();
        QVERIFY(MeasurementBusy);
        QCOMPARE(Window->label_Status->text(), HardwareInitNotice);
        QVERIFY(!Enabled(TemplateButton_Start));
        QVERIFY(!Enabled(TemplateButton_Stop));
        QVERIFY(Enabled(TemplateButton_Cancel));
        QVERIFY(!Enabled(TemplateButton_Ok));
        Window->Tick();
        QVERIFY(Link->Queue.count(THardwareInterface::Request_Status));
        QVERIFY(Unit->Pump());
        QCOMPARE(Window->label_Status->text(), HardwareInitNotice);
        SendStatus(DeviceState_Stopped);
        QVERIFY(Enabled(TemplateButton_Start));
        QVERIFY(Enabled(TemplateButton_Stop));
        QCOMPARE(Window->label_Status->text(), QStringLiteral("Остановлено"));
        // The calculated table shows the ticked choice, at the values of an empty record.
        QCOMPARE(Window->tableWidget_Calc->rowCount(), 2);
        QCOMPARE(Window->tableWidget_Calc->item(1, 0)->text(), CalcParamText(0x11801));
        QCOMPARE(CalcValue(0), Fixed6(0));
        QCOMPARE(CalcValue(1), Fixed6(0));
        // While a start is armed a status gives Start back no more.
        PressStart();
        QVERIFY(!Enabled(TemplateButton_Start));
        QVERIFY(!Enabled(TemplateButton_Cancel));
        SendStatus(DeviceState_Stopped);
        QVERIFY(!Enabled(TemplateButton_Start));
        Frame.reset();
        QVERIFY(!MeasurementBusy);
    }

    void stopRules_data()
    {
        QTest::addColumn<bool>("acknowledged");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("errors");
        QTest::addColumn<bool>("stops");
        QTest::newRow("emergency button at hold-off 3") << true << 2 << int(DeviceState_Measuring) << 0x200 << true;
        QTest::newRow("state 0 at hold-off 3") << true << 2 << int(DeviceState_Stopped) << 0 << false;
        QTest::newRow("stopping fault at hold-off 3") << true << 2 << int(DeviceState_Measuring) << 0x2000 << false;
        QTest::newRow("state 0 after the hold-off") << true << 5 << int(DeviceState_Stopped) << 0 << true;
        QTest::newRow("stopping fault after the hold-off") << true << 5 << int(DeviceState_Measuring) << 0x2000 << true;
        QTest::newRow("0x4000 never stops") << true << 7 << int(DeviceState_Measuring) << 0x4000 << false;
        QTest::newRow("0x1 never stops") << true << 7 << int(DeviceState_Measuring) << 0x1 << false;
        QTest::newRow("nothing stops before the unit acknowledged the start")
            << false << 7 << int(DeviceState_Stopped) << 0x200 << false;
    }

    void stopRules()
    {
        QFETCH(bool, acknowledged);
        QFETCH(int, ticks);
        QFETCH(int, state);
        QFETCH(int, errors);
        QFETCH(bool, stops);
        OpenWindow();
        SendStatus(DeviceState_Stopped);
        if (acknowledged)
            StartRun();
        else
            PressStart();
        for (int tick = 0; tick < ticks; ++tick)
            Window->Tick();
        QCOMPARE(Window->HoldOff, acknowledged ? std::max(0, 5 - ticks) : 5);
        Link->Queue.clear();
        SendStatus(state, errors);
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_Stop) == 1, stops);
        QCOMPARE(Window->label_Error->text(), DeviceErrorsText(unsigned(errors)));
        // Only the unit's acknowledgement ends the measuring state.
        QCOMPARE(Window->Measuring, acknowledged);
    }

    // Results of another run reach only the status line; the window's own fill the tables.
    void resultsAreFilteredByTheRunsId()
    {
        OpenWindow();
        SendStatus(DeviceState_Stopped);
        StartRun();
        TMeasurementResultsStruct foreign;
        static_cast<TMeasurementDataStruct&>(foreign) = Readings(230000, 2000);
        foreign.M_ID = quint16(Test->M_ID + 1);
        foreign.Status = DeviceState_Measuring;
        foreign.Avrgs = 3;
        emit Link->onGetMeasurementResultsStruct(&foreign);
        QCOMPARE(Window->label_Status->text(), QStringLiteral("Измерение:\tУсреднений: 3 / %1").arg(Test->Averages));
        QCOMPARE(DataCell(0, 1), QString());
        QVERIFY(!Window->ResultsAdd.Add_DateTime.isValid());
        QVERIFY(!Enabled(TemplateButton_Ok));

        Unit->Data = Readings(230000, 2000);
        Poll();
        QVERIFY(Window->ResultsAdd.Add_DateTime.isValid());
        QVERIFY(!DataCell(0, 1).isEmpty());
        QCOMPARE(CalcValue(0), Fixed6(115));
        QVERIFY(Enabled(TemplateButton_Ok));

        // A second start reuses the start dialog and takes a new id: late results of the first
        // run are foreign now.
        const quint16 first = Test->M_ID;
        TTemplateWin* dialog = Window->StartDialogFrame();
        QVERIFY(dialog);
        AnswerStopAsTheEmulatedUnit(Link.get());
        QVERIFY(!Window->Measuring);
        PressStartAgain();
        QVERIFY(Unit->Pump());
        QVERIFY(Window->Measuring);
        QCOMPARE(Window->StartDialogFrame(), dialog);
        QVERIFY(Test->M_ID != first);
        QCOMPARE(CalcValue(0), QString());
        foreign.M_ID = first;
        emit Link->onGetMeasurementResultsStruct(&foreign);
        QCOMPARE(CalcValue(0), QString());
    }

    // A record of the run without readings replaces the window's record, but not what is
    // shown, and gives nothing to save.
    void recordWithoutReadingsIsNotShown()
    {
        OpenWindow();
        SendStatus(DeviceState_Stopped);
        StartRun();
        Unit->Data = TMeasurementDataStruct();
        Poll();
        QCOMPARE(Window->Results.counter, 0);
        QCOMPARE(Window->Results.M_ID, Test->M_ID);
        QVERIFY(Window->ResultsAdd.Add_DateTime.isValid());
        QCOMPARE(DataCell(0, 1), QString());
        QCOMPARE(CalcValue(0), QString());
        QVERIFY(!Enabled(TemplateButton_Ok));
        // OK does nothing then, enabled or not: no dialog opens.
        TModalScript none({});
        Window->SaveUserMeasurement();
        none.Finish();
    }

    // Start over a record that was not saved asks first; "Нет" keeps the record, its save and
    // the run's id, "Да" blanks the window. A window that shows nothing offers no save, and OK
    // then writes nothing: not the record of the run before.
    void startOverAnUnsavedRecordAsksFirst_data()
    {
        QTest::addColumn<bool>("savedFirst");
        QTest::addColumn<QString>("answer"); // empty: no question
        QTest::newRow("not saved, kept") << false << "Нет";
        QTest::newRow("not saved, dropped") << false << "Да";
        QTest::newRow("saved") << true << "";
    }

    void startOverAnUnsavedRecordAsksFirst()
    {
        QFETCH(bool, savedFirst);
        QFETCH(QString, answer);
        OpenWindow();
        SendStatus(DeviceState_Stopped);
        StartRun();
        Unit->Data = Readings(230000, 2000);
        Poll();
        AnswerStopAsTheEmulatedUnit(Link.get());
        QVERIFY(!Window->Measuring);
        QVERIFY(Enabled(TemplateButton_Start));
        QVERIFY(Enabled(TemplateButton_Ok));
        if (savedFirst)
            Save(QStringLiteral("первое"));
        Test->EnsureLoaded();
        const qsizetype children = Test->Children.size();
        const QString voltage = DataCell(0, 1);
        QVERIFY(!voltage.isEmpty());
        const quint16 runId = Test->M_ID;

        // The start dialog, if it comes, is refused: the window stays as the start left it.
        QStringList texts;
        QList<TModalExpectation> expected;
        if (!answer.isEmpty())
            expected << ExpectStartQuestion(&texts, answer);
        const bool starts = answer != QStringLiteral("Нет");
        if (starts)
            expected << ExpectModalOf<TTestsSchedulerWin>(
                [](TTestsSchedulerWin* page) { page->Frame()->Buttons[TemplateButton_Stop]->click(); });
        {
            TModalScript script(expected);
            Frame->Buttons[TemplateButton_Start]->click();
            script.Finish();
        }
        if (!answer.isEmpty())
            QCOMPARE(texts, QStringList{QStringLiteral("Результаты измерения не сохранены. Начать измерение заново?")});
        if (!starts) {
            QCOMPARE(DataCell(0, 1), voltage);
            QCOMPARE(CalcValue(0), Fixed6(115));
            QCOMPARE(Test->M_ID, runId);
            QVERIFY(Enabled(TemplateButton_Ok));
            QVERIFY(Window->Unsaved.IsUnsaved());
            return;
        }
        QVERIFY(Test->M_ID != runId);
        QCOMPARE(DataCell(0, 1), QString());
        QCOMPARE(CalcValue(0), QString());
        QVERIFY(!Enabled(TemplateButton_Ok));
        QVERIFY(!Window->Unsaved.IsUnsaved());
        {
            TModalScript none({});
            Window->SaveUserMeasurement();
            none.Finish();
        }
        QCOMPARE(Test->Children.size(), children);
        // Nothing is left to ask about at the close, once the unit has taken the stop.
        Unit->Pump();
        QVERIFY(Enabled(TemplateButton_Cancel));
        QSignalSpy finished(Frame.get(), &QDialog::finished);
        {
            TModalScript none({});
            Frame->Buttons[TemplateButton_Cancel]->click();
            none.Finish();
        }
        QCOMPARE(finished.count(), 1);
    }

    void closeAgainstCancel_data()
    {
        QTest::addColumn<bool>("measuring");
        QTest::addColumn<bool>("closeEvent");
        QTest::newRow("close event while measuring") << true << true;
        QTest::newRow("close event while idle") << false << true;
        QTest::newRow("Cancel while idle") << false << false;
    }

    // Every end of the frame asks a live run to stop; only the close event resets the mask.
    void closeAgainstCancel()
    {
        QFETCH(bool, measuring);
        QFETCH(bool, closeEvent);
        OpenWindow();
        SendStatus(DeviceState_Stopped);
        if (measuring) {
            StartRun();
            QVERIFY(!Enabled(TemplateButton_Cancel));
        }
        const int mask = 0x1234;
        Link->ErrorMask = mask;
        Link->Queue.clear();
        QSignalSpy finished(Frame.get(), &QDialog::finished);
        if (closeEvent) {
            QCloseEvent event;
            event.ignore();
            QCoreApplication::sendEvent(Frame.get(), &event);
            QVERIFY(event.isAccepted());
        } else {
            QVERIFY(Enabled(TemplateButton_Cancel));
            Frame->Buttons[TemplateButton_Cancel]->click();
        }
        QVERIFY(!finished.isEmpty());
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_Stop), size_t(1));
        QCOMPARE(Link->ErrorMask, closeEvent ? ErrorMask_Idle : mask);
    }

    // The Stop button ends a run on the loopback unit however the unit's answer to the stop is
    // late or lost, and when the unit is out of reach as the stop is sent.
    void stopButtonEndsTheRun_data() { AddStopAnswerRows(); }

    void stopButtonEndsTheRun()
    {
        QFETCH(TFakeUnitReply, reply);
        QFETCH(int, actingStop);
        QFETCH(int, unreachableMs);
        std::unique_ptr<TLoopbackUnit> unit = RunOnLoopbackUnit();
        QVERIFY(unit);
        QVERIFY(!Enabled(TemplateButton_Cancel));
        QVERIFY(!Enabled(TemplateButton_Start));
        unit->Server.QueueReply("POST", "stop", reply);
        unit->ActingStop = actingStop;
        QSignalSpy stopped(Link.get(), &THardwareInterface::onStopMeasurement);
        qint64 stoppedAt = -1;
        connect(Link.get(), &THardwareInterface::onStopMeasurement, unit.get(), [&] { stoppedAt = Clock.Now(); });
        if (unreachableMs > 0)
            QVERIFY(unit->Server.UnreachableFor(unreachableMs));
        Frame->Buttons[TemplateButton_Stop]->click();
        QTRY_VERIFY_WITH_TIMEOUT(!Window->Measuring, 60000);
        // A few more polls: the run ended once, and the unit heard no more stops.
        QVERIFY(unit->HearsNoMoreStops());
        CheckRunEnded(*unit, stopped);
        QVERIFY2(unit->FewStopsAndPromptEnd(stoppedAt), qPrintable(unit->Server.RequestNames().join(", ")));
        QVERIFY(Enabled(TemplateButton_Ok));
        QVERIFY(!DataCell(0, 1).isEmpty());
    }

    // The operator refuses the start dialog after the start went out (its answer lost): the
    // unit gets its stop and the window is idle again.
    void refusedStartDialogStopsTheStartedUnit()
    {
        TLoopbackUnit unit(Link.get(), &Clock, [this] {
            if (Window)
                Window->Tick();
        });
        unit.Server.SetReply("POST", "start", TFakeUnitReply::NoReply());
        QVERIFY(unit.Start());
        OpenWindow();
        QTRY_VERIFY_WITH_TIMEOUT(Enabled(TemplateButton_Start), 10000);
        QSignalSpy stopped(Link.get(), &THardwareInterface::onStopMeasurement);
        TModalScript script({ExpectModalOf<TTestsSchedulerWin>([&](TTestsSchedulerWin* page) {
            QVERIFY(Link->StartMeasurementHardware(nullptr));
            QTRY_VERIFY_WITH_TIMEOUT(unit.Measuring, 10000);
            page->Frame()->Buttons[TemplateButton_Stop]->click();
        })});
        Frame->Buttons[TemplateButton_Start]->click();
        script.Finish();
        QVERIFY(Window->StartDialogFrame()->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(stopped.count() == 1, 20000);
        CheckRunEnded(unit, stopped);
        QCOMPARE(unit.Stops, 1);
    }

    // A unit that stays away: after the link's no-answer limit the window says so and may be
    // closed, asking first for the readings not saved; the stop reaches the unit once it is back.
    void unitThatStaysAwayLetsTheWindowClose()
    {
        std::unique_ptr<TLoopbackUnit> unit = RunOnLoopbackUnit();
        QVERIFY(unit);
        CheckUnitAwayLetsTheWindowClose(
            *unit, Link.get(), Clock, Frame.get(), Window->label_Error, [this] { return !DataCell(0, 1).isEmpty(); },
            true);
    }

    // The unit takes the Stop and switches off for good: Cancel stays off until the stop is
    // overdue, then the window says so and closes (asking for the readings), its Start off.
    void overdueStopLetsTheWindowClose()
    {
        std::unique_ptr<TLoopbackUnit> unit = RunOnLoopbackUnit();
        QVERIFY(unit);
        CheckOverdueStopLetsTheWindowClose(
            *unit, Link.get(), Clock, Frame.get(), Window->label_Status,
            [this] { return !Enabled(TemplateButton_Cancel) && Window->Measuring; },
            [this] {
                TModalScript script({ExpectMessage(nullptr, QStringLiteral("Да"))});
                Frame->Buttons[TemplateButton_Cancel]->click();
                script.Finish();
            });
    }

    // The notice that the stop waits for the unit comes with the link's first failed attempt, not
    // with a poll of the window.
    void stopNoticeFollowsTheLink()
    {
        std::unique_ptr<TLoopbackUnit> unit = RunOnLoopbackUnit();
        QVERIFY(unit);
        CheckStopNoticeFollowsTheLink(
            *unit, Link.get(), Frame.get(), Window->label_Status, &Polling, [this] { return !Window->Measuring; });
    }

    // A window closed while its stop met a pulled cable: a new one offers no Start while that
    // stop stays in the link, and offers it once the unit is back and the stop has settled; its
    // run then goes on (measured, the link started, the blue lamp blinking) until its own Stop.
    void newWindowOffersStartOnlyOnceAnEarlierStopSettled()
    {
        std::unique_ptr<TLoopbackUnit> unit = RunOnLoopbackUnit();
        QVERIFY(unit);
        QVERIFY(unit->Server.SetRefusing(true));
        Frame->Buttons[TemplateButton_Stop]->click();
        QTRY_VERIFY_WITH_TIMEOUT(Link->NoAnswerSince.has_value(), 10000);
        QVERIFY(Link->StopState().Holds());
        Frame.reset();
        Window = nullptr;

        OpenWindow();
        QSignalSpy errors(Link.get(), &THardwareInterface::onError);
        QTRY_VERIFY_WITH_TIMEOUT(errors.count() >= 2, 20000);
        QVERIFY(!Enabled(TemplateButton_Start));
        QSignalSpy stopped(Link.get(), &THardwareInterface::onStopMeasurement);
        QVERIFY(unit->Server.SetRefusing(false));
        QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(Enabled(TemplateButton_Start), 10000);
        // The earlier run's last record, read once the unit was back, may stand in the window.
        if (Window->Unsaved.IsUnsaved())
            PressStartAgain();
        else
            PressStart();
        QTRY_VERIFY_WITH_TIMEOUT(unit->Measuring && Window->Measuring, 20000);
        QCOMPARE(unit->Server.RequestNames().filter("POST").mid(1), (QStringList{"POST stop", "POST start"}));
        // Three more polls of the measuring window: no stop, no end.
        const int stops = unit->Stops;
        const int polls = unit->Server.Count("GET", "results");
        QTRY_VERIFY_WITH_TIMEOUT(unit->Server.Count("GET", "results") >= polls + 3, 20000);
        QCOMPARE(unit->Stops, stops);
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(Link->HardwareState, THardwareInterface::HardwareState_Started);
        QCOMPARE(Link->LedState[THardwareInterface::Led_Blue], LedState_Blink);
        QVERIFY(!Enabled(TemplateButton_Start));

        Frame->Buttons[TemplateButton_Stop]->click();
        QTRY_VERIFY_WITH_TIMEOUT(!Window->Measuring, 20000);
        CheckRunEnded(*unit, stopped, 2);
    }

    // The save writes the record shown when OK was pressed, not one that arrived while the
    // operator confirmed; no save writes over a file; the newer record can be saved next.
    void saveWritesTheRecordShownAtOk()
    {
        LastTempAir = 17.5;
        LastTempObj = 31;
        OpenWindow();
        SendStatus(DeviceState_Stopped);
        StartRun();
        Unit->Data = Readings(230000, 2000);
        Poll();
        // Files of the coming minutes are taken already.
        const QDateTime now = QDateTime::currentDateTime();
        QStringList taken;
        for (int second = 0; second < 120; ++second)
            taken << QFileInfo(Env->WriteMeasurement(UserTestDir, now.addSecs(second), QStringLiteral("user"),
                                   QJsonObject{{"Taken", second}}))
                         .fileName();
        Test->EnsureLoaded();
        const qsizetype before = Test->Children.size();

        Save(QStringLiteral("первое"), [this] {
            Unit->Data = Readings(115000, 2000);
            Poll();
        });
        QCOMPARE(Test->Children.size(), before + 1);
        TMeasurementLevel* first = LastMeasurement();
        QVERIFY(first);
        QVERIFY(!taken.contains(QFileInfo(first->Path).fileName()));
        QCOMPARE(first->Comment, QStringLiteral("первое"));
        // The temperatures confirmed last were offered and kept.
        QCOMPARE(first->ResultsAdd.Add_TempAir, 17.5);
        QCOMPARE(first->ResultsAdd.Add_TempObj, 31.0);
        QCOMPARE(first->Results.Channels[0].UA, 230000.0);
        QCOMPARE(first->M_ID, Test->M_ID);
        QCOMPARE(first->TestMode, int(TDevice::Test_User));
        QCOMPARE(Test->DateTime, first->DateTime);
        // The window shows the newer record, which is not saved yet.
        QCOMPARE(CalcValue(0), Fixed6(57.5));
        QVERIFY(Enabled(TemplateButton_Ok));
        for (int second = 0; second < taken.size(); ++second)
            QCOMPARE(Env->ReadJson(UserTestDir + QLatin1Char('/') + taken[second]), (QJsonObject{{"Taken", second}}));

        Save(QStringLiteral("второе"));
        TMeasurementLevel* second = LastMeasurement();
        QVERIFY(second && second != first);
        QVERIFY(second->Path != first->Path);
        QCOMPARE(second->Results.Channels[0].UA, 115000.0);
        QVERIFY(!Enabled(TemplateButton_Ok));
        // The next record with readings offers saving again.
        Poll();
        QVERIFY(Enabled(TemplateButton_Ok));
    }

    // A viewed measurement shows the settings stored with it, whatever the test says now.
    void viewShowsTheStoredSettings()
    {
        TMeasurementSettingsStruct stored;
        stored.TestMode = 258; // a DC source mode; the test is of type 21, AC
        stored.Regime = 1;
        stored.Phase = 2;
        TMeasurementResultsStruct results;
        results.Errors = DeviceError_EmergencyButton;
        results.Metod = 258;
        results.counter = 1;
        results.FREQ = 0;
        results.Channels[0] = {500, 0, 100, 0};
        QJsonObject json{{"DeviceVersion", 100}};
        stored.SaveToJSON(json);
        results.SaveToJSON(json);
        const QDateTime date(QDate(2025, 5, 5), QTime(10, 0, 0));
        const QString fileName
            = QFileInfo(Env->WriteMeasurement(UserTestDir, date, QStringLiteral("user"), json)).fileName();
        Test->EnsureLoaded();
        TMeasurementLevel* node = nullptr;
        for (TDBLevel* child : std::as_const(Test->Children)) {
            if (QFileInfo(child->Path).fileName() == fileName)
                node = dynamic_cast<TMeasurementLevel*>(child);
        }
        if (!node) {
            node = new TMeasurementLevel(Test, fileName);
            Test->AppendChild(node);
        }
        QCOMPARE(Test->Phase, 0);
        SetChoice({0x11300});
        DeviceLocker.Locked = true;

        OpenFrame();
        Window->LoadMeasurement(node, nullptr);
        QVERIFY(!MeasurementBusy);
        QCOMPARE(Window->Settings.TestMode, 258);
        // Phase B of a DC mode: HVA is not used, phases and frequency mean nothing.
        const QColor grey(150, 150, 150);
        QCOMPARE(Window->tableWidget_Data->item(0, 0)->foreground().color(), grey);
        QVERIFY(Window->tableWidget_Data->item(1, 1)->foreground().color() != grey);
        QCOMPARE(Window->tableWidget_Data->item(1, 2)->foreground().color(), grey);
        QCOMPARE(Window->tableWidget_Data->item(0, 5)->foreground().color(), grey);
        QVERIFY(!DataCell(0, 1).isEmpty());
        QCOMPARE(DataCell(0, 2), QString());
        QCOMPARE(DataCell(0, 5), QString());
        QCOMPARE(CalcValue(0), Fixed6(5));
        QVERIFY(Window->label_Status->isHidden());
        QVERIFY(!Window->label_Error->isHidden());
        QCOMPARE(Window->label_Error->text(), DeviceErrorsText(DeviceError_EmergencyButton));
        QVERIFY(Enabled(TemplateButton_TestConfig));
        QVERIFY(Enabled(TemplateButton_Scheme));
        QVERIFY(!Enabled(TemplateButton_Start));
        QVERIFY(!Enabled(TemplateButton_Ok));

        int shownMode = 0;
        TModalScript script({ExpectModalOf<TSetupWin_UserMeasurement>([&](TSetupWin_UserMeasurement* page) {
            TMeasurementSettingsStruct shown;
            QString name;
            QString comment;
            page->FormToSettings(&shown, &name, &comment);
            shownMode = shown.TestMode;
            qobject_cast<TTemplateWin*>(page->window())->reject();
        })});
        Frame->Buttons[TemplateButton_TestConfig]->click();
        script.Finish();
        QCOMPARE(shownMode, 258);
    }

    // On the emulated unit the window starts through the start dialog's own button, shows the
    // run's readings, saves them and shows the saved measurement again.
    void runsSavesAndReopensOnTheEmulatedUnit()
    {
        AppConfig.EmulateHardware = 1;
        const auto driveLinkUntil = [this](const std::function<bool()>& done) {
            for (int tick = 0; tick < 2000 && !done(); ++tick)
                Link->Tick();
            return done();
        };
        OpenWindow();
        Window->Tick();
        QVERIFY(driveLinkUntil([this] { return Link->StatusReceived; }));
        QVERIFY(Enabled(TemplateButton_Start));
        TModalScript script({ExpectModalOf<TTestsSchedulerWin>([](TTestsSchedulerWin* page) {
            auto* button = page->findChild<QToolButton*>(QStringLiteral("toolButton_StartStop"));
            QVERIFY(button && !button->isHidden());
            button->click();
        })});
        Frame->Buttons[TemplateButton_Start]->click();
        script.Finish();
        QVERIFY(driveLinkUntil([this] { return Window->Measuring; }));
        Window->Tick();
        QVERIFY(driveLinkUntil([this] { return Enabled(TemplateButton_Ok); }));
        QCOMPARE(Window->Results.M_ID, Test->M_ID);
        const QString voltage = DataCell(0, 1);
        const QString value = CalcValue(0);
        QVERIFY(!voltage.isEmpty() && !value.isEmpty());

        Save(QStringLiteral("эмуляция"));
        TMeasurementLevel* node = LastMeasurement();
        QVERIFY(node);
        QCOMPARE(node->Comment, QStringLiteral("эмуляция"));
        Frame.reset();
        QVERIFY(!MeasurementBusy);
        OpenFrame();
        Window->LoadMeasurement(node, nullptr);
        QCOMPARE(DataCell(0, 1), voltage);
        QCOMPARE(CalcValue(0), value);
        // Closing the view clears the busy flag, as closing a run does.
        MeasurementBusy = true;
        Frame.reset();
        QVERIFY(!MeasurementBusy);
    }

    // An accepted choice is sorted, stored in the user settings file and shown; a cancelled one
    // changes nothing; an empty one leaves no row.
    void chooserChoiceIsStoredAndShown()
    {
        OpenWindow();
        const QString file = QDir(Env->DatabaseDir()).filePath(UserSettingsFileName);
        const auto choose = [this](bool accept, const std::function<void(TCalculatedParamWin*)>& edit) {
            TModalScript script({ExpectModalOf<TCalculatedParamWin>([=](TCalculatedParamWin* chooser) {
                edit(chooser);
                if (accept)
                    chooser->Frame->ui.toolButton_Ok->click();
                else
                    chooser->Frame->ui.toolButton_Cancel->click();
            })});
            Window->toolButton_Menu->click();
            script.Finish();
        };

        choose(true, [](TCalculatedParamWin* chooser) { chooser->toolButton_AddMethrology->click(); });
        const QList<int> expected{0x10001, 0x11300, 0x11311, 0x11322, 0x11333, 0x11344, 0x11355, 0x11801, 0x11812,
            0x11820, 0x11834, 0x11845, 0x11853};
        QList<int> stored(std::begin(UserSettings.CALCUSERDATA), std::end(UserSettings.CALCUSERDATA));
        QCOMPARE(stored, expected + QList<int>(CalcParamSlots - expected.size(), 0));
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QJsonArray array = QJsonDocument::fromJson(saved.readAll()).object().value("CALCUSERDATA").toArray();
        QCOMPARE(array.size(), CalcParamSlots);
        QCOMPARE(array.at(1).toInt(), 0x11300);
        QCOMPARE(Window->tableWidget_Calc->rowCount(), 12);
        QCOMPARE(Window->tableWidget_Calc->item(0, 0)->text(), CalcParamText(0x11300));

        choose(false, [](TCalculatedParamWin* chooser) { chooser->toolButton_DelAll->click(); });
        QCOMPARE(UserSettings.CALCUSERDATA[0], 0x10001);
        QCOMPARE(Window->tableWidget_Calc->rowCount(), 12);

        choose(true, [](TCalculatedParamWin* chooser) { chooser->toolButton_DelAll->click(); });
        for (int code : UserSettings.CALCUSERDATA)
            QCOMPARE(code, 0);
        QCOMPARE(Window->tableWidget_Calc->rowCount(), 0);
    }
};

QTEST_MAIN(TestResultWinUser)
#include "tst_resultwin_user.moc"
