// The no-load losses page: the fields it writes, records read back, the supplied winding, the
// phase list and the tap changers in use.
#include "pagetestkit.h"
#include "setuphelpers.h"
#include "setuptestkit.h"
#include "setupwin_lossesandnoloadcurrent.h"
#include "testlevel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

namespace {
// The values travel through the test tables as int, so the enum needs no metatype declaration.
enum TPlate {
    OltcOnLv,     // two windings, LV d with the OLTC (5 taps, nominal 3)
    OltcHvNltcLv, // two windings, the OLTC on HV (nominal 10), the NLTC on LV
    ThreeMvYn,    // three windings, MV yn with the OLTC (7 taps), LV y
    SinglePhase,  // single-phase
    Split,        // LV split in two, both d
    BothOnLv,     // both changers on LV
};

// Starts from two windings with a delta LV and changes what the kind needs. OLTC and NLTC hold the
// index of the winding that carries the changer: 0 HV, 1 MV, 2 LV. BothOnLv has no case of its own
// and is built by the default branch.
TObjectParams Plate(int kind)
{
    TObjectParams p = Nameplate(2, 0, 0, 1);
    switch (kind) {
    case OltcOnLv:
        p.OLTC = 2;
        break;
    case OltcHvNltcLv:
        p.OLTC = 0;
        p.NLTC = 2;
        break;
    case ThreeMvYn:
        // Replaces the whole plate, so the tap count and nominal tap of MV must be set after it.
        // LV gets connection 2, a star without neutral, which is what makes the page supply MV.
        p = Nameplate(3, 0, 0, 2, 0, 0, 1);
        p.CountTaps[1] = 7;
        p.NominalTap[1] = 4;
        break;
    case SinglePhase:
        p = Nameplate(2, 0, 0, 0, 0, 1);
        break;
    case Split:
        // A winding count of 4 stands for the split LV; its two halves take the MV and LV places,
        // which is why the page labels them НН1 and НН2.
        p = Nameplate(4, 0, 1, 1);
        break;
    default:
        p.OLTC = 2;
        p.NLTC = 2;
        break;
    }
    return p;
}

// Fills a record with values inside the ranges of the form, for tests to adjust to their plate.
// The pulse time is kept below the switching time because the page raises the latter when it is
// the smaller one. No norm name is set, so no norm is selected.
void ValidRecord(TMeasurementSettingsStruct* s)
{
    s->TestMode = 5;
    s->HVLVTest = 1;
    s->LTCAdjust = 1;
    s->Freq = 50.0;
    s->Voltage = 150.0;
    s->Current = 5.0;
    s->Windings = 2;
    s->Phase = 4;
    s->LTCPos = 1;
    s->LTCActive = 0;
    s->LTCPulse = 2000;
    s->LTCSwitch = 7000;
    s->OLTC0 = 1;
    s->OLTC1 = 1;
    s->PBVPos = 1;
    s->LTCChange = 0;
    s->Averages = 4;
}

using TPage = TOpenedPage<TSetupWin_LossesAndNoLoadCurrent>;

// The list is the same for the three plates tested, so the tap fields are written even when a
// changer is hidden or absent. The norm fields are added separately by WithNormChoice().
const QStringList WrittenKeys = {"Averages", "Current", "Freq", "HVLVTest", "LTCActive", "LTCAdjust", "LTCChange",
    "LTCPos", "LTCPulse", "LTCSwitch", "OLTC0", "OLTC1", "PBVPos", "Phase", "TestMode", "Voltage", "Windings"};
} // namespace

class TestSetupLossesAndNoLoadCurrent : public QObject
{
    Q_OBJECT

    std::unique_ptr<TNormDirs> Dirs;

private slots:
    // QTest calls init() and cleanup() around each data row as well, so a norm template written by
    // one test cannot show up in the list of another. Pages are locals of the test and are gone
    // before the directories are.
    void init() { Dirs = std::make_unique<TNormDirs>(); }
    void cleanup() { Dirs.reset(); }

