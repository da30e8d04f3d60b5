/*
 * Checks the program of steps that a scheduler builds from measurement settings, and what can be
 * read from that program or changed in it without a run. A test fills in settings, lets
 * BuildProgram lay out the entries and then reads them by index, or flattens the whole list into
 * short text lines for comparison. Entries 0 to 2 hold the confirmation, the start position and
 * the preliminary measurement, so measurements begin at index 3 and many tests rely on that.
 * Titles come from a describer placed in a seam, while the locale and the last temperatures are
 * globals that init sets again before each row.
 */
#include "appconfigstruct.h"
#include "constants.h"
#include "deviceseams.h"
#include "fakewaveform.h"
#include "schedulertestkit.h"
#include "seamscope.h"
#include "testsscheduler.h"

#include <QtTest>

// Lets the settings travel as a test column: addColumn and QFETCH pass values through the
// meta-type system, which must know the struct.
Q_DECLARE_METATYPE(TMeasurementSettingsStruct)

namespace {
// One line per entry: kind letter, text and (for measurements) number.
QStringList Describe(const TTestsScheduler& scheduler)
{
    QStringList lines;
    // Entries of kind None are listed as well, so a line's place in the list equals the index that
    // GetStep takes.
    for (int i = 0; i < scheduler.GetStepCount(); ++i) {
        const TTestStep* step = scheduler.GetStep(i);
        switch (step->Kind) {
        case TTestStep::StepKind_None:
            lines << QStringLiteral("-");
            break;
        case TTestStep::StepKind_StartConfirm:
            lines << QStringLiteral("C");
            break;
        // Both kinds print the same letter, so a program reads alike before and after a step has
        // been measured.
        case TTestStep::StepKind_Measurement:
        case TTestStep::StepKind_Measured:
            lines << QStringLiteral("M %1 #%2").arg(TestStepText(step)).arg(step->StepNumber);
            break;
        case TTestStep::StepKind_TapSwitch:
            lines << QStringLiteral("S %1").arg(TestStepText(step));
            break;
        case TTestStep::StepKind_TapSwitchStart:
            lines << QStringLiteral("SS %1").arg(TestStepText(step));
            break;
        case TTestStep::StepKind_Preliminary:
            lines << QStringLiteral("P %1").arg(TestStepText(step));
            break;
        case TTestStep::StepKind_StopAndNext:
            lines << QStringLiteral("N %1").arg(TestStepText(step));
            break;
        case TTestStep::StepKind_FinalStop:
            lines << QStringLiteral("F %1").arg(TestStepText(step));
            break;
        case TTestStep::StepKind_Pause:
            lines << QStringLiteral("W %1").arg(TestStepText(step));
            break;
        // A kind without a letter of its own shows up as a question mark and its number, which
        // makes the comparison fail visibly instead of dropping the entry.
        default:
            lines << QStringLiteral("? %1").arg(step->Kind);
            break;
        }
    }
    return lines;
}

// Titles that show what the builder handed over: type, phase, position and frequency.
QString RecordingTitle(const TMeasurementSettingsStruct& s, const TObjectParams*, int phase)
{
    // With LTCChange 2 the swept changer is the off-circuit one, so its position is the one to
    // show. In the rows with LTCChange 2 the text "@2" therefore comes from PBVPos, while the
    // other rows show LTCPos.
    const int position = s.LTCChange == 2 ? s.PBVPos : s.LTCPos;
    QString title = QStringLiteral("t%1 p%2 @%3").arg(s.TestMode).arg(phase).arg(position);
    // The expected FRSL lines carry a title like "FRSL 50.0Гц" and no "t9 ... f50". Should the
    // builder start asking the describer for type 9 steps, this suffix would show it and the rows
    // would fail.
    if (s.TestMode == 9)
        title += QStringLiteral(" f%1").arg(s.Freq);
    return title;
}

// The set-up's step titles, standing in: they name type, phase and tap position.
class TRecordingTitles : public TMeasurementDescriber
{
public:
    QString MeasurementShortDescription(
        const TMeasurementSettingsStruct& s, const TObjectParams* object, int phase) const override
    {
        // The object is passed along but leaves no trace in the title; that the builder hands over
        // the right one is checked by titlesComeFromTheSetUpAndOtherwiseTheStartText.
        return RecordingTitle(s, object, phase);
    }
};
// The seam is given the address of this object, so it has to outlive every test; namespace scope
// gives it that.
TRecordingTitles RecordingTitles;

QStringList Lines(const char* text)
{
    // The bar separates the entries, so no expected text may contain one. Empty pieces are kept,
    // so a doubled bar would count as an extra, empty entry.
    return QString::fromUtf8(text).split(QLatin1Char('|'));
}
} // namespace

// Every test makes its own scheduler on the stack and hands it the address of Object or null. What
// the tests share beyond that are the globals and the seam, which init and cleanup put in order
// around each data row.
class TestTestProgram : public QObject
{
    Q_OBJECT

    TObjectParams Object = MakeTransformer();
    // Made in init and destroyed in cleanup, so the describer set by one row does not stay in
    // force for the next.
    std::unique_ptr<TSeamScope> Seams;

private slots:
    void init()
    {
        // FRSL titles are formatted with this locale. The C locale gives the decimal point that
        // the expected texts such as "75.5" have; a Russian one would give a comma.
        AppLocale = QLocale::c();
        // Building a winding resistance program writes its temperatures into these globals, and
        // new steps take theirs from them. Without the reset, the 20.0 expected elsewhere would
        // depend on the order of the tests.
        LastTempAir = LastTempRef = LastTempObj = 20.0;
        Seams = std::make_unique<TSeamScope>();
        Seams->Fill<TMeasurementDescriber>(TDeviceSeams::Descriptions, &RecordingTitles);
    }

