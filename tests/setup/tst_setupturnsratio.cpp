// The turns ratio and vector group page: the fields it writes, records read back, the winding
// pairs, phases and source ranges, the tap changers of the tested pair and the check behind OK.
#include "pagetestkit.h"
#include "setuphelpers.h"
#include "setuptestkit.h"
#include "setupwin_turnsratio.h"
#include "testlevel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include <functional>

// Lets a whole record travel in a QTest data column. The macro has to stand at global scope,
// before the record type is used with addColumn and QFETCH.
Q_DECLARE_METATYPE(TMeasurementSettingsStruct)

namespace {
// An unscoped enum, so the data rows can carry a kind as a plain int column without registering
// another type.
enum TPlate {
    OltcOnHv,    // two windings, the OLTC on HV (19 taps, nominal 10)
    BothOnPair,  // two windings, the OLTC on HV and the NLTC on LV (5 taps)
    OltcOnMv,    // three windings, the OLTC on MV (7 taps)
    SinglePhase, // single-phase, the OLTC on HV
    Split,       // LV split in two, no changers
    Plain,       // two windings, no changers
};

// Builds the nameplate for a kind. Some cases adjust the two-winding default and others replace it
// entirely. OLTC and NLTC hold the index of the winding the changer sits on: 0 is HV, 1 is MV, 2
// is LV, and -1 means none.
TObjectParams Plate(int kind)
{
    TObjectParams p = Nameplate(2, 0, 0, 1, 0, 0, -1);
    switch (kind) {
    case OltcOnHv:
        p.OLTC = 0;
        break;
    case BothOnPair:
        p.OLTC = 0;
        p.NLTC = 2;
        break;
    case OltcOnMv:
        p = Nameplate(3, 0, 1, 1, 0, 0, 1);
        p.CountTaps[1] = 7;
        p.NominalTap[1] = 4;
        break;
    case SinglePhase:
        p = Nameplate(2, 0, 0, 0, 0, 1, 0);
        break;
    case Split:
        p = Nameplate(4, 0, 1, 1);
        break;
    default:
        break;
    }
    // Set after the switch because several cases assign a whole new nameplate, which would
    // overwrite an earlier value. 60 matches the frequency in ValidRecord.
    p.Frequency = 60.0;
    return p;
}

// Fills a record the page is expected to write back unchanged, so that tests need to set just the
// fields they are about. Both range ends equal the tap position 1, as the page writes them when no
// range is chosen, and the voltage of 120 fits the first source range as well.
void ValidRecord(int type, TMeasurementSettingsStruct* s)
{
    s->TestMode = type;
    s->TrType = 0;
    s->Phase = 0;
    s->HVLVTest = 0;
    s->Regime = 0;
    s->Freq = 60.0;
    s->Voltage = 120.0;
    s->LTCPos = 1;
    s->LTCActive = 0;
    s->OLTC0 = 1;
    s->OLTC1 = 1;
    s->LTCPulse = 2000;
    s->LTCSwitch = 7000;
    s->PBVPos = 1;
    s->Windings = 0;
    // The vector group, type 2, is written with 0 here, so a record with 1 would not read back
    // unchanged.
    s->LTCAdjust = type == 2 ? 0 : 1;
    s->LTCChange = 0;
    s->Averages = 4;
}

using TPage = TOpenedPage<TSetupWin_TurnsRatio>;

// The keys the page writes besides the norm choice, kept in alphabetical order. The comparison is
// exact, so a key that is no longer written fails the test just as an extra one does.
const QStringList WrittenKeys
    = {"Averages", "Freq", "HVLVTest", "LTCActive", "LTCAdjust", "LTCChange", "LTCPos", "LTCPulse", "LTCSwitch",
        "OLTC0", "OLTC1", "PBVPos", "Phase", "Regime", "TestMode", "TrType", "Voltage", "Windings"};
} // namespace

class TestSetupTurnsRatio : public QObject
{
    Q_OBJECT

    std::unique_ptr<TNormDirs> Dirs;

private slots:
    // Runs before each test function and each data row, and cleanup runs after the function's
    // locals are gone. The pages, being locals, are therefore destroyed before the directories.
    void init() { Dirs = std::make_unique<TNormDirs>(); }
    void cleanup() { Dirs.reset(); }