    // Looks at the form without a record loaded. The first two numbers of a range are its limits,
    // and the values in ValidRecord() must stay within them to survive a read back. The label is
    // compared with NormCaption() to keep form and helper in step.
    void formControls()
    {
        TPageFrame<TSetupWin_LossesAndNoLoadCurrent> f;
        QCOMPARE(f.Range("doubleSpinBox_Voltage"), QList<double>({0.1, 240, 1, 100}));
        QCOMPARE(f.Range("doubleSpinBox_Current"), QList<double>({0.1, 16, 1, 10}));
        QCOMPARE(f.Range("doubleSpinBox_Freq"), QList<double>({20, 400, 2, 50}));
        QCOMPARE(f.Range("doubleSpinBox_Norms1"), QList<double>({0, 40, 2, 5}));
        QVERIFY(!Find<QRadioButton>(f.Win, "radioButton_Generate")->isEnabled());
        QCOMPARE(Find<QLabel>(f.Win, "label_Norms1")->text(), NormCaption(5, 1));
        QCOMPARE(f.Win->windowTitle(), QStringLiteral("Измерение потерь и тока холостого хода"));
    }

    void writesOnlyItsFields_data()
    {
        QTest::addColumn<int>("plate");
        QTest::newRow("OLTC on the supplied winding") << int(OltcOnLv);
        QTest::newRow("NLTC in use") << int(OltcHvNltcLv);
        QTest::newRow("single-phase") << int(SinglePhase);
    }

    // Catches both a field the page forgets and one it should leave to others: the set of written
    // keys must match exactly.
    void writesOnlyItsFields()
    {
        QFETCH(int, plate);
        TMeasurementSettingsStruct shown;
        ValidRecord(&shown);
        TPage page(Plate(plate), shown);
        QCOMPARE(KeysWrittenBy(page.F.Win), WithNormChoice(WrittenKeys));
    }

    void storedRecordReadsBack_data()
    {
        QTest::addColumn<int>("plate");
        QTest::newRow("OLTC on LV, a user-defined norm") << int(OltcOnLv);
        QTest::newRow("NLTC on LV, hidden OLTC position kept") << int(OltcHvNltcLv);
        QTest::newRow("MV supplied with its OLTC") << int(ThreeMvYn);
        QTest::newRow("single-phase") << int(SinglePhase);
        QTest::newRow("both changers on LV") << int(BothOnLv);
    }

    // Opens a page on a record that fits its plate and reads it back; an empty list means that no
    // field changed. The record must already agree with what the page derives, such as LTCChange
    // and the OLTC range, or the difference would be reported.
    void storedRecordReadsBack()
    {
        QFETCH(int, plate);
        TMeasurementSettingsStruct s;
        ValidRecord(&s);
        switch (plate) {
        case OltcOnLv:
            s.Phase = 2;
            s.LTCPos = 2;
            s.OLTC0 = 2;
            s.OLTC1 = 2;
            s.LTCChange = 1;
            s.LTCPulse = 3000;
            s.LTCSwitch = 8000;
            s.Averages = 0;
            // The record has a TestMode of its own that hides the one of its TNormsStruct base, so
            // the norm's type must be reached by qualification. Together with the name it selects
            // the user-defined entry, whose limits come from the record.
            s.TNormsStruct::TestMode = 5;
            s.Name = QStringLiteral("Заданные пользователем");
            s.LossesAndNoLoadCurrent_Base = 4.0;
            s.LossesAndNoLoadCurrent_Ratio = 6.0;
            break;
        case OltcHvNltcLv:
            // The on-load changer sits on HV, which is not supplied here, so its position 7 is
            // hidden but must be kept. The range is written as the nominal tap, 10 to 10, and
            // LTCChange 2 stands for the NLTC.
            s.LTCPos = 7;
            s.OLTC0 = 10; // the OLTC's nominal tap
            s.OLTC1 = 10;
            s.PBVPos = 4;
            s.LTCChange = 2;
            break;
        case ThreeMvYn:
            // MV has to be stored, since the page would turn a stored LV into MV for this plate.
            // The position 6 lies within the 7 taps of MV.
            s.Windings = 1;
            s.Phase = 3;
            s.LTCPos = 6;
            s.OLTC0 = 6;
            s.OLTC1 = 6;
            s.LTCChange = 1;
            s.Freq = 60.0;
            break;
        case SinglePhase:
            // Phase A is the sole choice for a single-phase object. Current and voltage sit on the
            // upper limits of their boxes, so clamping at the edge would be noticed.
            s.Phase = 1;
            s.Current = 16.0;
            s.Voltage = 240.0;
            break;
        default:
            s.LTCPos = 4;
            s.OLTC0 = 4;
            s.OLTC1 = 4;
            s.PBVPos = 2;
            // With both changers on the supplied winding the on-load one decides LTCChange; the
            // NLTC position is still kept.
            s.LTCChange = 1;
            break;
        }
        TPage page(Plate(plate), s);
        QCOMPARE(page.ChangedByReadingBack(), QStringList());
    }