    void cleanup()
    {
        Seams.reset();
        ResetAppLocale();
    }

    // Each row gives settings, whether a transformer is known, and the complete list of entries
    // expected. Storing a value in a row copies it, which is why one struct can be altered step by
    // step for the rows that follow; a field set for an earlier row stays set until it is
    // overwritten.
    void programOfEveryTestType_data()
    {
        QTest::addColumn<TMeasurementSettingsStruct>("settings");
        QTest::addColumn<bool>("withObject");
        QTest::addColumn<QStringList>("program");

        // Swept from 3 down to 1 in a single phase. Every position gets a measurement, with a
        // switch entry between neighbours, and the number after # is the position and not a
        // running count: the first measurement is #3.
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        QTest::newRow("turns ratio swept down, phase A")
            << s << true
            << Lines("C|SS Переключите РПН в положение: 3|-|M t1 p1 @3 #3|S Переключение РПН в положение: 2|"
                     "M t1 p1 @2 #2|S Переключение РПН в положение: 1|M t1 p1 @1 #1|F Остановка");
        s = TurnsRatioSweep(1, 3, 0);
        QTest::newRow("turns ratio swept up, three phases")
            << s << true
            << Lines("C|SS Переключите РПН в положение: 1|-|M t1 p0 @1 #1|S Переключение РПН в положение: 2|"
                     "M t1 p0 @2 #2|S Переключение РПН в положение: 3|M t1 p0 @3 #3|F Остановка");
        s = TurnsRatioSweep(5, 5);
        QTest::newRow("turns ratio at the current position")
            << s << true << Lines("C|SS Переключите РПН в положение: 5|-|M t1 p1 @5 #5|F Остановка");
        // The range decides and not the position stored in the settings: LTCPos is 7 here, but the
        // range 5 to 5 still gives one measurement at 5.
        s.LTCPos = 7;
        QTest::newRow("turns ratio at another single position")
            << s << true << Lines("C|SS Переключите РПН в положение: 5|-|M t1 p1 @5 #5|F Остановка");
        // Without a transformer entry 1 stays empty, as nothing tells which changer to bring to
        // its start. The switchings between the measurements come from the settings alone and
        // remain.
        s = TurnsRatioSweep(3, 1);
        QTest::newRow("turns ratio without a transformer")
            << s << false
            << Lines("C|-|-|M t1 p1 @3 #3|S Переключение РПН в положение: 2|M t1 p1 @2 #2|"
                     "S Переключение РПН в положение: 1|M t1 p1 @1 #1|F Остановка");

        // No range and no changer on the windings leave entry 1 empty even though a transformer is
        // given. The position shown, 1, is the default of the settings.
        TMeasurementSettingsStruct group;
        group.TestMode = 2;
        group.Phase = 0;
        QTest::newRow("vector group") << group << true << Lines("C|-|-|M t2 p0 @1 #1|F Остановка");

        // Phase 4 stands for three phases swept one after another. The direction turns with each
        // phase, 1 to 3, 3 to 1, 1 to 3, so a phase begins where the last one ended: after the
        // entry that switches the sources off comes a measurement at the same position, with no
        // switching between.
        TMeasurementSettingsStruct wr = TurnsRatioSweep(1, 3, 4);
        wr.TestMode = 3;
        QTest::newRow("winding resistance, phases one after another")
            << wr << true
            << Lines("C|SS Переключите РПН в положение: 1|-|M t3 p1 @1 #1|S Переключение РПН в положение: 2|"
                     "M t3 p1 @2 #2|S Переключение РПН в положение: 3|M t3 p1 @3 #3|N Отключение источников|"
                     "M t3 p2 @3 #3|S Переключение РПН в положение: 2|M t3 p2 @2 #2|"
                     "S Переключение РПН в положение: 1|M t3 p2 @1 #1|N Отключение источников|"
                     "M t3 p3 @1 #1|S Переключение РПН в положение: 2|M t3 p3 @2 #2|"
                     "S Переключение РПН в положение: 3|M t3 p3 @3 #3|F Остановка");

        // Here OLTC0 and OLTC1 bound the sweep of the off-circuit changer, because LTCChange is 2.
        // Positions form the outer loop and phases the inner one, so the changer is moved once and
        // no entry switching the sources off is needed between phases.
        TMeasurementSettingsStruct wrn;
        wrn.TestMode = 3;
        wrn.Phase = 4;
        wrn.Windings = 2;
        wrn.LTCChange = 2;
        wrn.LTCAdjust = 2;
        wrn.OLTC0 = 1;
        wrn.OLTC1 = 2;
        wrn.PBVPos = 1;
        QTest::newRow("winding resistance, all phases at each off-circuit position")
            << wrn << true
            << Lines("C|SS Переключите ПБВ в положение: 1|-|M t3 p1 @1 #1|M t3 p2 @1 #1|M t3 p3 @1 #1|"
                     "S Переключение ПБВ в положение: 2|M t3 p1 @2 #2|M t3 p2 @2 #2|M t3 p3 @2 #2|F Остановка");
        // Serial order swaps the loops: a phase goes through all positions before the next one
        // starts, in alternating directions as with the on-load changer. Phase 8 expands to the
        // pairs 5, 6 and 7.
        wrn.WindingResistance_SerialOrder = 1;
        wrn.Phase = 8;
        QTest::newRow("winding resistance, off-circuit changer in serial order")
            << wrn << true
            << Lines("C|SS Переключите ПБВ в положение: 1|-|M t3 p5 @1 #1|S Переключение ПБВ в положение: 2|"
                     "M t3 p5 @2 #2|N Отключение источников|M t3 p6 @2 #2|S Переключение ПБВ в положение: 1|"
                     "M t3 p6 @1 #1|N Отключение источников|M t3 p7 @1 #1|S Переключение ПБВ в положение: 2|"
                     "M t3 p7 @2 #2|F Остановка");

        // The three pairs are measured at one position, so all three entries share the number 1.
        TMeasurementSettingsStruct sc;
        sc.TestMode = 4;
        sc.Phase = 8;
        QTest::newRow("short circuit, the three pairs")
            << sc << false << Lines("C|-|-|M t4 p5 @1 #1|M t4 p6 @1 #1|M t4 p7 @1 #1|F Остановка");
        // Having changers on the windings is enough for a start entry, even with no sweep. With
        // LTCAdjust 3 it names both positions, "1 / 2", from the default LTCPos and the PBVPos set
        // here.
        TMeasurementSettingsStruct both = sc;
        both.Phase = 0;
        both.LTCAdjust = 3;
        both.PBVPos = 2;
        QTest::newRow("short circuit with both changers on its windings")
            << both << true << Lines("C|SS Переключите РПН и ПБВ в положение: 1 / 2|-|M t4 p0 @1 #1|F Остановка");
        // Mode 1 takes the start frequency and one step to either side: 100 - 50, 100 and 100 +
        // 50. The short circuit at the start of the program is #1, so these are numbered from #2.
        sc.Phase = 0;
        sc.FRSL_Active = 1;
        sc.FRSL_StartFreq = 100;
        sc.FRSL_StepFreq = 50;
        QTest::newRow("short circuit with three FRSL frequencies")
            << sc << false
            << Lines("C|-|-|M t4 p0 @1 #1|M FRSL 50.0Гц #2|M FRSL 100.0Гц #3|M FRSL 150.0Гц #4|F Остановка");
        // With a step of 0 the three frequencies would coincide, and a single entry is expected
        // instead of three equal ones.
        sc.FRSL_StepFreq = 0;
        QTest::newRow("FRSL around the start without a step")
            << sc << false << Lines("C|-|-|M t4 p0 @1 #1|M FRSL 100.0Гц #2|F Остановка");
        // Mode 2 measures the start frequency first and goes on at the multiples of the step: from
        // 20 by 50 the next is 50 and not 70, and the stop frequency 600 is included.
        sc.FRSL_Active = 2;
        sc.FRSL_StartFreq = 20;
        sc.FRSL_StepFreq = 50;
        sc.FRSL_StopFreq = 600;
        {
            QStringList range = Lines("C|-|-|M t4 p0 @1 #1|M FRSL 20.0Гц #2");
            // Numbers 1 and 2 belong to the short circuit and to 20 Hz. The twelve multiples from
            // 50 to 600 then take #3 to #14.
            int number = 3;
            for (int f = 50; f <= 600; f += 50)
                range << QStringLiteral("M FRSL %1.0Гц #%2").arg(f).arg(number++);
            range << QStringLiteral("F Остановка");
            QTest::newRow("FRSL range 20 to 600 by 50") << sc << false << range;
        }
        // The start is itself a multiple of the step here and must not appear twice: 50, 100, 150
        // and 200 give four entries.
        sc.FRSL_StartFreq = 50;
        sc.FRSL_StopFreq = 200;
        QTest::newRow("FRSL range starting on a multiple")
            << sc << false
            << Lines("C|-|-|M t4 p0 @1 #1|M FRSL 50.0Гц #2|M FRSL 100.0Гц #3|M FRSL 150.0Гц #4|"
                     "M FRSL 200.0Гц #5|F Остановка");
        // A step of 0 has no multiples to go on to, so the range shrinks to its start frequency
        // instead of looping.
        sc.FRSL_StepFreq = 0;
        QTest::newRow("FRSL range without a step")
            << sc << false << Lines("C|-|-|M t4 p0 @1 #1|M FRSL 50.0Гц #2|F Остановка");
        // Mode 3 takes the first FRSL_FreqTableLen entries of the table in their order and pays no
        // attention to the start, stop and step left over from the rows above. Type 12 is followed
        // by FRSL steps just as type 4 is.
        sc.FRSL_Active = 3;
        sc.FRSL_FreqTableLen = 3;
        sc.FRSL_FreqTable[0] = 25;
        sc.FRSL_FreqTable[1] = 75.5;
        sc.FRSL_FreqTable[2] = 125;
        sc.TestMode = 12;
        QTest::newRow("FRSL table after a high-current short circuit")
            << sc << false
            << Lines("C|-|-|M t12 p0 @1 #1|M FRSL 25.0Гц #2|M FRSL 75.5Гц #3|M FRSL 125.0Гц #4|F Остановка");

        // For losses phase 0 expands to three separate measurements, whereas a short circuit with
        // phase 0 stays a single one.
        TMeasurementSettingsStruct losses;
        losses.TestMode = 5;
        losses.Phase = 0;
        QTest::newRow("losses, three phases")
            << losses << false << Lines("C|-|-|M t5 p1 @1 #1|M t5 p2 @1 #1|M t5 p3 @1 #1|F Остановка");
        losses.Phase = 6;
        QTest::newRow("losses, one pair") << losses << false << Lines("C|-|-|M t5 p6 @1 #1|F Остановка");
        // Demagnetization expands phase 4 to the phases 1, 2 and 3, all under the number 1.
        TMeasurementSettingsStruct demag;
        demag.TestMode = 10;
        demag.Phase = 4;
        QTest::newRow("demagnetization") << demag << true
                                         << Lines("C|-|-|M t10 p1 @1 #1|M t10 p2 @1 #1|M t10 p3 @1 #1|F Остановка");

        // A DRM entry stands for a switching and shows the position it leads to, so the start
        // position has no measurement and there are no switch entries. Going 1, 2, 3 and back
        // gives the targets 2, 3, 2, 1. The numbers count on, here from #2, as position 2 comes up
        // twice. Entry 2 holds the step that turns the sources on.
        TMeasurementSettingsStruct drm = TurnsRatioSweep(1, 3);
        drm.TestMode = 8;
        drm.OLTCReverse = true;
        QTest::newRow("DRM up and back")
            << drm << true
            << Lines("C|SS Переключите РПН в положение: 1|P Включение источников|M t8 p1 @2 #2|M t8 p1 @3 #3|"
                     "M t8 p1 @2 #4|M t8 p1 @1 #5|F Остановка");
        drm.OLTCReverse = false;
        drm.Phase = 0;
        QTest::newRow("DRM one way, three phases")
            << drm << true
            << Lines("C|SS Переключите РПН в положение: 1|P Включение источников|M t8 p0 @2 #1|M t8 p0 @3 #2|"
                     "F Остановка");
        // The range is now 1 to 1, which leaves nothing to switch. The program still has its
        // start, its preliminary step and its final stop.
        drm.OLTC1 = 1;
        QTest::newRow("DRM without a range") << drm << true
                                             << Lines("C|SS Переключите РПН в положение: 1|P Включение источников|"
                                                      "F Остановка");

        // Measurements fall at 0, 25 and 50 s; the next would be at 75 s, past the 60 s total.
        // That makes three entries with two pauses of 25000 ms between them, and the running
        // number added to the title keeps the otherwise equal rows apart.
        TMeasurementSettingsStruct cooling;
        cooling.TestMode = 11;
        cooling.Phase = 1;
        cooling.Cooling_Interval = 25;
        cooling.Cooling_TotalTime = 1;
        QTest::newRow("cooling, every 25 s for a minute: rows of their own")
            << cooling << true
            << Lines("C|-|-|M t11 p1 @1 1 #1|W Пауза 25000 мс|M t11 p1 @1 2 #2|W Пауза 25000 мс|M t11 p1 @1 3 #3|"
                     "F Остановка");

        TMeasurementSettingsStruct other;
        // For these types the builder adds no measurement, but the confirmation and the final stop
        // still frame the program.
        for (int mode : {7, 20, 21, 256, 6}) {
            other.TestMode = mode;
            QTest::newRow(qPrintable(QStringLiteral("no steps of its own: %1").arg(mode)))
                << other << true << Lines("C|-|-|F Остановка");
        }
    }

