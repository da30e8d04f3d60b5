#include "appconfigstruct.h"
#include "constants.h"
#include "databaseenv.h"
#include "databaselevel.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "manualclock.h"
#include "measurementresultsstruct.h"
#include "objectlevel.h"
#include "resultwin_measurement.h"
#include "schedulertestkit.h"
#include "statusstruct.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testsscheduler.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {
const QString Sep = QStringLiteral(" \u00BB ");
}

// The generic result window in its frame over a turns-ratio sweep of three tap positions.
class TestResultWinMeasurement : public QObject
{
    Q_OBJECT

    TManualClock Clock;
    std::unique_ptr<THardwareInterface> Link;
    std::unique_ptr<TDatabaseEnv> Env;
    TTestLevel* Test = nullptr;
    std::unique_ptr<TTemplateWin> Frame;
    TResultWin_Measurement* Window = nullptr;

    bool Enabled(int id) const { return Frame->Buttons[id]->isEnabled(); }

    QString EnabledSet() const
    {
        QStringList ids;
        for (int id :
            {TemplateButton_Ok, TemplateButton_Cancel, TemplateButton_Start, TemplateButton_Stop, TemplateButton_Report,
                TemplateButton_StartSingle, TemplateButton_StartDown, TemplateButton_StopAndNext})
            if (Enabled(id))
                ids << QString::number(id);
        return ids.join(QLatin1Char(' '));
    }

    void OpenWindow()
    {
        Frame = std::make_unique<TTemplateWin>();
        Window = new TResultWin_Measurement(Frame->ui.widgetBase);
        Frame->SetContent(Window);
        Window->SetTest(Test);
    }

    void SendStatus(int state)
    {
        Link->StatusReceived = true;
        TStatusStruct status;
        status.Status = state;
        emit Window->Scheduler()->onGetStatus(&status);
    }

private slots:
    void init()
    {
        AppConfig.EmulateHardware = 0;
        TResultWin_Measurement::SchedulerTickMs = 0;
        Link = std::make_unique<THardwareInterface>(nullptr, std::make_unique<TGpioMemory>(), 0, Clock.Function());
        HardwareInterface = Link.get();
        Env = std::make_unique<TDatabaseEnv>();
        Env->WriteSampleTree();
        QVERIFY(Env->Open());
        Test = dynamic_cast<TTestLevel*>(DatabaseRoot->FindByDisplayPath(Sep + ProductName + Sep
            + QStringLiteral("Plant A") + Sep + QStringLiteral("T1") + Sep + QStringLiteral("Ratio")));
        QVERIFY(Test);
        auto* object = static_cast<TObjectLevel*>(Test->FindParentOfType(typeid(TObjectLevel)));
        static_cast<TObjectParams&>(*object) = MakeTransformer();
        TurnsRatioSweep(3, 1).CopyTo(Test);
    }

    void cleanup()
    {
        Frame.reset();
        Window = nullptr;
        Env.reset();
        HardwareInterface = nullptr;
        Link.reset();
        TResultWin_Measurement::SchedulerTickMs = TTestsScheduler::DefaultTickIntervalMs;
    }

    // Before the unit's first status nothing can start; the first status offers the starts,
    // also without a run having stopped before.
    void startsComeWithTheFirstStatus()
    {
        OpenWindow();
        QVERIFY(MeasurementBusy);
        QCOMPARE(Window->label_Status->text(), HardwareInitNotice);
        QCOMPARE(EnabledSet(), QStringLiteral("10 12"));
        QVERIFY(!Window->tableWidget_LTC->isHidden());
        QCOMPARE(Window->tableWidget_LTC->rowCount(), 3);
        SendStatus(DeviceState_Stopped);
        QCOMPARE(EnabledSet(), QStringLiteral("10 11 12 22 23"));
        QCOMPARE(Window->label_Status->text(), QStringLiteral("Остановлено"));
        Frame.reset();
        QVERIFY(!MeasurementBusy);
    }

    void resultOfAnotherMeasurementIsNotStored()
    {
        OpenWindow();
        SendStatus(DeviceState_Stopped);
        TTestsScheduler* program = Window->Scheduler();
        program->Running = true;
        program->CurrentStep = 3;
        program->GetStep(3)->Settings().M_ID = 7;
        TMeasurementResultsStruct result;
        result.M_ID = 8;
        result.Averages = 1;
        result.Status = DeviceState_Measuring;
        result.Avrgs = 1;
        Window->onGetResult(&result);
        QVERIFY(!Enabled(TemplateButton_StopAndNext));
        // Its status part still reaches the status line.
        QCOMPARE(Window->label_Status->text(), QStringLiteral("Измерение:\tУсреднений: 1 / %1").arg(Test->Averages));
        result.M_ID = 7;
        result.HVCH = 1;
        result.HVVALUES = 1;
        result.ChannelPresent[0] = true;
        result.Values[0][0] = {1, 1, 103.0};
        Window->onGetResult(&result);
        QVERIFY(Enabled(TemplateButton_StopAndNext));
        QCOMPARE(Window->CurrentStepIndex(), 3);
        QVERIFY(Window->tableWidget_Results->rowCount() > 0);
        program->Running = false;
    }

    void closeWhenIdleRestoresTheIdleMask()
    {
        OpenWindow();
        Link->ErrorMask = 0;
        QCloseEvent event;
        Window->onCloseEvent(&event);
        QVERIFY(event.isAccepted());
        QCOMPARE(Link->ErrorMask, ErrorMask_Idle);
    }
};

QTEST_MAIN(TestResultWinMeasurement)
#include "tst_resultwin_measurement.moc"
