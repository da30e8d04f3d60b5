#include "deviceseams.h"
#include "measurementsettingsstruct.h"
#include "objectparams.h"
#include "seamscope.h"
#include "setuphelpers.h"
#include "setupservices.h"
#include "testsscheduler.h"

#include <QtTest>

Q_DECLARE_METATYPE(TMeasurementSettingsStruct)

namespace {
// A transformer with the given connections of HV, MV and LV in the given phase notation.
TObjectParams Transformer(int windings, int hv, int mv, int lv, int notation = 0, int phases = 0)
{
    TObjectParams object;
    object.Windings = windings;
    object.Phases = phases;
    object.VectorGroup[0] = hv;
    object.VectorGroup[1] = mv;
    object.VectorGroup[2] = lv;
    object.PhasesMark = notation;
    object.UpdateTerminalNames();
    return object;
}

TMeasurementSettingsStruct Settings(int testMode, int windings = 0)
{
    TMeasurementSettingsStruct s;
    s.TestMode = testMode;
    s.Windings = windings;
    return s;
}
} // namespace

class TestSetupHelpers : public QObject
{
    Q_OBJECT

private slots:
    void shortDescription_data()
    {
        QTest::addColumn<TMeasurementSettingsStruct>("settings");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("windings");
        QTest::addColumn<QList<int>>("groups");
        QTest::addColumn<int>("phases");
        QTest::addColumn<QString>("text");

        const QList<int> ynYnYn{0, 0, 0};
        const QList<int> yYD{2, 2, 1};
        const QList<int> dDd{1, 1, 1};

        // Method prefixes; a type without one names nothing else.
        QTest::newRow("user measurement") << Settings(21) << 1 << 2 << ynYnYn << 0 << "Измер. ";
        QTest::newRow("vector group, no phase") << Settings(2) << 0 << 2 << ynYnYn << 0 << "Группа ";
        QTest::newRow("demagnetization needs no blank") << Settings(10) << 1 << 2 << ynYnYn << 0 << "Размагн.A";
        QTest::newRow("cooling") << Settings(11) << 0 << 2 << ynYnYn << 0 << "Охл. ";
        QTest::newRow("vibration") << Settings(7) << 3 << 2 << ynYnYn << 0 << "Пресс. C";
        QTest::newRow("high-current short circuit") << Settings(12) << 2 << 2 << ynYnYn << 0 << "Напр.КЗ B";
        QTest::newRow("FRSL") << Settings(9) << 0 << 2 << ynYnYn << 0 << "FRSL ";

        // Turns ratio: the first winding of the pair; line pairs on a delta or star winding.
        QTest::newRow("turns ratio, HV star with neutral") << Settings(1) << 1 << 2 << ynYnYn << 0 << "КТ A";
        QTest::newRow("turns ratio, HV star, pair code") << Settings(1) << 6 << 2 << yYD << 0 << "КТ B-C";
        QTest::newRow("turns ratio, MV-LV pair names MV") << Settings(1, 2) << 3 << 3 << yYD << 0 << "КТ c1-a1";

        // Winding resistance: the selected winding.
        QTest::newRow("resistance, LV delta, one phase") << Settings(3, 2) << 2 << 2 << dDd << 0 << "Сопр. b-c";
        QTest::newRow("resistance, neutral star pair") << Settings(3, 0) << 7 << 2 << ynYnYn << 0 << "Сопр. C-A";
        QTest::newRow("resistance, delta pair names the first") << Settings(3, 0) << 5 << 2 << dDd << 0 << "Сопр. A-B";
        QTest::newRow("resistance, IEC notation") << Settings(3, 0) << 1 << 2 << ynYnYn << 1 << "Сопр. 1U";

        // No-load losses: the measured pair and the shorted phase.
        QTest::newRow("no-load, LV star with neutral") << Settings(5) << 2 << 2 << ynYnYn << 0 << "ХХ b-c (a-n зак.)";
        QTest::newRow("no-load, LV delta") << Settings(5) << 2 << 2 << dDd << 0 << "ХХ b-c (c-a зак.)";
        QTest::newRow("no-load, LV delta, pair C-A") << Settings(5) << 7 << 2 << dDd << 0 << "ХХ c-a (a-b зак.)";
        QTest::newRow("no-load, LV star without neutral")
            << Settings(5) << 5 << 2 << QList<int>{2, 2, 2} << 0 << "ХХ a-b-b-c";
        QTest::newRow("no-load, MV of three windings")
            << Settings(5, 1) << 1 << 3 << QList<int>{0, 2, 0} << 0 << "ХХ a1-b1";
        QTest::newRow("no-load, NEMA notation") << Settings(5) << 0 << 2 << ynYnYn << 2 << "ХХ X1-X2 (X3-n зак.)";
    }