    // Texts are those of the MV and LV buttons. With two windings the MV button is hidden and a
    // stored 1 is written as 2.
    void windingButtons_data()
    {
        QTest::addColumn<int>("plate");
        QTest::addColumn<int>("storedWindings");
        QTest::addColumn<QList<bool>>("mvShownEnabledChecked");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("written");
        QTest::newRow("two windings") << int(OltcOnLv) << 1 << QList<bool>{false, false, false} << QStringList{"", "НН"}
                                      << 2;
        QTest::newRow("split LV, stored MV")
            << int(Split) << 1 << QList<bool>{true, true, true} << QStringList{"НН1", "НН2"} << 1;
        QTest::newRow("split LV, stored LV")
            << int(Split) << 2 << QList<bool>{true, true, false} << QStringList{"НН1", "НН2"} << 2;
        // An LV star without neutral overrides the stored winding: the record says 2, the MV
        // button comes up checked and 1 is written.
        QTest::newRow("LV y: MV supplied")
            << int(ThreeMvYn) << 2 << QList<bool>{true, true, true} << QStringList{"СН", "НН"} << 1;
    }

    void windingButtons()
    {
        QFETCH(int, plate);
        QFETCH(int, storedWindings);
        QFETCH(QList<bool>, mvShownEnabledChecked);
        QFETCH(QStringList, texts);
        QFETCH(int, written);
        TMeasurementSettingsStruct s;
        ValidRecord(&s);
        s.Windings = storedWindings;
        TPage page(Plate(plate), s);
        const auto* mv = page.W<QRadioButton>("radioButton_MV");
        QCOMPARE(QList<bool>({page.Shown("radioButton_MV"), mv->isEnabled(), mv->isChecked()}), mvShownEnabledChecked);
        QCOMPARE(QStringList({mv->text(), page.W<QRadioButton>("radioButton_LV")->text()}), texts);
        TMeasurementSettingsStruct out;
        QVERIFY(page.Read(&out));
        QCOMPARE(out.Windings, written);
    }

    void phaseList_data()
    {
        QTest::addColumn<int>("plate");
        QTest::addColumn<int>("storedPhase");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<int>("written");
        // The list starts with code 4, phase by phase, then A, B and C. A stored phase that is not
        // in the list, such as 6, selects the first entry and is written as that one: 4 for three
        // phases, 1 for a single-phase object.
        QTest::newRow("three-phase") << int(OltcOnLv) << 3 << QList<int>{4, 1, 2, 3} << 3;
        QTest::newRow("single-phase: phase A only") << int(SinglePhase) << 4 << QList<int>{1} << 1;
        QTest::newRow("unknown phase: the first") << int(OltcOnLv) << 6 << QList<int>{4, 1, 2, 3} << 4;
    }