    void programOfEveryTestType()
    {
        QFETCH(TMeasurementSettingsStruct, settings);
        QFETCH(bool, withObject);
        QFETCH(QStringList, program);
        // The scheduler gets null when the row has no transformer. QFETCH makes a local copy of
        // the settings, so BuildProgram may write into it without touching the row.
        TTestsScheduler scheduler(nullptr, withObject ? &Object : nullptr, 0);
        scheduler.BuildProgram(&settings);
        QCOMPARE(Describe(scheduler), program);
    }

    // Entries of this sweep by index: 1 start position, 3 measurement at 3, 4 switch to 2, 5
    // measurement at 2, 6 switch to 1, 7 measurement at 1.
    void stepsCarryTheirPositionsAndVoltages()
    {
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        s.Windings = 0; // HV and LV
        TTestsScheduler scheduler(nullptr, &Object, 0);
        scheduler.BuildProgram(&s);
        // The switch steps say where to go.
        QCOMPARE(scheduler.GetStep(4)->Add_LTC_Pos, 2);
        QCOMPARE(scheduler.GetStep(6)->Add_LTC_Pos, 1);
        // Each measurement carries the tap voltage of its own position.
        QCOMPARE(scheduler.GetStep(3)->HVV, 10300.0);
        // The test transformer gives 100 V per tap on the HV side, so position 2 makes 10000 + 2 *
        // 100.
        QCOMPARE(scheduler.GetStep(5)->HVV, 10200.0);
        QCOMPARE(scheduler.GetStep(7)->HVV, 10100.0);
        // Both windings are taken at the step's position: the LV changer's entry 1 here.
        QCOMPARE(scheduler.GetStep(7)->LVV, 501.0);
        // The start entry is set to the first position; the test remembers where the sweep starts.
        QCOMPARE(scheduler.GetStep(1)->LTCPos, 3);
        // BuildProgram writes the first position back into the settings of its caller, and the
        // scheduler's own count begins there too.
        QCOMPARE(s.Prev_OLTC_Pos, 3);
        QCOMPARE(scheduler.OLTCPosition(), 3);
        // Fresh steps: no id, no table, the last temperatures entered.
        QCOMPARE(scheduler.GetStep(3)->Settings().M_ID, quint16(0));
        // These values are compared on a step that has not been run; its id stays 0 until the step
        // is started.
        QCOMPARE(scheduler.GetStep(3)->Add_CoolingStartPeriod, 120);
        // This is the value init put into the last temperatures.
        QCOMPARE(scheduler.GetStep(3)->Add_TempObj, 20.0);
    }