    // No record is shown here, so these are the values and captions the form has straight after
    // construction. A page opened on a record may change them, as the disabled HV-MV button and
    // the 400 V limit show in the tests below.
    void formControls()
    {
        TPageFrame<TSetupWin_TurnsRatio> f;
        QCOMPARE(f.Range("doubleSpinBox_Voltage"), QList<double>({1, 400, 0, 120}));
        QCOMPARE(f.Range("doubleSpinBox_Freq"), QList<double>({20, 400, 2, 50}));
        QVERIFY(!Find<QRadioButton>(f.Win, "radioButton_HVMV")->isEnabled());
        QCOMPARE(Find<QRadioButton>(f.Win, "radioButton_1phase")->toolTip(),
            QStringLiteral("Задайте количество фаз для измерения"));
        QCOMPARE(Find<QLabel>(f.Win, "label_Norms0")->text(), NormCaption(1, 0));
        QCOMPARE(Find<QLabel>(f.Win, "label_Norms1")->text(), NormCaption(1, 1));
        QCOMPARE(f.Win->whatsThis(), QStringLiteral("Измерение коэффициента трансформации в 1-фазном режиме"));
    }

    // Ranges 1 and 2 are captioned alike for types 1 and 2, and the phase count picks between the
    // three-phase and single-phase text. An unknown range gives an empty text for type 1, while
    // type 3 falls back to its 340 V caption even for 7. Type 11 has a text for range 2 but none
    // for 1.
    void sourceRangeCaption_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("single");
        QTest::addColumn<int>("range");
        QTest::addColumn<QString>("caption");
        QTest::newRow("1, three-phase, 1") << 1 << false << 1 << "3х120В (L-L)";
        QTest::newRow("2, three-phase, 2") << 2 << false << 2 << "3х400В (L-L)";
        QTest::newRow("1, single, 1") << 1 << true << 1 << "1х70В";
        QTest::newRow("2, single, 2") << 2 << true << 2 << "1х240В";
        QTest::newRow("1, range 3") << 1 << false << 3 << "";
        QTest::newRow("3, 2") << 3 << true << 2 << "1х33А, 170В";
        QTest::newRow("3, any other") << 3 << false << 7 << "1х16А, 340В";
        QTest::newRow("11, 2") << 11 << false << 2 << "33А, 56В";
        QTest::newRow("11, 1") << 11 << false << 1 << "";
        QTest::newRow("5") << 5 << false << 2 << "";
    }

    void sourceRangeCaption()
    {
        QFETCH(int, type);
        QFETCH(bool, single);
        QFETCH(int, range);
        QFETCH(QString, caption);
        QCOMPARE(SourceRangeCaption(type, single, range), caption);
    }

    // The rows go through the different ways the tap fields are filled: an OLTC range, an NLTC
    // range, no range for the vector group, and a single-phase object. The set of written keys
    // must be the same in each.
    void writesOnlyItsFields_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("plate");
        QTest::addColumn<int>("change");
        QTest::newRow("turns ratio, OLTC range") << 1 << int(OltcOnHv) << 1;
        QTest::newRow("turns ratio, both, NLTC range") << 1 << int(BothOnPair) << 2;
        QTest::newRow("vector group") << 2 << int(BothOnPair) << 0;
        QTest::newRow("single-phase") << 1 << int(SinglePhase) << 1;
    }

    void writesOnlyItsFields()
    {
        QFETCH(int, type);
        QFETCH(int, plate);
        QFETCH(int, change);
        TMeasurementSettingsStruct shown;
        ValidRecord(type, &shown);
        shown.LTCChange = change;
        TPage page(Plate(plate), shown);
        QCOMPARE(KeysWrittenBy(page.F.Win), WithNormChoice(WrittenKeys));
    }

    // Each stored record already obeys the page's rules for its nameplate, since the test expects
    // no field to change. When adding a row, keep the voltage within the source range and make the
    // range ends agree with LTCChange.
    void storedRecordReadsBack_data()
    {
        QTest::addColumn<int>("plate");
        QTest::addColumn<TMeasurementSettingsStruct>("stored");
        // Starts from ValidRecord and lets the row edit it, so a row spells out just its
        // differences. The type is given first because it also decides LTCAdjust.
        const auto record = [](int type, const std::function<void(TMeasurementSettingsStruct&)>& edit) {
            TMeasurementSettingsStruct s;
            ValidRecord(type, &s);
            edit(s);
            return s;
        };
        QTest::newRow("OLTC range, automatic, a norm") << int(OltcOnHv) << record(1, [](auto& s) {
            // Regime 2 is the second source range. It is needed for the 300 V below, which the
            // first range would cut to 120.
            s.Regime = 2;
            s.Voltage = 300.0;
            s.LTCPos = 5;
            s.LTCActive = 1;
            s.LTCPulse = 3000;
            s.LTCSwitch = 8000;
            s.LTCChange = 1;
            // Position 5 lies inside the range 3 to 15, which itself fits the 19 taps of this
            // OLTC.
            s.OLTC0 = 3;
            s.OLTC1 = 15;
            s.TNormsStruct::TestMode = 1;
            s.Name = QStringLiteral("Заданные пользователем");
            s.TurnsRatio_Calculated = 0.5;
            s.TurnsRatio_Phases = 1.0;
        });
        QTest::newRow("both changers, NLTC range") << int(BothOnPair) << record(1, [](auto& s) {
            s.LTCPos = 10;
            s.PBVPos = 2;
            // OLTC0 and OLTC1 hold the range of whichever changer is chosen. With 2 they describe
            // the NLTC, so 1 to 5 spans its five taps and the OLTC position 10 has no bearing on
            // them.
            s.LTCChange = 2;
            s.OLTC0 = 1;
            s.OLTC1 = 5;
            s.Averages = 0;
        });
        QTest::newRow("both changers, no range") << int(BothOnPair) << record(1, [](auto& s) {
            s.LTCPos = 7;
            s.PBVPos = 3;
            // Without a range both ends repeat the OLTC position, here 7. Other ends would be
            // overwritten by it and show up as a change.
            s.OLTC0 = 7;
            s.OLTC1 = 7;
            s.Regime = 1;
            s.Voltage = 100.0;
        });
        // Pair HV-LV: the OLTC on MV does not count.
        QTest::newRow("OLTC outside the pair: hidden position kept") << int(OltcOnMv) << record(1, [](auto& s) {
            s.LTCPos = 6;
            // With no changer on the pair the page writes the OLTC's full range, 1 to its 7 taps,
            // and does not collapse it to the position. The position 6 itself passes through
            // although its field is hidden.
            s.OLTC0 = 1;
            s.OLTC1 = 7;
        });
        QTest::newRow("vector group keeps its stored limit") << int(OltcOnHv) << record(2, [](auto& s) {
            s.LTCPos = 6;
            // The vector group offers no range, so both ends have to repeat the position, as they
            // do when the change is off.
            s.OLTC0 = 6;
            s.OLTC1 = 6;
            s.TNormsStruct::TestMode = 2;
            s.Name = QStringLiteral("Заданные пользователем");
            s.VectorGroupCheck_Phase = 3.0;
        });
        QTest::newRow("single-phase") << int(SinglePhase) << record(1, [](auto& s) {
            // A single-phase object forces the transformer type and the phase choice to 1 and
            // rules out the first source range, hence regime 2. The 200 V stays under the
            // single-phase limit of 240.
            s.TrType = 1;
            s.Phase = 1;
            s.Regime = 2;
            s.Voltage = 200.0;
            s.LTCPos = 4;
            s.OLTC0 = 4;
            s.OLTC1 = 4;
            // One changer on the pair is written as 1 without any choice by the operator. The
            // range 4 to 4 is then a single position.
            s.LTCChange = 1;
        });
        QTest::newRow("split LV, pair HV-LV1") << int(Split) << record(2, [](auto& s) { s.Windings = 1; });
    }

    void storedRecordReadsBack()
    {
        QFETCH(int, plate);
        QFETCH(TMeasurementSettingsStruct, stored);
        TPage page(Plate(plate), stored);
        QCOMPARE(page.ChangedByReadingBack(), QStringList());
    }

    void windingPairs_data()
    {
        QTest::addColumn<int>("plate");
        QTest::addColumn<QStringList>("texts"); // HV-LV, HV-MV, MV-LV
        QTest::addColumn<QList<bool>>("shown");
        QTest::newRow("two windings") << int(Plain) << QStringList{"ВН-НН", "ВН-", "-НН"}
                                      << QList<bool>{true, false, false};
        QTest::newRow("three windings") << int(OltcOnMv) << QStringList{"ВН-НН", "ВН-СН", "СН-НН"}
                                        << QList<bool>{true, true, true};
        QTest::newRow("split LV") << int(Split) << QStringList{"ВН-НН2", "ВН-НН1", "НН1-НН2"}
                                  << QList<bool>{true, true, false};
    }

    void windingPairs()
    {
        QFETCH(int, plate);
        QFETCH(QStringList, texts);
        QFETCH(QList<bool>, shown);
        TMeasurementSettingsStruct s;
        ValidRecord(1, &s);
        // Pair 1 is stored in every row. With two windings its button is hidden, so the page falls
        // back to pair 0; with three windings or a split LV it is kept.
        s.Windings = 1;
        TPage page(Plate(plate), s);
        const char* names[] = {"radioButton_HVLV", "radioButton_HVMV", "radioButton_MVLV"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(page.W<QRadioButton>(names[i])->text(), texts[i]);
            QCOMPARE(page.Shown(names[i]), shown[i]);
        }
        TMeasurementSettingsStruct out;
        QVERIFY(page.Read(&out));
        QCOMPARE(out.Windings, plate == Plain ? 0 : 1);
    }

    // The record contradicts the nameplate on purpose: three phases, the first source range and
    // 300 V on a single-phase object. The page has to bring it in line, selecting one phase and
    // the second range, lowering the voltage limit to 240 and writing 1, 1, 2 for type, phase and
    // regime.
    void singlePhaseTransformer()
    {
        TMeasurementSettingsStruct s;
        ValidRecord(1, &s);
        s.Regime = 1;
        s.Voltage = 300.0;
        TPage page(Plate(SinglePhase), s);
        QVERIFY(!page.W<QRadioButton>("radioButton_3phases")->isEnabled());
        QVERIFY(!page.W<QRadioButton>("radioButton_3phases")->isChecked());
        QVERIFY(page.W<QRadioButton>("radioButton_1phase")->isChecked());
        QVERIFY(page.W<QRadioButton>("radioButton_Mode400V")->isChecked());
        QVERIFY(!page.W<QRadioButton>("radioButton_Mode120V")->isEnabled());
        QCOMPARE(page.W<QRadioButton>("radioButton_Mode400V")->text(), QStringLiteral("1х240В"));
        QCOMPARE(page.W<QDoubleSpinBox>("doubleSpinBox_Voltage")->maximum(), 240.0);
        TMeasurementSettingsStruct out;
        QVERIFY(page.Read(&out));
        QCOMPARE(QList<int>({out.TrType, out.Phase, out.Regime}), QList<int>({1, 1, 2}));
    }

    // The expected text belongs to the second range's button and depends on the phase choice
    // alone, so the first row limits the voltage to 120 while that button still reads 400 V.
    // Automatic mode takes the second range's limit: 400 for three phases, 240 for one.
    void sourceLimitsTheVoltage_data()
    {
        QTest::addColumn<QString>("phases");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<QString>("rangeText");
        QTest::newRow("first range") << "radioButton_3phases"
                                     << "radioButton_Mode120V" << 120.0 << "3х400В (L-L)";
        QTest::newRow("auto, single-phase") << "radioButton_1phase"
                                            << "radioButton_ModeAuto" << 240.0 << "1х240В";
        QTest::newRow("auto, three-phase") << "radioButton_3phases"
                                           << "radioButton_ModeAuto" << 400.0 << "3х400В (L-L)";
        QTest::newRow("second range, single-phase") << "radioButton_1phase"
                                                    << "radioButton_Mode400V" << 240.0 << "1х240В";
    }

    void sourceLimitsTheVoltage()
    {
        QFETCH(QString, phases);
        QFETCH(QString, mode);
        QFETCH(double, maximum);
        QFETCH(QString, rangeText);
        TMeasurementSettingsStruct s;
        ValidRecord(1, &s);
        s.Voltage = 400.0;
        TPage page(Plate(Plain), s);
        // Set before the clicks, while the limit still is 400. The mode is clicked before the
        // phases, so the limit has to follow a phase change made after the mode was chosen.
        page.W<QDoubleSpinBox>("doubleSpinBox_Voltage")->setValue(300.0);
        Find<QAbstractButton>(page.F.Win, mode)->click();
        Find<QAbstractButton>(page.F.Win, phases)->click();
        const auto* voltage = page.W<QDoubleSpinBox>("doubleSpinBox_Voltage");
        QCOMPARE(voltage->maximum(), maximum);
        // A spin box pulls its value down when the maximum drops below it, but does not raise it.
        // 300 becomes 120 or 240 under the lower limits and stays 300 under 400.
        QCOMPARE(voltage->value(), qMin(300.0, maximum));
        QCOMPARE(page.W<QRadioButton>("radioButton_Mode400V")->text(), rangeText);
    }

    // The choice column names a button to click; it is empty where the choice is hidden. Off
    // writes the position 4 as both ends, a chosen changer keeps the stored 2 to 5, and an OLTC
    // outside the pair gives its full 1 to 7. An OLTC alone on the pair is written as 1 although
    // the record says 0. Both positions come back as 4 and 2 in every row, shown or hidden.
    void tapChangersOfThePair_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("plate");
        QTest::addColumn<int>("windings");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QList<bool>>("rows");   // OLTC rows, NLTC rows, change choice
        QTest::addColumn<QList<int>>("written"); // LTCChange, OLTC0, OLTC1, LTCPos, PBVPos
        // The record: LTCPos 4, PBVPos 2, OLTC0 2, OLTC1 5.
        QTest::newRow("OLTC outside the pair")
            << 1 << int(OltcOnMv) << 0 << QString() << QList<bool>{false, false, false} << QList<int>{0, 1, 7, 4, 2};
        QTest::newRow("OLTC on the pair HV-MV")
            << 1 << int(OltcOnMv) << 1 << QString() << QList<bool>{true, false, false} << QList<int>{1, 2, 5, 4, 2};
        QTest::newRow("both, off") << 1 << int(BothOnPair) << 0 << "radioButton_LTCChange_None"
                                   << QList<bool>{true, true, true} << QList<int>{0, 4, 4, 4, 2};
        QTest::newRow("both, OLTC") << 1 << int(BothOnPair) << 0 << "radioButton_LTCChange_OLTC"
                                    << QList<bool>{true, true, true} << QList<int>{1, 2, 5, 4, 2};
        QTest::newRow("both, NLTC") << 1 << int(BothOnPair) << 0 << "radioButton_LTCChange_NLTC"
                                    << QList<bool>{true, true, true} << QList<int>{2, 2, 5, 4, 2};
        QTest::newRow("vector group: never")
            << 2 << int(BothOnPair) << 0 << QString() << QList<bool>{false, false, false} << QList<int>{0, 4, 4, 4, 2};
    }

    void tapChangersOfThePair()
    {
        QFETCH(int, type);
        QFETCH(int, plate);
        QFETCH(int, windings);
        QFETCH(QString, choice);
        QFETCH(QList<bool>, rows);
        QFETCH(QList<int>, written);
        TMeasurementSettingsStruct s;
        ValidRecord(type, &s);
        s.Windings = windings;
        s.LTCPos = 4;
        s.PBVPos = 2;
        s.OLTC0 = 2;
        s.OLTC1 = 5;
        TPage page(Plate(plate), s);
        if (!choice.isEmpty())
            Find<QAbstractButton>(page.F.Win, choice)->click();
        for (const char* row :
            {"label_OLTCPos", "frame_OLTCPos", "label_OLTCAuto", "frame_OLTCAuto", "label_OLTCDiap", "frame_OLTCDiap"})
            QCOMPARE(page.Shown(row), rows[0]);
        for (const char* row : {"label_NLTCTap", "spinBox_NLTCTap", "label_NLTCDiap", "frame_NLTCDiap"})
            QCOMPARE(page.Shown(row), rows[1]);
        QCOMPARE(page.Shown("frame_LTCChange"), rows[2]);
        // With both changers on the pair the two range rows stay visible and the choice decides
        // which one can be edited. With the change off neither can.
        if (rows[2]) {
            QCOMPARE(page.W<QWidget>("frame_OLTCDiap")->isEnabled(), choice.endsWith("_OLTC"));
            QCOMPARE(page.W<QWidget>("frame_NLTCDiap")->isEnabled(), choice.endsWith("_NLTC"));
        }
        TMeasurementSettingsStruct out;
        QVERIFY(page.Read(&out));
        QCOMPARE(QList<int>({out.LTCChange, out.OLTC0, out.OLTC1, out.LTCPos, out.PBVPos}), written);
    }

    // The position is checked against the range when both changers are on the pair and one is
    // chosen, and the message names that changer. An OLTC alone is accepted with position 5
    // outside 2 to 3, and so is the vector group. An empty refusal means OK closes the page.
    void okChecksTheTapPosition_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("plate");
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("refusal");
        const QString oltc = QStringLiteral("Текущее положение РПН долно быть\nмежду начальным и конечным !");
        const QString nltc = QStringLiteral("Текущее положение ПБВ долно быть\nмежду начальным и конечным !");
        // Both positions lie outside the range 2..3.
        QTest::newRow("both, OLTC chosen") << 1 << int(BothOnPair) << 1 << oltc;
        QTest::newRow("both, NLTC chosen") << 1 << int(BothOnPair) << 2 << nltc;
        QTest::newRow("both, off") << 1 << int(BothOnPair) << 0 << QString();
        QTest::newRow("only the OLTC: not checked") << 1 << int(OltcOnHv) << 1 << QString();
        QTest::newRow("vector group: not checked") << 2 << int(BothOnPair) << 1 << QString();
    }

    void okChecksTheTapPosition()
    {
        QFETCH(int, type);
        QFETCH(int, plate);
        QFETCH(int, change);
        QFETCH(QString, refusal);
        TMeasurementSettingsStruct s;
        ValidRecord(type, &s);
        s.LTCChange = change;
        s.LTCPos = 5;
        s.PBVPos = 5;
        s.OLTC0 = 2;
        s.OLTC1 = 3;
        TPage page(Plate(plate), s);
        // The flag tells the helper whether a message is to be expected. A refusal is reported as
        // the message's title and text joined by a bar, so both are compared.
        QCOMPARE(OkOutcome(page.F.Frame.get(), !refusal.isEmpty()),
            refusal.isEmpty() ? QStringList{"accepted"} : QStringList{"Внимание!|" + refusal});
    }

    // The type stored with the norms decides whether the limit counts. Norms of type 0 or 1 do not
    // belong to the vector group, so the stored 3.0 is passed over for the default 5.0; type 2
    // keeps it.
    void vectorGroupFirstNorm_data()
    {
        QTest::addColumn<int>("storedType");
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("shown");
        QTest::newRow("no norms of its own: 5.0") << 0 << 3.0 << 5.0;
        QTest::newRow("norms of another type: 5.0") << 1 << 3.0 << 5.0;
        QTest::newRow("a stored limit stands") << 2 << 3.0 << 3.0;
    }

    void vectorGroupFirstNorm()
    {
        QFETCH(int, storedType);
        QFETCH(double, stored);
        QFETCH(double, shown);
        TMeasurementSettingsStruct s;
        ValidRecord(2, &s);
        s.TNormsStruct::TestMode = storedType;
        s.Name = storedType == 2 ? QStringLiteral("Заданные пользователем") : QString();
        s.VectorGroupCheck_Phase = stored;
        // The turns ratio limit gets the same 3.0, so a shown 5.0 proves that neither stored limit
        // was taken over.
        s.TurnsRatio_Calculated = stored;
        TPage page(Plate(OltcOnHv), s);
        QCOMPARE(page.W<QDoubleSpinBox>("doubleSpinBox_Norms0")->value(), shown);
        // The vector group has a single norm, a phase limit, so the second field must be hidden.
        QVERIFY(!page.Shown("doubleSpinBox_Norms1"));
        QCOMPARE(page.F.Win->windowTitle(), QStringLiteral("Группа соединений"));
        QCOMPARE(page.W<QLabel>("label_Title")->text(), QStringLiteral("Группа соединений"));
        QCOMPARE(page.W<QLabel>("label_Norms0")->text(), NormCaption(2, 0));
    }

    // Changing the pair fills the form again from the stored record, so edits not yet written are
    // lost: the 50 typed into the averages returns to 9. The refill also applies the new pair,
    // which brings the MV tap changer into view.
    void pairChangeRefillsTheForm()
    {
        TMeasurementSettingsStruct s;
        ValidRecord(1, &s);
        s.Averages = 9;
        s.LTCPos = 3;
        TPage page(Plate(OltcOnMv), s);
        QVERIFY(!page.Shown("frame_OLTCPos"));
        page.W<QSpinBox>("spinBox_Avg")->setValue(50);
        page.Click("radioButton_HVMV");
        QVERIFY(page.Shown("frame_OLTCPos"));
        QCOMPARE(page.W<QSpinBox>("spinBox_Avg")->value(), 9);
        // The limit is the tap count of the MV winding, the one carrying the OLTC here, and not
        // that of the HV winding.
        QCOMPARE(page.W<QSpinBox>("spinBox_OLTCTap")->maximum(), 7);
        TMeasurementSettingsStruct out;
        QVERIFY(page.Read(&out));
        // The position 3 was stored while its row was hidden and is still there once the pair
        // makes the row visible. The change becomes 1 because the OLTC is now the one changer on
        // the pair.
        QCOMPARE(QList<int>({out.Windings, out.LTCChange, out.LTCPos}), QList<int>({1, 1, 3}));
    }
};

QTEST_MAIN(TestSetupTurnsRatio)
#include "tst_setupturnsratio.moc"
