// A stepped run stopped part-way and continued, on a program whose phases at each tap position
// share one row number (winding resistance phase by phase): the rows of a position show one
// measurement, yet a step counts as measured only once the unit has measured it.

#include "measurementfiles.h"
#include "measurementlevel.h"
#include "modaldriver.h"
#include "resultgrids.h"
#include "resultwin_measurement.h"
#include "resultwinrig.h"
#include "savemeasurementparamswin.h"
#include "schedulertestkit.h"
#include "statusstruct.h"
#include "templatewin.h"
#include "testsscheduler.h"
#include "teststep.h"
#include "testtypes.h"

#include <QApplication>
#include <QTableWidget>
#include <QtTest>

#include <functional>
#include <memory>

class TestSteppedContinue : public QObject, public TResultWinRig<TResultWin_Measurement>
{
    Q_OBJECT

    std::unique_ptr<TSignalUnit> Unit;

    TTestsScheduler* Program() const { return Window->Scheduler(); }
    bool Running() const { return Program()->IsRunning(); }

    bool TickUntil(const std::function<bool()>& done) { return ::TickUntil(Program(), *Unit, done, 1000); }

    // The program entry of a phase (1 A, 2 B, 3 C) at a tap position.
    int EntryOf(int phase, int position) const
    {
        for (int i = 3; i < Program()->GetStepCount(); ++i) {
            const TTestStep* step = Program()->GetStep(i);
            if (step->IsMeasurement() && step->Phase == phase && step->LTCPos == position)
                return i;
        }
        return -1;
    }