    // With LTCActive set, each step also says which way to switch: 1 towards higher positions and
    // 2 towards lower ones. The step at 3 + i must start where the step before it ended.
    void drmStepsRecordTheirSwitching()
    {
        TMeasurementSettingsStruct s = TurnsRatioSweep(1, 3);
        s.TestMode = 8;
        s.LTCActive = 1;
        s.OLTCReverse = true;
        TTestsScheduler scheduler(nullptr, &Object, 0);
        scheduler.BuildProgram(&s);
        QVERIFY(scheduler.IsDrmTest());
        // The three arrays are read side by side: the third step goes from 3 to 2 and therefore
        // has direction 2.
        const int from[] = {1, 2, 3, 2};
        const int to[] = {2, 3, 2, 1};
        const int direction[] = {1, 1, 2, 2};
        for (int i = 0; i < 4; ++i) {
            const TTestStep* step = scheduler.GetStep(3 + i);
            QCOMPARE(step->Prev_OLTC_Pos, from[i]);
            QCOMPARE(step->LTCPos, to[i]);
            QCOMPARE(step->LTCActive, direction[i]);
            QCOMPARE(step->PowerOnMode, 1);
        }
        // The preliminary step turns the sources on like the others but must not order a
        // switching, so its LTCActive is 0 although the settings have 1.
        const TTestStep* preliminary = scheduler.GetStep(2);
        QCOMPARE(preliminary->LTCActive, 0);
        QCOMPARE(preliminary->PowerOnMode, 1);
    }