    void phaseList()
    {
        QFETCH(int, plate);
        QFETCH(int, storedPhase);
        QFETCH(QList<int>, codes);
        QFETCH(int, written);
        TMeasurementSettingsStruct s;
        ValidRecord(&s);
        s.Phase = storedPhase;
        const TObjectParams nameplate = Plate(plate);
        TPage page(nameplate, s);
        const auto* combo = page.W<QComboBox>("comboBox_Type");
        QList<int> shown;
        for (int i = 0; i < combo->count(); ++i)
            shown << combo->itemData(i).toInt();
        QCOMPARE(shown, codes);
        TMeasurementSettingsStruct described;
        s.CopyTo(&described);
        // Finds the row of phase A by its code, since it is the second entry for three phases and
        // the first for one, and expects the same text as the helper gives for that record.
        QCOMPARE(combo->itemText(codes.indexOf(1)), MeasurementShortDescription(described, &nameplate, 1));
        TMeasurementSettingsStruct out;
        QVERIFY(page.Read(&out));
        QCOMPARE(out.Phase, written);
    }

    // Entry 2 is phase B because code 4 comes first. Terminal names are indexed by phase and then
    // winding, with 2 for LV. On the delta, b-c is measured and the next pair, c-a, is shorted.
    void deltaPhaseTexts()
    {
        TMeasurementSettingsStruct s;
        ValidRecord(&s);
        const TObjectParams plate = Plate(OltcOnLv);
        TPage page(plate, s);
        const QString b = plate.TerminalNames[1][2];
        const QString c = plate.TerminalNames[2][2];
        const QString a = plate.TerminalNames[0][2];
        QCOMPARE(page.W<QComboBox>("comboBox_Type")->itemText(2),
            QStringLiteral("ХХ ") + b + "-" + c + " (" + c + "-" + a + " зак.)");
    }

    // With the OLTC in use its range collapses to the chosen position: LTCPos 2 gives 2 to 2. The
    // stored PBVPos 3 is written back in all four cases, shown or not.
    void tapChangersInUse_data()
    {
        QTest::addColumn<int>("plate");
        QTest::addColumn<QList<bool>>("rows");   // OLTC, NLTC
        QTest::addColumn<QList<int>>("written"); // LTCChange, LTCPos, OLTC0, OLTC1, PBVPos
        // The record: LTCPos 2, PBVPos 3.
        QTest::newRow("OLTC on the supplied winding")
            << int(OltcOnLv) << QList<bool>{true, false} << QList<int>{1, 2, 2, 2, 3};
        // The OLTC is on another winding, so the range becomes its nominal tap, 10 to 10, while
        // the stored position 2 passes through unchanged.
        QTest::newRow("OLTC elsewhere, NLTC in use")
            << int(OltcHvNltcLv) << QList<bool>{false, true} << QList<int>{2, 2, 10, 10, 3};
        QTest::newRow("both in use") << int(BothOnLv) << QList<bool>{true, true} << QList<int>{1, 2, 2, 2, 3};
        QTest::newRow("none") << int(Split) << QList<bool>{false, false} << QList<int>{0, 2, 1, 1, 3};
    }

    void tapChangersInUse()
    {
        QFETCH(int, plate);
        QFETCH(QList<bool>, rows);
        QFETCH(QList<int>, written);
        TMeasurementSettingsStruct s;
        ValidRecord(&s);
        s.LTCPos = 2;
        s.PBVPos = 3;
        TPage page(Plate(plate), s);
        QCOMPARE(page.Shown("frame_OLTCPos"), rows[0]);
        QCOMPARE(page.Shown("label_OLTCPos"), rows[0]);
        QCOMPARE(page.W<QSpinBox>("spinBox_OLTCTap")->isEnabled(), rows[0]);
        QCOMPARE(page.Shown("spinBox_NLTCTap"), rows[1]);
        QCOMPARE(page.W<QSpinBox>("spinBox_NLTCTap")->isEnabled(), rows[1]);
        TMeasurementSettingsStruct out;
        QVERIFY(page.Read(&out));
        QCOMPARE(QList<int>({out.LTCChange, out.LTCPos, out.OLTC0, out.OLTC1, out.PBVPos}), written);
    }

