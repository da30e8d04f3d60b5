/*
 * Checks the free functions that turn a measurement record and a transformer into display text,
 * phase icons, combo entries and norm limits. Most tests are table driven: a _data slot fills
 * rows, and the slot of the same name fetches one row, builds a small transformer or record with
 * the two helpers, and compares the result with a literal. The norm tests also go the other way,
 * from spin boxes back into a record. The phase codes are shared by these tables: 0 is all at
 * once, 1 to 3 are A to C, 4 is phase by phase, 5 to 7 are the pairs A-B, B-C and C-A, and 8 is
 * the pairs in turn.
 */
#include "dbfixture.h"
#include "deviceseams.h"
#include "measurementsettingsstruct.h"
#include "normsstruct.h"
#include "objectlevel.h"
#include "objectparams.h"
#include "seamscope.h"
#include "setuphelpers.h"
#include "setupservices.h"
#include "setuptestkit.h"
#include "testsscheduler.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QtTest>

// QTest keeps table cells as QVariant, so the record must be a known metatype before it can be a
// column type or be read with QFETCH.
Q_DECLARE_METATYPE(TMeasurementSettingsStruct)

namespace {
// A transformer with the given connections of HV, MV and LV in the given phase notation.
TObjectParams Transformer(int windings, int hv, int mv, int lv, int notation = 0, int phases = 0)
{
    // Connection numbers as the rows below use them: 0 is a star with neutral, 1 a delta, 2 a star
    // without neutral. The notation must be set before UpdateTerminalNames() runs, because
    // expected texts such as "1U" depend on it.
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

// Sets just the type and the winding selection; the other fields keep what the default constructor
// gives them, so a test that needs tap positions must set them itself.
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
    // The column called phases is handed to the notation argument of Transformer(), so 1 and 2
    // there mean IEC and NEMA names; the phase count stays at its default of 0.
    void shortDescription_data()
    {
        QTest::addColumn<TMeasurementSettingsStruct>("settings");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("windings");
        QTest::addColumn<QList<int>>("groups");
        QTest::addColumn<int>("phases");
        QTest::addColumn<QString>("text");

        // The list order is HV, MV, LV, and shortDescription() reads three entries even for two
        // windings, so a shorter list would be indexed out of range.
        const QList<int> ynYnYn{0, 0, 0};
        const QList<int> yYD{2, 2, 1};
        const QList<int> dDd{1, 1, 1};

        // Method prefixes; a type without one names nothing else.
        QTest::newRow("user measurement") << Settings(21) << 1 << 2 << ynYnYn << 0 << "Измер. ";
        QTest::newRow("vector group, no phase") << Settings(2) << 0 << 2 << ynYnYn << 0 << "Группа ";
        // This prefix ends in a full stop and the letter follows directly, while the other
        // prefixes that take a phase end in a blank.
        QTest::newRow("demagnetization needs no blank") << Settings(10) << 1 << 2 << ynYnYn << 0 << "Размагн.A";
        QTest::newRow("cooling") << Settings(11) << 0 << 2 << ynYnYn << 0 << "Охл. ";
        QTest::newRow("vibration") << Settings(7) << 3 << 2 << ynYnYn << 0 << "Пресс. C";
        QTest::newRow("high-current short circuit") << Settings(12) << 2 << 2 << ynYnYn << 0 << "Напр.КЗ B";
        QTest::newRow("FRSL") << Settings(9) << 0 << 2 << ynYnYn << 0 << "FRSL ";

        // Turns ratio: the first winding of the pair; line pairs on a delta or star winding.
        QTest::newRow("turns ratio, HV star with neutral") << Settings(1) << 1 << 2 << ynYnYn << 0 << "КТ A";
        // Code 6 already is a pair, so it gives B-C whatever the winding; a single phase becomes a
        // pair only where the winding has no neutral to measure against.
        QTest::newRow("turns ratio, HV star, pair code") << Settings(1) << 6 << 2 << yYD << 0 << "КТ B-C";
        // Winding selection 2 means the MV-LV pair here, and MV is the one named. MV is a star
        // without neutral, so code 3 (phase C) turns into the line pair C-A, written with MV
        // terminals as c1-a1.
        QTest::newRow("turns ratio, MV-LV pair names MV") << Settings(1, 2) << 3 << 3 << yYD << 0 << "КТ c1-a1";

        // Winding resistance: the selected winding.
        QTest::newRow("resistance, LV delta, one phase") << Settings(3, 2) << 2 << 2 << dDd << 0 << "Сопр. b-c";
        // With a neutral brought out, code 7 still names both line terminals, C-A.
        QTest::newRow("resistance, neutral star pair") << Settings(3, 0) << 7 << 2 << ynYnYn << 0 << "Сопр. C-A";
        // On a delta the pair code 5 gives the same text as phase A would: A-B, the first pair.
        QTest::newRow("resistance, delta pair names the first") << Settings(3, 0) << 5 << 2 << dDd << 0 << "Сопр. A-B";
        QTest::newRow("resistance, IEC notation") << Settings(3, 0) << 1 << 2 << ynYnYn << 1 << "Сопр. 1U";

        // No-load losses: the measured pair and the shorted phase.
        QTest::newRow("no-load, LV star with neutral") << Settings(5) << 2 << 2 << ynYnYn << 0 << "ХХ b-c (a-n зак.)";
        // Phase code 2 measures b-c. On a delta the shorted part is the next pair, c-a, where a
        // star with neutral has the remaining phase shorted to neutral, a-n.
        QTest::newRow("no-load, LV delta") << Settings(5) << 2 << 2 << dDd << 0 << "ХХ b-c (c-a зак.)";
        // Code 7 is folded onto phase C: the pair c-a is measured and the next one round the
        // delta, a-b, is shorted.
        QTest::newRow("no-load, LV delta, pair C-A") << Settings(5) << 7 << 2 << dDd << 0 << "ХХ c-a (a-b зак.)";
        // Without a neutral there is no single phase to short, so the text is a chain of two
        // pairs. Code 5 counts as phase A and gives a-b followed by b-c.
        QTest::newRow("no-load, LV star without neutral")
            << Settings(5) << 5 << 2 << QList<int>{2, 2, 2} << 0 << "ХХ a-b-b-c";
        // Winding selection 1 takes the MV connection, 2, and not the 0 of its neighbours. For
        // three windings the text ends after the pair, with no shorted part.
        QTest::newRow("no-load, MV of three windings")
            << Settings(5, 1) << 1 << 3 << QList<int>{0, 2, 0} << 0 << "ХХ a1-b1";
        // Code 0 is read as phase A for this type: X1-X2 is measured and X3 is shorted to neutral.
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

    // With one phase there is no pair to measure, so phase code 2 is ignored and the text names
    // a-n.
    void singlePhaseNoLoad()
    {
        TObjectParams object = Transformer(2, 0, 0, 0, 0, 1);
        QCOMPARE(MeasurementShortDescription(Settings(5), &object, 2), QStringLiteral("ХХ a-n"));
    }

    // The change column picks the changer name: 1 on-load, 2 off-circuit, 3 both, 0 none. The
    // oltc1 column is the end of a range that starts at 1 in tapSuffix(), so 1 means a single
    // position.
    void tapSuffix_data()
    {
        QTest::addColumn<int>("testMode");
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("oltc1");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("resistance over a range of the on-load changer") << 3 << 1 << 9 << 1 << "Сопр. A РПН 5";
        // Same record as the row above except for the range 1 to 1; for winding resistance that
        // drops the suffix although the position is still 5.
        QTest::newRow("resistance at one position") << 3 << 1 << 1 << 1 << "Сопр. A";
        // The number comes from PBVPos (2) and not from LTCPos (5). The two blanks are the one
        // ending the prefix and the one opening the suffix, since code 0 adds no phase between
        // them.
        QTest::newRow("off-circuit changer") << 1 << 2 << 5 << 0 << "КТ  ПБВ 2";
        // When both changers are in use a single number is shown, and it is the on-load position,
        // 5.
        QTest::newRow("both changers") << 4 << 3 << 5 << 0 << "Напр.КЗ  РПН и ПБВ 5";
        // An empty changer name leaves its surrounding blanks in place, so three blanks stand
        // before the 5.
        QTest::newRow("no changer named") << 4 << 0 << 5 << 0 << "Напр.КЗ   5";
        // This type shows the move from the previous position to the current one, 4 to 5, taken
        // from Prev_OLTC_Pos and LTCPos.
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
        // Both positions have to be cleared, because which of them feeds the suffix depends on the
        // changer in the row.
        s.PBVPos = 0;
        QVERIFY(!MeasurementShortDescription(s, &object, code).contains(QStringLiteral("РПН")));
    }

    // A null transformer and a winding selection outside its windings end the same way: the phase
    // text is left out, while the tap suffix, which needs only the record, stays.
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

    // The services are installed before the program is built so that the step titles can come from
    // them. The seam scope is declared first and therefore destroyed last, after the scheduler and
    // the transformer it points to.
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
        // The range runs downwards, from 2 to 1, so the program visits position 2 first: step 3 is
        // titled with tap 2 and step 5 with tap 1. Phase code 5 supplies the A-B in both.
        s.OLTC0 = 2;
        s.OLTC1 = 1;
        s.LTCPos = 2;
        TTestsScheduler scheduler(nullptr, &object, 0);
        scheduler.BuildProgram(&s);
        QCOMPARE(TestStepText(scheduler.GetStep(3)), QStringLiteral("КТ A-B РПН 2"));
        QCOMPARE(TestStepText(scheduler.GetStep(5)), QStringLiteral("КТ A-B РПН 1"));
    }
    // Here the phase is an index from 0 (A) to 2 (C), unlike the codes elsewhere, which start at 1
    // for phase A.
    void phaseLetters_data()
    {
        QTest::addColumn<int>("notation");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("letter");
        // The Cyrillic letter looks like the Latin A but compares unequal, hence the escape. Text
        // typed with the wrong one fails although both print alike.
        QTest::newRow("notation 0, A is Cyrillic") << 0 << 0 << QStringLiteral("\u0410");
        QTest::newRow("notation 0, C is Latin") << 0 << 2 << "C";
        QTest::newRow("IEC") << 1 << 1 << "V";
        QTest::newRow("NEMA") << 2 << 2 << "3";
        // An unknown notation falls back to notation 0, whereas a phase outside 0 to 2 gives an
        // empty string.
        QTest::newRow("unknown notation reads as 0") << 7 << 1 << "B";
        QTest::newRow("phase past C") << 1 << 3 << QString();
        QTest::newRow("negative phase") << 0 << -1 << QString();
    }

    void phaseLetters()
    {
        QFETCH(int, notation);
        QFETCH(int, phase);
        QFETCH(QString, letter);
        QCOMPARE(PhaseLetter(notation, phase), letter);
    }

    void phaseCaptionsAndIcons_data()
    {
        QTest::addColumn<int>("notation");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("icon");
        const QString three = QStringLiteral(":/images/phase_color_3.png");
        QTest::newRow("all at once") << 0 << 0 << "Трехфазный" << three;
        QTest::newRow("phase A, Cyrillic") << 0 << 1 << QStringLiteral("Фаза \u0410") << ":/images/phase_color_a.png";
        QTest::newRow("one after another") << 0 << 4 << "Трехфазный (поочерёдное измерение фаз)" << three;
        // A pair takes the icon of its first phase: code 7 is C-A, so the colour is that of C. The
        // caption uses bare phase letters, W-U, without the winding number seen in terminal names.
        QTest::newRow("pair C-A in IEC") << 1 << 7 << "Фазы W-U"
                                         << ":/images/phase_color_c.png";
        QTest::newRow("pair B-C in NEMA") << 2 << 6 << "Фазы 2-3"
                                          << ":/images/phase_color_b.png";
        QTest::newRow("line pairs in turn") << 0 << 8 << "Трехфазный (линейное, поочерёдное измерение)" << three;
        // Unknown codes lose their caption but still get the three-phase icon, so the path is
        // never empty in this table.
        QTest::newRow("unknown code") << 0 << 9 << QString() << three;
        QTest::newRow("no phase chosen") << 0 << -1 << QString() << three;
    }

    void phaseCaptionsAndIcons()
    {
        QFETCH(int, notation);
        QFETCH(int, code);
        QFETCH(QString, caption);
        QFETCH(QString, icon);
        const TObjectParams object = Transformer(2, 0, 0, 1, notation);
        QCOMPARE(PhaseCaption(&object, code), caption);
        // The caption needs the transformer for its notation and is empty without one; the icon
        // depends on the code alone.
        QCOMPARE(PhaseCaption(nullptr, code), QString());
        QCOMPARE(PhaseIconPath(code), icon);
    }

    void phaseComboEntries_data()
    {
        QTest::addColumn<int>("phases");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // For a single-phase object the entry names a voltage channel. Code 5 (A-B) folds onto the
        // first phase and gives HVA, as code 6 gives HVB.
        QTest::newRow("single-phase, pair code names the channel") << 1 << 5 << "HVA (Ж)";
        QTest::newRow("single-phase, phase C") << 1 << 3 << "HVC (К)";
        QTest::newRow("single-phase, pair B-C") << 1 << 6 << "HVB (З)";
        QTest::newRow("single-phase, all at once") << 1 << 0 << "Трехфазный";
        QTest::newRow("three-phase, pair") << 0 << 5 << QStringLiteral("Фазы \u0410-B");
    }

    void phaseComboEntries()
    {
        QFETCH(int, phases);
        QFETCH(int, code);
        QFETCH(QString, text);
        TDbFixture db;
        TObjectLevel object(nullptr, db.Path("T"), QStringLiteral("T"));
        // CopyTo() fills the nameplate fields, so the terminal names are refreshed after it. The
        // database fixture is declared before the object and so outlives it.
        Nameplate(2, 0, 0, 1, 0, phases).CopyTo(&object);
        object.UpdateTerminalNames();
        QComboBox combo;
        // The entry already present shows that FillPhaseComboBox() appends one item and does not
        // clear the list. The new item carries its phase code as data, which is how a selection
        // can be mapped back to a code.
        combo.addItem(QStringLiteral("first"));
        FillPhaseComboBox(&combo, &object, code);
        QCOMPARE(combo.count(), 2);
        QCOMPARE(combo.itemText(1), text);
        QCOMPARE(combo.itemData(1).toInt(), code);
        QVERIFY(!combo.itemIcon(1).isNull());
    }

    // PhaseCaption() returns nothing for a null transformer, but the combo still gets an entry,
    // worded as for three phases in notation 0. Two calls leave two entries, in call order.
    void phaseComboWithoutTransformerIsThreePhase()
    {
        QComboBox combo;
        FillPhaseComboBox(&combo, nullptr, 5);
        FillPhaseComboBox(&combo, nullptr, 2);
        QCOMPARE(combo.itemText(0), QStringLiteral("Фазы \u0410-B"));
        QCOMPARE(combo.itemText(1), QStringLiteral("Фаза B"));
        FillPhaseComboBox(nullptr, nullptr, 1); // no combo: nothing happens
    }

    void normCaptions_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("captions");
        const QString sameTap = QStringLiteral(
            "Допустимое отличие между фазами на одном ответвлении для 3х-фазного трансформатора, не более, %");
        const QString psp
            = QStringLiteral("Допустимое превышение над паспортным значением на основном ответвлении, не более, %");
        QTest::newRow("turns ratio") << 1
                                     << QStringList{
                                            "Допустимое отличие от расчётного по напряжениям ответвлений, не более, %",
                                            sameTap, ""};
        QTest::newRow("winding resistance") << 3 << QStringList{sameTap, "", ""};
        QTest::newRow("short circuit") << 4 << QStringList{psp, "", ""};
        // Types 9 and 12 share the single short-circuit caption of type 4.
        QTest::newRow("FRSL as short circuit") << 9 << QStringList{psp, "", ""};
        QTest::newRow("high currents as short circuit") << 12 << QStringList{psp, "", ""};
        QTest::newRow("DRM") << 8
                             << QStringList{"Разновременность переключения, не более, мс",
                                    "Полное время переключения, не более, мс",
                                    "Скачок динамического сопротивления, не более, %"};
        QTest::newRow("demagnetization has none") << 10 << QStringList{"", "", ""};
        QTest::newRow("user has none") << 21 << QStringList{"", "", ""};
    }