    // T1 is the reference temperature and T2 that of the object. Building the program puts them
    // both into the globals and into the new step, and the object's temperature also serves as
    // that of the cooling liquid.
    void windingResistanceTakesItsTemperatures()
    {
        TMeasurementSettingsStruct s;
        s.TestMode = 3;
        s.T1 = 25;
        s.T2 = 60;
        TTestsScheduler scheduler(nullptr, &Object, 0);
        scheduler.BuildProgram(&s);
        QCOMPARE(LastTempRef, 25.0);
        QCOMPARE(LastTempObj, 60.0);
        QCOMPARE(scheduler.GetStep(3)->Add_TempRef, 25.0);
        QCOMPARE(scheduler.GetStep(3)->Add_TempObj, 60.0);
        QCOMPARE(scheduler.GetStep(3)->Add_CoolingTempLiquid, 60.0);
    }

    void titlesComeFromTheSetUpAndOtherwiseTheStartText()
    {
        // Remembers the object it was asked about. The member is mutable because the describer's
        // method is const.
        struct TPhaseTitles : TMeasurementDescriber {
            mutable const TObjectParams* SeenObject = nullptr;
            QString MeasurementShortDescription(
                const TMeasurementSettingsStruct& s, const TObjectParams* object, int phase) const override
            {
                SeenObject = object;
                return QStringLiteral("phase %1 of %2").arg(phase).arg(s.Phase);
            }
        } titles;
        // Replaces the describer that init put into the seam, so the titles below come from this
        // one.
        Seams->Fill<TMeasurementDescriber>(TDeviceSeams::Descriptions, &titles);
        const TObjectParams*& seenObject = titles.SeenObject;
        TMeasurementSettingsStruct s;
        s.TestMode = 5;
        s.Phase = 4;
        TTestsScheduler scheduler(nullptr, &Object, 0);
        scheduler.BuildProgram(&s);
        QCOMPARE(seenObject, &Object);
        // Phase 4 in the settings becomes one step per phase, and entry 4 is the second. Both
        // numbers are 2 because the describer is given the settings of that step, not those of the
        // whole test, which would read "2 of 4".
        QCOMPARE(scheduler.GetStep(4)->Title, QStringLiteral("phase 2 of 2"));

        // With no describer the steps are left without a title, and TestStepText falls back to the
        // general start text.
        Seams->Fill<TMeasurementDescriber>(TDeviceSeams::Descriptions, nullptr);
        scheduler.BuildProgram(&s);
        QCOMPARE(TestStepText(scheduler.GetStep(4)), QStringLiteral("Старт измерения"));
    }

    // The title shows the frequency as the locale writes it, while the step keeps the plain
    // number. FRSL steps are of type 9 whatever type the test itself has.
    void frslTitlesFollowTheLocale()
    {
        AppLocale = QLocale(QLocale::Russian, QLocale::Russia);
        TMeasurementSettingsStruct s;
        s.TestMode = 4;
        s.FRSL_Active = 3;
        s.FRSL_FreqTableLen = 1;
        s.FRSL_FreqTable[0] = 62.5;
        TTestsScheduler scheduler(nullptr, &Object, 0);
        scheduler.BuildProgram(&s);
        QCOMPARE(scheduler.GetStep(4)->Title, QStringLiteral("FRSL 62,5Гц"));
        QCOMPARE(scheduler.GetStep(4)->Settings().TestMode, 9);
        QCOMPARE(scheduler.GetStep(4)->Freq, 62.5);
    }