    // The switching time may not be shorter than the pulse: 6000 and 5000 are read back as 6000
    // and 6000, so the pulse wins and the other value is raised.
    void switchingParameters()
    {
        TMeasurementSettingsStruct s;
        ValidRecord(&s);
        s.LTCPulse = 6000;
        s.LTCSwitch = 5000;
        TPage page(Plate(OltcOnLv), s);
        TMeasurementSettingsStruct out;
        QVERIFY(page.Read(&out));
        QCOMPARE(QList<int>({out.LTCPulse, out.LTCSwitch}), QList<int>({6000, 6000}));
    }

    void editedNormIsUserDefined()
    {
        // The template has to exist before the page is opened, so that the list can contain it and
        // the stored name F can select it.
        const QString file = Dirs->WriteTemplate(Dirs->Base(), "norms_lossesandnoloadcurrent_f.json", 5, "F", 7.0, 8.0);
        QVERIFY(!file.isEmpty());
        TMeasurementSettingsStruct s;
        ValidRecord(&s);
        s.TNormsStruct::TestMode = 5;
        s.Name = QStringLiteral("F");
        TPage page(Plate(OltcOnLv), s);
        auto* combo = page.W<QComboBox>("comboBox_Norms");
        QCOMPARE(combo->currentText(), QStringLiteral("F"));
        page.W<QDoubleSpinBox>("doubleSpinBox_Norms1")->setValue(9.5);
        // Editing a limit moves the choice from the template to entry 1, the user-defined norm,
        // and that name is then written instead of F. Box 1 holds the ratio, so 9.5 arrives there
        // and not in the base limit.
        QCOMPARE(combo->currentIndex(), 1);
        TMeasurementSettingsStruct out;
        QVERIFY(page.Read(&out));
        QCOMPARE(out.Name, QStringLiteral("Заданные пользователем"));
        QCOMPARE(out.TNormsStruct::TestMode, 5);
        QCOMPARE(out.LossesAndNoLoadCurrent_Ratio, 9.5);
        QCOMPARE(out.LossesAndNoLoadCurrent_Base, 5.0); // the stored value, not the template's
    }

    // ValidRecord() leaves the norm name empty. The list then stays on entry 0 and both limits are
    // locked, unlike the user-defined entry 1.
    void emptyNormNameFindsNothing()
    {
        TMeasurementSettingsStruct s;
        ValidRecord(&s);
        TPage page(Plate(OltcOnLv), s);
        QCOMPARE(page.W<QComboBox>("comboBox_Norms")->currentIndex(), 0);
        QVERIFY(!page.W<QDoubleSpinBox>("doubleSpinBox_Norms0")->isEnabled());
        QVERIFY(!page.W<QDoubleSpinBox>("doubleSpinBox_Norms1")->isEnabled());
    }

    // The record names LV, which has no changer on this plate, so the tap row is hidden until MV
    // is clicked. The click loads the form from the stored record again: the typed 20 V is dropped
    // for 150 V, and position 5 appears with the OLTC in use.
    void windingChangeRefillsTheForm()
    {
        TMeasurementSettingsStruct s;
        ValidRecord(&s);
        s.Voltage = 150.0;
        s.LTCPos = 5;
        TPage page(Plate(ThreeMvYn), s);
        QVERIFY(!page.Shown("frame_OLTCPos"));
        page.W<QDoubleSpinBox>("doubleSpinBox_Voltage")->setValue(20.0);
        // The windingButtons() row for this plate has MV already checked on opening. Clicking a
        // checked radio button emits clicked() but not toggled(), so a refill tied to toggled()
        // alone would not run here.
        page.W<QRadioButton>("radioButton_MV")->click();
        QVERIFY(page.Shown("frame_OLTCPos"));
        QCOMPARE(page.W<QDoubleSpinBox>("doubleSpinBox_Voltage")->value(), 150.0);
        TMeasurementSettingsStruct out;
        QVERIFY(page.Read(&out));
        QCOMPARE(QList<int>({out.Windings, out.LTCChange, out.LTCPos}), QList<int>({1, 1, 5}));
    }
};

QTEST_MAIN(TestSetupLossesAndNoLoadCurrent)
#include "tst_setuplossesandnoloadcurrent.moc"