    void shortDescription()
    {
        QFETCH(TMeasurementSettingsStruct, settings);
        QFETCH(int, code);
        QFETCH(int, windings);
        QFETCH(QList<int>, groups);
        QFETCH(int, phases);
        QFETCH(QString, text);
        const TObjectParams object = Transformer(windings, groups[0], groups[1], groups[2], phases);
        QCOMPARE(MeasurementShortDescription(settings, &object, code), text);
    }

    void singlePhaseNoLoad()
    {
        TObjectParams object = Transformer(2, 0, 0, 0, 0, 1);
        QCOMPARE(MeasurementShortDescription(Settings(5), &object, 2), QStringLiteral("ХХ a-n"));
    }

    void tapSuffix_data()
    {
        QTest::addColumn<int>("testMode");
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("oltc1");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("resistance over a range of the on-load changer") << 3 << 1 << 9 << 1 << "Сопр. A РПН 5";
        QTest::newRow("resistance at one position") << 3 << 1 << 1 << 1 << "Сопр. A";
        QTest::newRow("off-circuit changer") << 1 << 2 << 5 << 0 << "КТ  ПБВ 2";
        QTest::newRow("both changers") << 4 << 3 << 5 << 0 << "Напр.КЗ  РПН и ПБВ 5";
        QTest::newRow("no changer named") << 4 << 0 << 5 << 0 << "Напр.КЗ   5";
        QTest::newRow("DRM names the switching") << 8 << 1 << 9 << 0 << "DRM  РПН 4 ► 5";
        QTest::newRow("no-load never has one") << 5 << 1 << 9 << 0 << "ХХ a-b (c-n зак.)";
    }

    void tapSuffix()
    {
        QFETCH(int, testMode);
        QFETCH(int, change);
        QFETCH(int, oltc1);
        QFETCH(int, code);
        QFETCH(QString, text);
        const TObjectParams object = Transformer(2, 0, 0, 0);
        TMeasurementSettingsStruct s = Settings(testMode);
        s.LTCChange = change;
        s.OLTC0 = 1;
        s.OLTC1 = oltc1;
        s.LTCPos = 5;
        s.PBVPos = 2;
        s.Prev_OLTC_Pos = 4;
        QCOMPARE(MeasurementShortDescription(s, &object, code), text);

        // Without positions there is no suffix.
        s.LTCPos = 0;
        s.PBVPos = 0;
        QVERIFY(!MeasurementShortDescription(s, &object, code).contains(QStringLiteral("РПН")));
    }

    void withoutTransformerOnlyTheMethodAndTap()
    {
        TMeasurementSettingsStruct s = Settings(3);
        s.OLTC1 = 3;
        s.LTCChange = 1;
        s.LTCPos = 2;
        QCOMPARE(MeasurementShortDescription(s, nullptr, 1), QStringLiteral("Сопр.  РПН 2"));
        QCOMPARE(MeasurementShortDescription(Settings(5), nullptr, 2), QStringLiteral("ХХ "));
        s.Windings = 7; // no such winding
        const TObjectParams object = Transformer(2, 0, 0, 0);
        QCOMPARE(MeasurementShortDescription(s, &object, 1), QStringLiteral("Сопр.  РПН 2"));
    }

    void programStepsAreTitledByTheSetUp()
    {
        TSeamScope seams;
        InstallSetupServices();
        TObjectParams object = Transformer(2, 1, 0, 0);
        object.OLTC = 0;
        object.CountTaps[0] = 9;
        TMeasurementSettingsStruct s = Settings(1);
        s.Phase = 5;
        s.LTCChange = 1;
        s.OLTC0 = 2;
        s.OLTC1 = 1;
        s.LTCPos = 2;
        TTestsScheduler scheduler(nullptr, &object, 0);
        scheduler.BuildProgram(&s);
        QCOMPARE(TestStepText(scheduler.GetStep(3)), QStringLiteral("КТ A-B РПН 2"));
        QCOMPARE(TestStepText(scheduler.GetStep(5)), QStringLiteral("КТ A-B РПН 1"));
    }
};

QTEST_MAIN(TestSetupHelpers)
#include "tst_setuphelpers.moc"