    // An FRSL program cannot outgrow the results table, whatever the frequencies ask for.
    void frslProgramStaysWithinTheResultsTable_data()
    {
        QTest::addColumn<int>("active");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("tableLength");
        QTest::addColumn<int>("frslSteps");
        // Five places go to other entries: the three reserved ones, the short circuit and the
        // final stop. A step of 0.01 between 20 and 600 would ask for about 58000.
        QTest::newRow("range with a tiny step") << 2 << 0.01 << 0 << TTestsScheduler::MaxProgramSteps - 5;
        // Adding 1e-300 to 20 gives 20 again in double arithmetic, so a loop over the frequency
        // would not advance; the number of entries has to end it.
        QTest::newRow("range with a step too small to move")
            << 2 << 1e-300 << 0 << TTestsScheduler::MaxProgramSteps - 5;
        QTest::newRow("table length beyond the table") << 3 << 50.0 << 1000 << 64;
        // The table holds 64 frequencies. A longer length in the row above is cut to that, and a
        // negative one here counts as none.
        QTest::newRow("negative table length") << 3 << 50.0 << -7 << 0;
    }

    void frslProgramStaysWithinTheResultsTable()
    {
        QFETCH(int, active);
        QFETCH(double, step);
        QFETCH(int, tableLength);
        QFETCH(int, frslSteps);
        TMeasurementSettingsStruct s;
        s.TestMode = 4;
        s.FRSL_Active = active;
        s.FRSL_StartFreq = 20;
        s.FRSL_StopFreq = 600;
        s.FRSL_StepFreq = step;
        s.FRSL_FreqTableLen = tableLength;
        // Every entry of the table is filled, so the row that asks for 1000 entries finds a usable
        // frequency in all 64.
        for (double& f : s.FRSL_FreqTable)
            f = 50;
        TTestsScheduler scheduler(nullptr, &Object, 0);
        scheduler.BuildProgram(&s);
        QVERIFY(scheduler.GetStepCount() <= TTestsScheduler::MaxProgramSteps);
        // However many frequencies were dropped, the last entry must still switch the sources off.
        QCOMPARE(scheduler.GetStep(scheduler.GetStepCount() - 1)->Kind, int(TTestStep::StepKind_FinalStop));
        int frsl = 0;
        // Counting starts after the reserved entries, and the type tells the FRSL steps from the
        // short circuit before them.
        for (int i = 3; i < scheduler.GetStepCount(); ++i)
            frsl += scheduler.GetStep(i)->Settings().TestMode == 9 ? 1 : 0;
        QCOMPARE(frsl, frslSteps);
    }

    void longSweepStaysWithinTheResultsTable()
    {
        // Three phases of 99 measurements and 98 switchings come to 591 entries before the rest is
        // counted. The program is cut at the limit, its last place still goes to the final stop,
        // and AddStep then refuses a further entry.
        TMeasurementSettingsStruct s = TurnsRatioSweep(1, 99, 4);
        s.TestMode = 3;
        TTestsScheduler scheduler(nullptr, &Object, 0);
        scheduler.BuildProgram(&s);
        QCOMPARE(scheduler.GetStepCount(), TTestsScheduler::MaxProgramSteps);
        QCOMPARE(scheduler.GetStep(TTestsScheduler::MaxProgramSteps - 1)->Kind, int(TTestStep::StepKind_FinalStop));
        QVERIFY(!scheduler.AddStep(TTestStep::StepKind_FinalStop));
    }