    void normCaptions()
    {
        QFETCH(int, type);
        QFETCH(QStringList, captions);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(NormCaption(type, i), captions[i]);
        // Index 3 is one past the last box and must give an empty string. HasNorms() has to agree
        // with the first caption: a type has norms exactly when box 0 has a text.
        QCOMPARE(NormCaption(type, 3), QString());
        QCOMPARE(HasNorms(type), !captions[0].isEmpty());
    }

    // An empty key means that the box has no limit for the type. That alone does not hide it: for
    // type 12 box 1 has no key and yet stays shown, while types 2 and 3 hide it.
    void normsThroughSpinBoxes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("keys"); // limit of box 0, 1, 2 ("" none)
        QTest::addColumn<bool>("box1Hidden");
        QTest::newRow("turns ratio") << 1 << QStringList{"TurnsRatio_Calculated", "TurnsRatio_Phases", ""} << false;
        QTest::newRow("vector group") << 2 << QStringList{"VectorGroupCheck_Phase", "", ""} << true;
        QTest::newRow("winding resistance") << 3 << QStringList{"WindingResistance_Phases", "", ""} << true;
        QTest::newRow("high currents") << 12 << QStringList{"ShortCircuitVoltage_Psp", "", ""} << false;
        QTest::newRow("no-load") << 5 << QStringList{"LossesAndNoLoadCurrent_Base", "LossesAndNoLoadCurrent_Ratio", ""}
                                 << false;
        QTest::newRow("vibration") << 7 << QStringList{"Vibration_Warning", "Vibration_Alarm", ""} << false;
        QTest::newRow("DRM") << 8
                             << QStringList{"DRM_DifferentSwitchingTime", "DRM_TotalSwitchingTime",
                                    "DRM_DynamicResistanceJump"}
                             << false;
    }

    void normsThroughSpinBoxes()
    {
        QFETCH(int, type);
        QFETCH(QStringList, keys);
        QFETCH(bool, box1Hidden);
        // Every limit a distinct value, written through JSON so the test does not restate the mapping.
        TNormsStruct norms;
        norms.TestMode = type;
        QJsonObject limits{{"TestMode", type}};
        // The limits become 11, 12 and so on in the order of LimitKeys(), and the expected value
        // is later looked up by key. A limit that lands in the wrong box therefore shows up as a
        // different number.
        const QStringList all = TNormsStruct::LimitKeys(type);
        for (int i = 0; i < all.size(); ++i)
            limits.insert(all[i], 11.0 + i);
        norms.LoadFromJSON(QJsonObject{{"NORMS", limits}});

        QWidget holder; // before the boxes: it must outlive them
        // The boxes are on the stack but have a parent. Destroyed first, they detach from the
        // holder; in the opposite order the holder would delete them as its children.
        QDoubleSpinBox boxes[3];
        for (QDoubleSpinBox& box : boxes) {
            box.setParent(&holder);
            box.setRange(0, 100);
            // The 1.0 is a marker: a box without a limit must still hold it afterwards. The step
            // also starts at 1.0, so finding 0.1 proves that it was set on all three boxes.
            box.setValue(1.0);
            box.setSingleStep(1.0);
        }
        holder.show();
        ApplyNormsToSpinBoxes(type, &norms, &boxes[0], &boxes[1], &boxes[2]);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(boxes[i].singleStep(), 0.1);
            // Boxes left blocked would no longer report the user's edits.
            QVERIFY(!boxes[i].signalsBlocked());
            if (!keys[i].isEmpty())
                QCOMPARE(boxes[i].value(), limits.value(keys[i]).toDouble());
            else
                QCOMPARE(boxes[i].value(), 1.0);
        }
        QCOMPARE(boxes[1].isHidden(), box1Hidden);

        // Read back into a fresh record: each box lands in its limit.
        for (int i = 0; i < 3; ++i)
            boxes[i].setValue(50.0 + i);
        // Starts from a fresh record so that 50, 51 and 52 can only have come from the boxes. The
        // type is passed to the read as an argument and set on the record separately before it is
        // saved.
        TNormsStruct back;
        QVERIFY(ReadNormsFromSpinBoxes(type, &back, &boxes[0], &boxes[1], &boxes[2]));
        back.TestMode = type;
        QJsonObject written;
        back.SaveToJSON(written);
        const QJsonObject o = written.value("NORMS").toObject();
        for (int i = 0; i < 3; ++i) {
            if (!keys[i].isEmpty())
                QCOMPARE(o.value(keys[i]).toDouble(), 50.0 + i);
        }
        // A missing box leaves its limit alone.
        TNormsStruct partial = norms;
        // Box 0 still holds 50, and the two null boxes are skipped, so the second limit must keep
        // the value loaded from JSON.
        QVERIFY(ReadNormsFromSpinBoxes(type, &partial, &boxes[0], nullptr, nullptr));
        QJsonObject partialJson;
        partial.SaveToJSON(partialJson);
        if (!keys[1].isEmpty())
            QCOMPARE(partialJson.value("NORMS").toObject().value(keys[1]).toDouble(), limits.value(keys[1]).toDouble());
    }

    // For a type without norms the boxes are hidden and their signals blocked, and the read
    // returns false without touching the record: the 3.0 typed into box 0 must not replace the
    // stored 9.0. The missing middle box is accepted by both functions.
    void typeWithoutNormsHidesTheBoxes()
    {
        TNormsStruct norms;
        norms.TestMode = 10;
        norms.WindingResistance_Phases = 9.0;
        QWidget holder;
        auto* box0 = new QDoubleSpinBox(&holder);
        auto* box2 = new QDoubleSpinBox(&holder);
        holder.show();
        ApplyNormsToSpinBoxes(10, &norms, box0, nullptr, box2);
        QVERIFY(box0->isHidden());
        QVERIFY(box2->isHidden());
        QVERIFY(box0->signalsBlocked());
        box0->setValue(3.0);
        const TNormsStruct before = norms;
        QVERIFY(!ReadNormsFromSpinBoxes(10, &norms, box0, nullptr, box2));
        QCOMPARE(norms.WindingResistance_Phases, before.WindingResistance_Phases);
        // A later type with norms unblocks them.
        ApplyNormsToSpinBoxes(3, &norms, box0, nullptr, box2);
        QVERIFY(!box0->signalsBlocked());
        QCOMPARE(box0->value(), 9.0);
    }
};

// Widgets need a QApplication, which this macro creates when Qt Widgets is in use. The moc file is
// included below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestSetupHelpers)
#include "tst_setuphelpers.moc"