    // The step grid's row of a program entry.
    int GridRowOf(int entry) const
    {
        QTableWidget* grid = Window->tableWidget_LTC;
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->item(row, 0)->data(GridIdRole).toInt() == entry)
                return row;
        return -1;
    }

    // The data table's current reading of HV A.
    QString DataTableCurrent() const
    {
        const QTableWidgetItem* item = Window->tableWidget_Data->item(0, 3);
        return item ? item->text() : QString();
    }

    // Starts the program in the window, the unit having reported itself idle, and stops it with
    // the frame's Stop once the entry is measured (atStart runs as the run starts); true once the
    // run has ended so.
    bool RunAndStopOnceMeasured(int entry, const std::function<void()>& atStart = {})
    {
        Link->StatusReceived = true;
        TStatusStruct idle;
        idle.Status = DeviceState_Stopped;
        emit Program()->onGetStatus(&idle);
        Frame->Buttons[TemplateButton_Start]->click();
        if (!Running())
            return false;
        if (atStart)
            atStart();
        if (!TickUntil([&] { return Measured(entry); }))
            return false;
        Frame->Buttons[TemplateButton_Stop]->click();
        return TickUntil([this] { return !Running(); });
    }

    bool Measured(int entry) const { return Program()->GetStep(entry)->Kind == TTestStep::StepKind_Measured; }

    // The step grid's row of the entry wears the icon of a measured step.
    bool MarkedMeasured(int entry) const
    {
        const QTableWidgetItem* item = Window->tableWidget_LTC->item(GridRowOf(entry), 0);
        return item->icon().cacheKey() != 0
            && item->icon().pixmap(16).toImage()
            == QIcon(QStringLiteral(":/icons/onebit_34_ok.png")).pixmap(16).toImage();
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init()
    {
        TResultWin_Measurement::SchedulerTickMs = 0;
        QVERIFY(SetUpRig(QStringLiteral("Ratio")));
        Unit = std::make_unique<TSignalUnit>(Link.get());
        static_cast<TObjectParams&>(*TestObject()) = MakeTransformer();
        // Each phase swept over positions 1 to 3 in turn, the sources off between phases: A 1-3,
        // B 3-1, C 1-3; the three phases at a position share its row number.
        TMeasurementSettingsStruct settings = TurnsRatioSweep(1, 3, 4);
        settings.TestMode = TDevice::Test_WindingResistance;
        settings.CopyTo(Test);
    }

    void cleanup()
    {
        Unit.reset();
        TearDownRig();
        TResultWin_Measurement::SchedulerTickMs = TTestsScheduler::DefaultTickIntervalMs;
    }

    // Stopped once B2 is measured: the unmeasured steps of positions already measured show that
    // position's results but stay unmeasured, without readings of their own in the data table;
    // the window stands on the first of them, and "Продолжить измерения" measures every one and
    // no measured step again. A save holds the measured steps only.
    void continuingMeasuresEveryStepNotMeasuredYet()
    {
        Unit->ValueOf = [](int start) { return 100.0 + start; };
        Unit->Data.counter = 1;
        Unit->Data.Channels[0].IA = 2000;
        OpenFrame()->SetTest(Test);
        TSchedulerOperator operatorAtWindow(Program());
        for (int phase = 1; phase <= 3; ++phase)
            for (int position = 1; position <= 3; ++position)
                QVERIFY(EntryOf(phase, position) > 0);
        const int b2 = EntryOf(2, 2);
        const int b1 = EntryOf(2, 1);
        const int c2 = EntryOf(3, 2);

        QVERIFY(RunAndStopOnceMeasured(b2));
        QCOMPARE(Unit->Starts.size(), 5); // A1, A2, A3, B3, B2
        QCOMPARE(Program()->GetResultStepCount(), 5);
        QCOMPARE(Window->CurrentStepIndex(), b1);

        for (const int phase : {2, 3}) {
            for (int position = 1; position <= 3; ++position) {
                const int entry = EntryOf(phase, position);
                const bool measured = phase == 2 && position >= 2;
                const QByteArray where
                    = "phase " + QByteArray::number(phase) + ", position " + QByteArray::number(position);
                QVERIFY2(Measured(entry) == measured, where.constData());
                QVERIFY2(MarkedMeasured(entry) == measured, where.constData());
                Window->tableWidget_LTC->setCurrentCell(GridRowOf(entry), 0);
                // Every row shows its position's results (position 2 those of B2, the last one
                // measured there); readings only a measured step has.
                QVERIFY2(Window->tableWidget_Results->rowCount() > 0, where.constData());
                QVERIFY2(DataTableCurrent().isEmpty() != measured, where.constData());
            }
        }
        QCOMPARE(Window->Results().Value(c2, 1, 0), 105.0);

        // The save holds the five measured steps with their own values.
        TMeasurementLevel* node = SaveWithOk();
        QVERIFY(node);
        TTestsScheduler saved(nullptr, TestObject(), 0);
        TMeasurementSettingsStruct savedSettings;
        QVERIFY(LoadMeasurementFile(node, &savedSettings, &saved, nullptr, nullptr));
        QCOMPARE(saved.GetResultStepCount(), 5);
        QList<double> values;
        for (int i = 3; i < saved.GetStepCount(); ++i)
            if (saved.GetStep(i)->IsMeasurement())
                values << saved.GetStep(i)->Results().Values[0][0].VALUE;
        QCOMPARE(values, (QList<double>{101, 102, 103, 104, 105}));

        // Continued from where the stop left the window.
        Window->tableWidget_LTC->setCurrentCell(GridRowOf(b1), 0);
        Frame->Buttons[TemplateButton_StartDown]->click();
        QVERIFY(Running());
        QVERIFY(TickUntil([this] { return !Running(); }));
        QCOMPARE(Unit->Starts.size(), 9); // B1, C1, C2, C3
        QCOMPARE(Program()->GetResultStepCount(), 9);
        for (int phase = 1; phase <= 3; ++phase)
            for (int position = 1; position <= 3; ++position)
                QVERIFY(Measured(EntryOf(phase, position)) && MarkedMeasured(EntryOf(phase, position)));
        // Position 2 shows C2's measurement now, the eighth start's.
        QCOMPARE(Window->Results().Value(c2, 1, 0), 108.0);
        QCOMPARE(Window->Results().Value(b2, 1, 0), 108.0);
    }

    // A row the operator picked during the run stays picked after the stop.
    void operatorsPickHoldsOverTheStop()
    {
        OpenFrame()->SetTest(Test);
        TSchedulerOperator operatorAtWindow(Program());
        const int picked = GridRowOf(EntryOf(3, 3));
        QVERIFY(RunAndStopOnceMeasured(EntryOf(1, 2), [&] {
            Window->tableWidget_LTC->setCurrentCell(picked, 0);
            emit Window->tableWidget_LTC->cellClicked(picked, 0);
        }));
        QVERIFY(!Measured(EntryOf(1, 3)));
        QCOMPARE(Window->tableWidget_LTC->currentRow(), picked);
    }
};

QTEST_MAIN(TestSteppedContinue)
#include "tst_steppedcontinue.moc"