    // The kinds are given as plain numbers, so a changed number in the enumeration shows up here.
    // The two changer columns serve different kinds: a switch (7) reads what is being changed, a
    // start position (8) reads what is on the windings.
    void stepTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("adjust");
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << 0 << 0 << "-";
        QTest::newRow("start confirm") << 2 << 0 << 0
                                       << "Внимание!\nУбедитесь в безо-\nпасности включения\nисточника тока/\n"
                                          "напряжения и\nнажмите кнопку СТАРТ";
        QTest::newRow("final stop") << 3 << 0 << 0 << "Остановка";
        QTest::newRow("pause") << 4 << 0 << 0 << "Пауза 2500 мс";
        QTest::newRow("wait user") << 5 << 0 << 0 << "Нажмите кнопку Начать";
        QTest::newRow("measured without title") << 6 << 0 << 0 << "Старт измерения";
        QTest::newRow("switch OLTC") << 7 << 0 << 1 << "Переключение РПН в положение: 5";
        QTest::newRow("switch NLTC") << 7 << 0 << 2 << "Переключение ПБВ в положение: 2";
        // With both changers the switch text names only the on-load position, 5, while the start
        // text four rows below gives "5 / 2".
        QTest::newRow("switch both") << 7 << 0 << 3 << "Переключение РПН и ПБВ в положение: 5";
        QTest::newRow("switch none") << 7 << 0 << 0 << "Переключение  в положение: 5";
        QTest::newRow("start OLTC") << 8 << 1 << 0 << "Переключите РПН в положение: 5";
        QTest::newRow("start NLTC") << 8 << 2 << 0 << "Переключите ПБВ в положение: 2";
        QTest::newRow("start both") << 8 << 3 << 0 << "Переключите РПН и ПБВ в положение: 5 / 2";
        QTest::newRow("start neither") << 8 << 0 << 0 << "Переключите  в положение: ";
        QTest::newRow("preliminary") << 9 << 0 << 0 << "Включение источников";
        QTest::newRow("stop and next") << 10 << 0 << 0 << "Отключение источников";
        // An unknown kind yields an empty text and not a placeholder.
        QTest::newRow("unknown") << 42 << 0 << 0 << "";
    }

    void stepTexts()
    {
        QFETCH(int, kind);
        QFETCH(int, adjust);
        QFETCH(int, change);
        QFETCH(QString, text);
        // A step made on its own has no title, so the measured row shows the fallback text. The
        // values below are the same for every row; the kind decides which of them the text uses.
        TTestStep step(kind);
        step.PauseMs = 2500;
        step.LTCAdjust = adjust;
        step.LTCChange = change;
        step.LTCPos = 5;
        step.PBVPos = 2;
        QCOMPARE(TestStepText(&step), text);
        QCOMPARE(TestStepText(nullptr), QString());
    }

    // Goes from a fresh program, where nothing counts as a result, to one with measured steps, and
    // ends with a program in which all numbers are equal.
    void queriesOverMeasuredSteps()
    {
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        TTestsScheduler scheduler(nullptr, &Object, 0);
        scheduler.BuildProgram(&s);
        QCOMPARE(scheduler.GetStepCount(), 9);
        QCOMPARE(scheduler.GetMeasurementStepCount(), 3);
        QCOMPARE(scheduler.GetResultStepCount(), 0);
        QCOMPARE(scheduler.GetFirstResultStep(), -1);
        // While nothing has been measured the current time is returned; the five seconds leave
        // room for a slow machine.
        QVERIFY(qAbs(scheduler.GetFirstMeasurementTime().secsTo(QDateTime::currentDateTime())) < 5);
        QVERIFY(!scheduler.HasSingleStepNumber());
        QVERIFY(!scheduler.GetStep(9));
        QVERIFY(!scheduler.GetStep(-1));

        const QDateTime early = QDateTime(QDate(2023, 5, 1), QTime(10, 0));
        // The step at index 5 is given the later time and the one at 7 the earlier. This separates
        // the two queries: the first result goes by index and gives 5, the first time goes by the
        // clock and gives that of entry 7.
        TTestStep* a = scheduler.GetStep(5);
        a->Kind = TTestStep::StepKind_Measured;
        a->Results().Averages = 4;
        a->Add_DateTime = early.addSecs(60);
        TTestStep* b = scheduler.GetStep(7);
        b->Kind = TTestStep::StepKind_Measured;
        b->Results().Averages = 4;
        b->Add_DateTime = early;
        // Marked as measured and dated a day earlier, but with no averages. It must count neither
        // as a result nor for the earliest time, yet it remains a measurement step.
        TTestStep* noResults = scheduler.GetStep(3);
        noResults->Kind = TTestStep::StepKind_Measured;
        noResults->Add_DateTime = early.addDays(-1);
        QCOMPARE(scheduler.GetResultStepCount(), 2);
        QCOMPARE(scheduler.GetFirstResultStep(), 5);
        QCOMPARE(scheduler.GetFirstMeasurementTime(), early);
        QCOMPARE(scheduler.GetMeasurementStepCount(), 3);

        // Phase 8 makes three measurements that all have the number 1, which is what
        // HasSingleStepNumber looks for; the sweep before had 3, 2 and 1.
        TMeasurementSettingsStruct single;
        single.TestMode = 4;
        single.Phase = 8;
        scheduler.BuildProgram(&single);
        QVERIFY(scheduler.HasSingleStepNumber());
    }

    // A limit of 9 means that the step received the norms, 5 that it kept the value it had. Entry
    // 3 is the short circuit, and the entries after it answer to type 9.
    void normsGoToStepsOfTheirType_data()
    {
        QTest::addColumn<int>("normsMode");
        QTest::addColumn<QList<double>>("limits"); // per measurement step
        QTest::newRow("short circuit norms") << 4 << QList<double>{9, 5, 5};
        QTest::newRow("FRSL norms") << 9 << QList<double>{5, 9, 9};
        QTest::newRow("no type matches all") << 0 << QList<double>{9, 9, 9};
        QTest::newRow("another type") << 1 << QList<double>{5, 5, 5};
    }

    void normsGoToStepsOfTheirType()
    {
        QFETCH(int, normsMode);
        QFETCH(QList<double>, limits);
        TMeasurementSettingsStruct s;
        s.TestMode = 4;
        s.FRSL_Active = 1;
        s.FRSL_StartFreq = 100;
        TTestsScheduler scheduler(nullptr, &Object, 0);
        scheduler.BuildProgram(&s);
        TMeasurementSettingsStruct source;
        // The settings have a TestMode of their own that hides the one in the norms. The qualified
        // name sets the type the norms are meant for; 0 there fits every step.
        source.TNormsStruct::TestMode = normsMode;
        source.Name = QStringLiteral("Шаблон");
        source.ShortCircuitVoltage_Psp = 9;
        scheduler.SetNorms(source);
        for (int i = 0; i < limits.size(); ++i) {
            const TTestStep* step = scheduler.GetStep(3 + i);
            QCOMPARE(step->ShortCircuitVoltage_Psp, limits.at(i));
            // The name must arrive together with the limit, so it matches exactly where the limit
            // is 9.
            QCOMPARE(step->Name == QStringLiteral("Шаблон"), limits.at(i) == 9);
        }
    }

    // Tap voltages of the test transformer follow the position: 10000 + 100 * n on the HV side and
    // 500 + n on the LV side.
    void nominalVoltagesFollowTheStepsPositions()
    {
        TMeasurementSettingsStruct s = TurnsRatioSweep(3, 1);
        TTestsScheduler scheduler(nullptr, &Object, 0);
        scheduler.BuildProgram(&s);
        TTestStep* step = scheduler.GetStep(3);
        // The build has already filled in the voltages. Values that cannot be right make sure that
        // the call below sets them anew.
        step->HVV = step->LVV = -1;
        // A measured position other than 0 wins over the set ones: position 4 gives 10400 and 504,
        // and PBVPos 2 has no say.
        step->Add_LTC_Pos = 4;
        step->PBVPos = 2;
        TTestStep* atPosition = scheduler.GetStep(5);
        // Without a measured position each winding goes by its own changer: 12 gives 10000 + 1200
        // and 3 gives 500 + 3.
        atPosition->Add_LTC_Pos = 0;
        atPosition->LTCPos = 12;
        atPosition->PBVPos = 3;
        scheduler.SetNominalVoltages();
        // The position measured counts for both windings.
        QCOMPARE(step->HVV, 10400.0);
        QCOMPARE(step->LVV, 504.0);
        QCOMPARE(atPosition->HVV, 11200.0);
        QCOMPARE(atPosition->LVV, 503.0); // each winding at its own changer's position

        // Without a transformer there are no tap voltages to look up, and the old value is set to
        // 0 instead of being left standing.
        TTestsScheduler withoutObject(nullptr, nullptr, 0);
        withoutObject.BuildProgram(&s);
        withoutObject.GetStep(3)->HVV = 5;
        withoutObject.SetNominalVoltages();
        QCOMPARE(withoutObject.GetStep(3)->HVV, 0.0);
    }

    // The conversion multiplies by (T0 + reference) / (T0 + object), here (235 + 20) / (235 + 45)
    // = 255 / 280. The value of type 6 is converted into the entry of type 7, and that of type 8
    // into the entry of type 9.
    void resistanceConvertsToTheReferenceTemperature()
    {
        TMeasurementSettingsStruct s;
        s.TestMode = 3;
        TTestsScheduler scheduler(nullptr, &Object, 0);
        scheduler.BuildProgram(&s);
        TTestStep* step = scheduler.GetStep(3);
        step->T0 = 235;
        step->Add_TempRef = 20;
        step->Add_TempObj = 45;
        // A reference into the step itself, so the checks after the conversion see the values it
        // wrote.
        TMeasurementResultsStruct& r = step->Results();
        r.HVVALUES = 3;
        r.LVVALUES = 4;
        r.ChannelPresent[0] = true;
        r.Values[0][0] = {6, 0, 2.8};
        r.Values[0][1] = {7, 0, 0};
        r.Values[0][2] = {8, 0, 1.4};
        r.Values[0][3] = {9, 0, 0};
        r.ChannelPresent[1] = true;
        r.Values[1][0] = {6, 0, 1.0}; // no entry of type 7: nothing changes
        r.Values[1][1] = {8, 0, 1.0};
        scheduler.RecalcResistanceToRefTemp();
        const double k = 255.0 / 280.0;
        QCOMPARE(r.Values[0][1].VALUE, 2.8 * k);
        QCOMPARE(r.Values[0][3].VALUE, 1.4 * k);
        QCOMPARE(r.Values[1][1].VALUE, 1.0);

        // A T0 of 0 turns the conversion off. The entry is cleared first, so a value appearing in
        // it would show that something was computed.
        step->T0 = 0; // no conversion
        r.Values[0][1].VALUE = 0;
        scheduler.RecalcResistanceToRefTemp();
        QCOMPARE(r.Values[0][1].VALUE, 0.0);
    }

    // A step owns the waveform its raw pointer leads to. Copying a step brings its data but not
    // the waveform, since two owners would delete it twice.
    void aStepsWaveformIsItsOwn()
    {
        // Counts the waveforms destroyed. It is declared ahead of the steps and the scheduler
        // because the fakes keep its address and write to it when they go.
        int deleted = 0;
        {
            TTestStep step(TTestStep::StepKind_Measured);
            step.GraphFile = new TFakeWaveform(&deleted);
            step.Title = QStringLiteral("x");
            TTestStep copy(step);
            QVERIFY(!copy.GraphFile);
            QCOMPARE(copy.Title, QStringLiteral("x"));
            TTestStep other(TTestStep::StepKind_Measured);
            other.GraphFile = new TFakeWaveform(&deleted);
            other = step; // the waveform it had goes, none comes
            QCOMPARE(deleted, 1);
            QVERIFY(!other.GraphFile);
        }
        // The second deletion is that of the first step at the end of its scope; the copy and the
        // assigned step have no waveform to delete.
        QCOMPARE(deleted, 2);

        TTestsScheduler scheduler(nullptr, &Object, 0);
        TMeasurementSettingsStruct s;
        s.TestMode = 2;
        scheduler.BuildProgram(&s);
        scheduler.GetStep(3)->GraphFile = new TFakeWaveform(&deleted);
        // Clearing deletes the steps along with their waveforms and leaves a scheduler with just
        // the three reserved entries.
        scheduler.ClearSteps();
        QCOMPARE(deleted, 3);
        QCOMPARE(scheduler.GetStepCount(), 3);
    }
};

// The class with Q_OBJECT is defined in this source and not in a header, so its generated
// meta-object code has to be included below it.
QTEST_MAIN(TestTestProgram)
#include "tst_testprogram.moc"
