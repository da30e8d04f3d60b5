// The winding resistance page: the fields it writes, records read back, the rules that follow
// the nameplate and the tested winding, and the tap-position check behind OK.
#include "pagetestkit.h"
#include "setuphelpers.h"
#include "setuptestkit.h"
#include "setupwin_windingresistance.h"
#include "testlevel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

namespace {
// Transformers the cases run on.
enum TPlate {
    OltcOnHv,    // two windings, HV YN with the OLTC, LV d
    NltcOnMv,    // three windings, MV yn with the NLTC (5 taps)
    OltcOnLv,    // two windings, HV D, the OLTC on LV yn (5 taps)
    SinglePhase, // single-phase, two windings
    BothOnHv,    // HV YN with both changers
    NoChanger,   // two windings, HV Y, LV d, no changers
    Plain,       // two windings, HV YN, LV d, no changers
};

// Builds the nameplate for one TPlate value. Nameplate returns a whole object, so changes to
// single fields come after it within a case. NoChanger is handled by the default branch, as is any
// unknown number.
TObjectParams Plate(int kind)
{
    TObjectParams p;
    switch (kind) {
    case OltcOnHv:
        p = Nameplate(2, 0, 0, 1, 0, 0, 0);
        break;
    case NltcOnMv:
        p = Nameplate(3, 1, 0, 1);
        p.NLTC = 1;
        // Index 1 is the MV winding, the one p.NLTC points at. The tap count of 5 bounds the
        // ranges the NLTC cases may store.
        p.CountTaps[1] = 5;
        p.NominalTap[1] = 3;
        break;
    case OltcOnLv:
        p = Nameplate(2, 1, 0, 0, 0, 0, 2);
        break;
    case SinglePhase:
        p = Nameplate(2, 0, 0, 0, 0, 1);
        break;
    case BothOnHv:
        p = Nameplate(2, 0, 0, 1, 0, 0, 0);
        // Puts the off-load changer on winding 0, the same winding that carries the OLTC.
        p.NLTC = 0;
        break;
    case Plain:
        p = Nameplate(2, 0, 0, 1);
        break;
    default:
        p = Nameplate(2, 2, 0, 1);
        break;
    }
    // Has to follow the switch, since every case replaces the whole object and would discard names
    // set earlier.
    p.UpdateTerminalNames();
    return p;
}

// A record the page writes as it is: fixed fields at the page's values, the rest valid for the
// transformer.
void ValidRecord(int kind, TMeasurementSettingsStruct* s)
{
    // The values down to the switch are shared by all kinds. LTCPos, LTCChange, OLTC0 and OLTC1
    // are not among them, so every case has to set these four itself.
    s->TestMode = 3;
    s->Freq = 50.0;
    s->Voltage = 0.0;
    s->LTCAdjust = 1;
    s->WindingResistance_SerialOrder = 0;
    s->LTCPulse = 2000;
    // LTCSwitch must not be below LTCPulse, as the page writes the larger of the two. A smaller
    // value would come back changed.
    s->LTCSwitch = 7000;
    s->PBVPos = 1;
    s->LTCActive = 0;
    s->PowerOnMode = 0;
    s->R_mode = 0;
    // RLimit is in hundredths of a percent, so 50 means 0.5 %. With automatic stop off, 50 and 10
    // are what the page writes for RLimit and RTime, whatever its fields show.
    s->RLimit = 50;
    s->RTime = 10;
    s->T0 = 225;
    s->T1 = 20;
    s->T2 = 20;
    s->Averages = 8;
    s->TrType = 0;
    s->HVLVTest = 0;
    s->Windings = 0;
    s->Regime = 1;
    s->Current = 5.0;
    s->Phase = 4;
    switch (kind) {
    case OltcOnHv: // the OLTC range, automatic, source always on, automatic stop
        s->Regime = 2;
        s->LTCPos = 5;
        s->LTCActive = 1;
        s->LTCPulse = 3000;
        s->LTCSwitch = 8000;
        // LTCChange tells which changer the range belongs to: 1 for the OLTC, 2 for the NLTC and 0
        // when the tested winding has none.
        s->LTCChange = 1;
        // The range runs downwards on purpose, from 15 to 3, to show that the page keeps the
        // order. Tap 5 lies inside it.
        s->OLTC0 = 15;
        s->OLTC1 = 3;
        s->PowerOnMode = 1;
        s->R_mode = 1;
        s->RLimit = 20;
        s->RTime = 30;
        s->T0 = 235;
        s->T2 = 25;
        // Automatic stop turns averaging off, and the page then writes 0. Any other number here
        // would not read back.
        s->Averages = 0;
        break;
    case NltcOnMv: // the NLTC range, LV side, correction off, a user-defined norm
        s->Windings = 1;
        s->HVLVTest = 1;
        s->Phase = 1;
        s->Current = 10.0;
        s->LTCPos = 1;
        s->PBVPos = 2;
        s->LTCChange = 2;
        s->OLTC0 = 1;
        s->OLTC1 = 5;
        // Zero is how a switched-off temperature correction is stored. The page shows a value by
        // winding material instead, but writes 0 again.
        s->T0 = 0;
        // The qualifier names the member of the TNormsStruct base explicitly, since a plain
        // s->TestMode is looked up in the derived struct first.
        s->TNormsStruct::TestMode = 3;
        s->Name = QStringLiteral("Заданные пользователем");
        s->WindingResistance_Phases = 1.5;
        break;
    case OltcOnLv: // HV tested: the OLTC position is hidden but kept
        s->Phase = 8;
        s->Regime = 3;
        s->Current = 12.0;
        s->LTCPos = 4;
        s->LTCChange = 0;
        // Without a changer on the tested winding the page writes both ends of the range equal to
        // LTCPos, so they repeat the 4 here.
        s->OLTC0 = 4;
        s->OLTC1 = 4;
        s->R_mode = 1;
        s->RLimit = 5;
        s->RTime = 2;
        s->T1 = 0;
        s->T2 = 60;
        s->Averages = 0;
        break;
    case SinglePhase:
        s->TrType = 1;
        s->Phase = 2;
        s->HVLVTest = 1;
        // Windings counts 0 for HV, 1 for MV and 2 for LV.
        s->Windings = 2;
        s->Regime = 0;
        s->Current = -3.0;
        s->LTCPos = 1;
        s->LTCChange = 0;
        s->OLTC0 = 1;
        s->OLTC1 = 1;
        // One hundred is the upper end of the averaging spin box, so this also covers the limit.
        s->Averages = 100;
        break;
    // Also serves NoChanger and BothOnHv. Many tests take the NoChanger record as a neutral start
    // on other nameplates and replace Phase, because code 0 is missing from lists that hold only
    // line pairs.
    default: // three phases at once on the second three-phase range
        s->Phase = 0;
        // Measuring three phases at once shifts the regime by 3: the first range is 4 and the
        // second 5, against 1 and 2 for the other phase codes.
        s->Regime = 5;
        s->LTCPos = 1;
        s->LTCChange = 0;
        s->OLTC0 = 1;
        s->OLTC1 = 1;
        break;
    }
}

using TPage = TOpenedPage<TSetupWin_WindingResistance>;

// The phase codes the measurement-type list offers, in order.
QList<int> Codes(const TPage& page)
{
    // The codes come from the item data because a row number means different phases in different
    // lists: row 0 is code 4, 8 or 1 depending on the winding and the transformer.
    QList<int> codes;
    const auto* combo = page.W<QComboBox>("comboBox_Type");
    for (int i = 0; i < combo->count(); ++i)
        codes << combo->itemData(i).toInt();
    return codes;
}

// The full set of keys expected for every nameplate, compared for equality. A field the page
// starts or stops writing has to be changed here as well.
const QStringList WrittenKeys = {"Averages", "Current", "Freq", "HVLVTest", "LTCActive", "LTCAdjust", "LTCChange",
    "LTCPos", "LTCPulse", "LTCSwitch", "OLTC0", "OLTC1", "PBVPos", "Phase", "PowerOnMode", "RLimit", "RTime", "R_mode",
    "Regime", "T0", "T1", "T2", "TestMode", "Voltage", "WindingResistance_SerialOrder", "Windings", "TrType"};
} // namespace

// A typical case takes a record from ValidRecord, adjusts it, opens the page with it and a
// nameplate, works the widgets and checks the record that Read fills. Every data row gets its own
// TNormDirs, made in init and dropped in cleanup.
class TestSetupWindingResistance : public QObject
{
    Q_OBJECT

    std::unique_ptr<TNormDirs> Dirs;

private slots:
    void init() { Dirs = std::make_unique<TNormDirs>(); }
    void cleanup() { Dirs.reset(); }

    // Checks the form as it stands before any record or nameplate is given to it, so these are the
    // page's own starting values.
    void formControls()
    {
        TPageFrame<TSetupWin_WindingResistance> f;
        // Returns minimum, maximum, value and the enabled state as 0 or 1. For the NLTC tap, {1,
        // 5, 3, 0} reads as taps 1 to 5, showing 3, disabled.
        const auto spin = [&](const char* name) {
            const auto* b = Find<QSpinBox>(f.Win, QLatin1String(name));
            return QList<int>{b->minimum(), b->maximum(), b->value(), b->isEnabled()};
        };
        const auto dspin = [&](const char* name) {
            // Range supplies the first four numbers, and the enabled state is appended as the
            // fifth.
            return f.Range(name) << double(Find<QWidget>(f.Win, QLatin1String(name))->isEnabled());
        };
        QCOMPARE(spin("spinBox_NLTCTap"), QList<int>({1, 5, 3, 0}));
        QCOMPARE(spin("spinBox_T0"), QList<int>({0, 235, 235, 0}));
        QCOMPARE(spin("spinBox_Time"), QList<int>({2, 3600, 5, 0}));
        QCOMPARE(spin("spinBox_Avg"), QList<int>({1, 100, 4, 1}));
        QCOMPARE(spin("spinBox_OLTCTap"), QList<int>({1, 21, 1, 1}));
        QCOMPARE(dspin("doubleSpinBox_Current"), QList<double>({-100, 100, 1, 16, 1}));
        QCOMPARE(dspin("doubleSpinBox_T1"), QList<double>({-20, 60, 1, 0, 0}));
        QCOMPARE(dspin("doubleSpinBox_Percent"), QList<double>({0.01, 5, 2, 0.2, 0}));
        QCOMPARE(dspin("doubleSpinBox_Norms0"), QList<double>({0, 40, 2, 2, 0}));
        QCOMPARE(f.Win->windowTitle(), QStringLiteral("Сопротивление обмоток постоянному току"));
        QCOMPARE(Find<QLabel>(f.Win, "label_Norms0")->text(), NormCaption(3, 0));
        // This is the caption before a record is shown. Once a page is opened with one, the third
        // range reads 57 V, as the source range test expects.
        QCOMPARE(Find<QRadioButton>(f.Win, "radioButton_Mode3")->text(), QStringLiteral("1х100А, 56В"));
        for (int id : {TemplateButton_Ok, TemplateButton_Cancel, TemplateButton_Scheme, TemplateButton_Keyboard})
            QVERIFY(f.Frame->Buttons[id]->isEnabled());
    }

    // The norm flag has to agree with ValidRecord: only the NltcOnMv record carries a user-defined
    // norm, so only there is the extra NORMS key expected.
    void writesOnlyItsFields_data()
    {
        QTest::addColumn<int>("plate");
        QTest::addColumn<bool>("normChosen");
        QTest::newRow("OLTC on the tested winding") << int(OltcOnHv) << false;
        QTest::newRow("NLTC on the tested winding, a norm") << int(NltcOnMv) << true;
        QTest::newRow("OLTC on another winding") << int(OltcOnLv) << false;
        QTest::newRow("single-phase") << int(SinglePhase) << false;
    }

    void writesOnlyItsFields()
    {
        QFETCH(int, plate);
        QFETCH(bool, normChosen);
        TMeasurementSettingsStruct shown;
        ValidRecord(plate, &shown);
        TPage page(Plate(plate), shown);
        QStringList own = WrittenKeys;
        if (normChosen)
            own << "NORMS/WindingResistance_Phases";
        QCOMPARE(KeysWrittenBy(page.F.Win), WithNormChoice(own));
    }

    void storedRecordReadsBack_data()
    {
        QTest::addColumn<int>("plate");
        QTest::newRow("OLTC range, start above end, automatic stop") << int(OltcOnHv);
        QTest::newRow("NLTC range on MV of three windings") << int(NltcOnMv);
        QTest::newRow("hidden OLTC position kept") << int(OltcOnLv);
        QTest::newRow("single-phase, LV channels") << int(SinglePhase);
        QTest::newRow("three phases at once") << int(Plain);
    }

    // The empty list means that no field changed between the stored record and the one read back.
    // This holds only if ValidRecord already obeys the page's rules, since any value the page
    // adjusts would be reported.
    void storedRecordReadsBack()
    {
        QFETCH(int, plate);
        TMeasurementSettingsStruct stored;
        ValidRecord(plate, &stored);
        TPage page(Plate(plate), stored);
        QCOMPARE(page.ChangedByReadingBack(), QStringList());
    }

    void phaseList_data()
    {
        QTest::addColumn<int>("plate");
        QTest::addColumn<QString>("winding");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QString>("first");
        // The first five codes are the phase measurements, with 4 for phases in turn and 0 for all
        // at once. Then come the line ones, with 8 for pairs in turn and 5 to 7 for single pairs.
        const QList<int> all{4, 1, 2, 3, 0, 8, 5, 6, 7};
        const QList<int> lines{8, 5, 6, 7};
        // Phase measurements are offered only where the neutral is brought out, as in YN or yn. A
        // Y or d winding is left with the line pairs.
        QTest::newRow("YN winding: all nine")
            << int(OltcOnHv) << "radioButton_HV" << all << "Трехфазный (поочерёдное измерение фаз)";
        QTest::newRow("d winding: line pairs")
            << int(OltcOnHv) << "radioButton_LV" << lines << "Трехфазный (линейное, поочерёдное измерение)";
        QTest::newRow("Y winding: line pairs")
            << int(NoChanger) << "radioButton_HV" << lines << "Трехфазный (линейное, поочерёдное измерение)";
        QTest::newRow("MV yn of three windings")
            << int(NltcOnMv) << "radioButton_MV" << all << "Трехфазный (поочерёдное измерение фаз)";
        QTest::newRow("single-phase") << int(SinglePhase) << "radioButton_HV" << QList<int>{1, 2, 3} << "HVA (Ж)";
    }

    void phaseList()
    {
        QFETCH(int, plate);
        QFETCH(QString, winding);
        QFETCH(QList<int>, codes);
        QFETCH(QString, first);
        TMeasurementSettingsStruct s;
        ValidRecord(NoChanger, &s);
        // Code 4 is absent from the line-pair and single-phase lists, so those rows also open the
        // page with a phase it cannot offer.
        s.Phase = 4;
        TPage page(Plate(plate), s);
        Find<QAbstractButton>(page.F.Win, winding)->click();
        QCOMPARE(Codes(page), codes);
        QCOMPARE(page.W<QComboBox>("comboBox_Type")->itemText(0), first);
    }

    // Changing the side renames the entries from HV to LV. The selection follows the text, not the
    // row, so HVB finds no match among the new names and the first entry is taken.
    void singlePhaseSideRenamesChannels()
    {
        TMeasurementSettingsStruct s;
        ValidRecord(SinglePhase, &s);
        s.HVLVTest = 0;
        s.Phase = 2;
        TPage page(Plate(SinglePhase), s);
        auto* combo = page.W<QComboBox>("comboBox_Type");
        QCOMPARE(combo->currentText(), QStringLiteral("HVB (З)"));
        page.Click("radioButton_SideLV");
        QCOMPARE(combo->itemText(0), QStringLiteral("LVa (Ж)"));
        QCOMPARE(combo->itemText(2), QStringLiteral("LVc (К)"));
        QCOMPARE(combo->currentIndex(), 0); // the old text is gone
        TMeasurementSettingsStruct out;
        QVERIFY(page.Read(&out));
        // The stored phase 2 has become 1 together with the selection, and the side is now LV.
        QCOMPARE(QList<int>({out.TrType, out.Phase, out.HVLVTest}), QList<int>({1, 1, 1}));
    }

    void sourceRangeAndCurrent_data()
    {
        QTest::addColumn<double>("rated");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<QString>("mode3Text");
        QTest::addColumn<int>("regime");
        // The rated current narrows the range on both sides: 10 A gives -10 to 10 although the
        // second range could supply 33 A.
        QTest::newRow("rated 10 A, second range")
            << 10.0 << 4 << "radioButton_Mode2" << -10.0 << 10.0 << "1х100А, 57В" << 2;
        // A rated current of 0 or above 100 A is not used as a limit. The minimum is then -100 and
        // the maximum is that of the chosen range, here 33 A.
        QTest::newRow("rated 0: source limit")
            << 0.0 << 4 << "radioButton_Mode2" << -100.0 << 33.0 << "1х100А, 57В" << 2;
        QTest::newRow("rated above 100: source limit")
            << 150.0 << 1 << "radioButton_Mode1" << -100.0 << 16.0 << "1х100А, 57В" << 1;
        // The third range depends on the phase code as well: 50 A for a line pair, but 100 A for a
        // single phase.
        QTest::newRow("line pair on the third range")
            << 150.0 << 5 << "radioButton_Mode3" << -100.0 << 50.0 << "1х50А, 57В" << 3;
        QTest::newRow("phase on the third range")
            << 150.0 << 2 << "radioButton_Mode3" << -100.0 << 100.0 << "1х100А, 57В" << 3;
        // With three phases at once the third range is hidden and its caption is a dash, while the
        // written regime is 4 or 5.
        QTest::newRow("three phases at once, first range")
            << 150.0 << 0 << "radioButton_Mode1" << -100.0 << 16.0 << "-" << 4;
        QTest::newRow("three phases at once, second range")
            << 150.0 << 0 << "radioButton_Mode2" << -100.0 << 33.0 << "-" << 5;
    }

    void sourceRangeAndCurrent()
    {
        QFETCH(double, rated);
        QFETCH(int, phase);
        QFETCH(QString, mode);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(QString, mode3Text);
        QFETCH(int, regime);
        TObjectParams plate = Plate(OltcOnHv);
        plate.PhaseCurrent[0] = rated;
        TMeasurementSettingsStruct s;
        ValidRecord(NoChanger, &s);
        s.Phase = phase;
        // Regime 0 differs from every expected result, so the value read back can only come from
        // the button clicked below.
        s.Regime = 0;
        // No range goes above 100 A, so the current shown afterwards must equal the maximum: 100
        // becomes 33 on the second range.
        s.Current = 100.0;
        TPage page(plate, s);
        Find<QAbstractButton>(page.F.Win, mode)->click();
        const auto* current = page.W<QDoubleSpinBox>("doubleSpinBox_Current");
        QCOMPARE(current->minimum(), minimum);
        QCOMPARE(current->maximum(), maximum);
        QCOMPARE(current->value(), maximum); // clamped
        QCOMPARE(page.W<QRadioButton>("radioButton_Mode3")->text(), mode3Text);
        QCOMPARE(page.Shown("radioButton_Mode3"), phase != 0);
        TMeasurementSettingsStruct out;
        QVERIFY(page.Read(&out));
        QCOMPARE(out.Regime, regime);
    }

    // The record starts on the third range, which does not exist for three phases at once. The
    // page must move to the second one instead of leaving a hidden button checked.
    void threePhasesAtOnceDropsTheThirdRange()
    {
        TMeasurementSettingsStruct s;
        ValidRecord(OltcOnHv, &s);
        s.Phase = 4;
        s.Regime = 3;
        TPage page(Plate(OltcOnHv), s);
        auto* combo = page.W<QComboBox>("comboBox_Type");
        // findData looks the entry up by its code, so the test does not depend on its row in the
        // list.
        combo->setCurrentIndex(combo->findData(0));
        QVERIFY(page.W<QRadioButton>("radioButton_Mode2")->isChecked());
        QVERIFY(!page.Shown("radioButton_Mode3"));
        QCOMPARE(page.W<QRadioButton>("radioButton_Mode1")->text(), QStringLiteral("3х16А, 113В"));
    }

    void tapChangerRows_data()
    {
        QTest::addColumn<int>("plate");
        QTest::addColumn<int>("windings");
        QTest::addColumn<bool>("oltcRows");
        QTest::addColumn<bool>("nltcRows");
        QTest::addColumn<QList<int>>("written"); // LTCChange, OLTC0, OLTC1, LTCPos, PBVPos, PowerOnMode
        // The record: LTCPos 4, PBVPos 2, OLTC0 2, OLTC1 5, source always on.
        QTest::newRow("OLTC on the tested winding")
            << int(OltcOnHv) << 0 << true << false << QList<int>{1, 2, 5, 4, 2, 1};
        // With no changer on the tested winding LTCChange is 0, both range ends collapse to LTCPos
        // 4 and the stored PowerOnMode 1 is written as 0. PBVPos stays 2 even though its rows are
        // hidden.
        QTest::newRow("OLTC on another winding")
            << int(OltcOnLv) << 0 << false << false << QList<int>{0, 4, 4, 4, 2, 0};
        // The NLTC keeps its range but has no always-on source, so PowerOnMode falls to 0 here as
        // well.
        QTest::newRow("NLTC on the tested winding")
            << int(NltcOnMv) << 1 << false << true << QList<int>{2, 2, 5, 4, 2, 0};
        QTest::newRow("NLTC on another winding")
            << int(NltcOnMv) << 0 << false << false << QList<int>{0, 4, 4, 4, 2, 0};
        QTest::newRow("both on the tested winding: the OLTC")
            << int(BothOnHv) << 0 << true << false << QList<int>{1, 2, 5, 4, 2, 1};
        QTest::newRow("no changers") << int(NoChanger) << 0 << false << false << QList<int>{0, 4, 4, 4, 2, 0};
    }

    void tapChangerRows()
    {
        QFETCH(int, plate);
        QFETCH(int, windings);
        QFETCH(bool, oltcRows);
        QFETCH(bool, nltcRows);
        QFETCH(QList<int>, written);
        TMeasurementSettingsStruct s;
        ValidRecord(NoChanger, &s);
        // Code 8 is in the list of every three-phase winding, with or without a neutral, so the
        // record suits all the nameplates above.
        s.Phase = 8;
        s.Windings = windings;
        s.LTCPos = 4;
        s.PBVPos = 2;
        s.OLTC0 = 2;
        s.OLTC1 = 5;
        s.PowerOnMode = 1;
        TPage page(Plate(plate), s);
        for (const char* row :
            {"label_OLTCPos", "frame_OLTCPos", "label_OLTCAuto", "frame_OLTCAuto", "label_OLTCDiap", "frame_OLTCDiap"})
            QCOMPARE(page.Shown(row), oltcRows);
        for (const char* row : {"label_NLTCTap", "spinBox_NLTCTap", "label_NLTCDiap", "frame_NLTCDiap"})
            QCOMPARE(page.Shown(row), nltcRows);
        QCOMPARE(page.W<QSpinBox>("spinBox_NLTCTap")->isEnabled(), nltcRows);
        QCOMPARE(page.W<QRadioButton>("radioButton_SrcAlways")->isEnabled(), oltcRows);
        // The record asks for the source to be always on. Without an OLTC on the tested winding
        // the page has to switch to the other button by itself.
        QCOMPARE(page.W<QRadioButton>("radioButton_SrcOnOff")->isChecked(), !oltcRows);
        TMeasurementSettingsStruct out;
        QVERIFY(page.Read(&out));
        QCOMPARE(QList<int>({out.LTCChange, out.OLTC0, out.OLTC1, out.LTCPos, out.PBVPos, out.PowerOnMode}), written);
    }

    // The written LTCSwitch is the larger of the two times: 3000 and 8000 give 8000, while 6000
    // and 5000 give 6000. The pulse is never altered.
    void tapChangerParametersReachTheRecord_data()
    {
        QTest::addColumn<int>("pulse");
        QTest::addColumn<int>("switching");
        QTest::addColumn<int>("ltcSwitch");
        QTest::newRow("switching longer than the pulse") << 3000 << 8000 << 8000;
        QTest::newRow("switching shorter than the pulse") << 6000 << 5000 << 6000;
    }

    void tapChangerParametersReachTheRecord()
    {
        QFETCH(int, pulse);
        QFETCH(int, switching);
        QFETCH(int, ltcSwitch);
        TMeasurementSettingsStruct s;
        ValidRecord(OltcOnHv, &s);
        s.LTCPulse = pulse;
        s.LTCSwitch = switching;
        TPage page(Plate(OltcOnHv), s);
        QCOMPARE(page.F.Win->OLTCParams.NMS, pulse);
        TMeasurementSettingsStruct out;
        QVERIFY(page.Read(&out));
        QCOMPARE(out.LTCPulse, pulse);
        QCOMPARE(out.LTCSwitch, ltcSwitch);
    }

    // Each list holds the current tap, the start and the end. The order of the ends does not
    // matter: tap 5 passes for 3 to 15 and for 15 to 3, while 2 and 16 are refused.
    void okChecksTheTapPosition_data()
    {
        QTest::addColumn<int>("plate");
        QTest::addColumn<int>("windings");
        QTest::addColumn<QList<int>>("tapStartEnd");
        QTest::addColumn<QString>("refusal");
        const QString oltc = QStringLiteral("Текущее положение РПН долно быть\nмежду начальным и конечным !");
        const QString nltc = QStringLiteral("Текущее положение ПБВ долно быть\nмежду начальным и конечным !");
        QTest::newRow("OLTC inside") << int(OltcOnHv) << 0 << QList<int>{5, 3, 15} << QString();
        QTest::newRow("OLTC inside, start above end") << int(OltcOnHv) << 0 << QList<int>{5, 15, 3} << QString();
        QTest::newRow("OLTC below") << int(OltcOnHv) << 0 << QList<int>{2, 15, 3} << oltc;
        QTest::newRow("OLTC above") << int(OltcOnHv) << 0 << QList<int>{16, 3, 15} << oltc;
        QTest::newRow("NLTC outside") << int(NltcOnMv) << 1 << QList<int>{5, 1, 3} << nltc;
        QTest::newRow("NLTC inside") << int(NltcOnMv) << 1 << QList<int>{2, 1, 3} << QString();
        QTest::newRow("both on the winding: only the OLTC counts")
            << int(BothOnHv) << 0 << QList<int>{5, 3, 15} << QString();
    }

    void okChecksTheTapPosition()
    {
        QFETCH(int, plate);
        QFETCH(int, windings);
        QFETCH(QList<int>, tapStartEnd);
        QFETCH(QString, refusal);
        TMeasurementSettingsStruct s;
        ValidRecord(NoChanger, &s);
        s.Phase = 8;
        s.Windings = windings;
        const bool onLoad = plate != NltcOnMv;
        // Both changers share OLTC0 and OLTC1 as the range, but the current tap is kept in LTCPos
        // for the OLTC and in PBVPos for the NLTC.
        s.LTCPos = onLoad ? tapStartEnd[0] : 1;
        s.PBVPos = onLoad ? 5 : tapStartEnd[0]; // outside a NLTC range that must not count
        s.OLTC0 = tapStartEnd[1];
        s.OLTC1 = tapStartEnd[2];
        TPage page(Plate(plate), s);
        // The second argument says whether a message is expected. The outcome is then its title
        // and text joined by a bar, otherwise the single word accepted.
        QCOMPARE(OkOutcome(page.F.Frame.get(), !refusal.isEmpty()),
            refusal.isEmpty() ? QStringList{"accepted"} : QStringList{"Внимание!|" + refusal});
    }

    void autoStopAndAveraging_data()
    {
        QTest::addColumn<bool>("autoStop");
        QTest::addColumn<bool>("continuous");
        QTest::addColumn<double>("percent");
        QTest::addColumn<QList<int>>("written"); // R_mode, RLimit, RTime, Averages
        // The percentage is stored in hundredths, so 0.2 becomes 20. Averages is 0 although the
        // spin box holds 6, because automatic stop replaces averaging.
        QTest::newRow("automatic stop wins over averaging") << true << false << 0.2 << QList<int>{1, 20, 40, 0};
        QTest::newRow("half a hundredth rounds up") << true << false << 0.05 << QList<int>{1, 5, 40, 0};
        // With automatic stop off, the 0.2 % and the time of 40 set on the form are not written;
        // RLimit and RTime stay at 50 and 10.
        QTest::newRow("averaging") << false << false << 0.2 << QList<int>{0, 50, 10, 6};
        QTest::newRow("continuous") << false << true << 0.2 << QList<int>{0, 50, 10, 0};
    }

    void autoStopAndAveraging()
    {
        QFETCH(bool, autoStop);
        QFETCH(bool, continuous);
        QFETCH(double, percent);
        QFETCH(QList<int>, written);
        TMeasurementSettingsStruct s;
        ValidRecord(NoChanger, &s);
        s.Phase = 8;
        TPage page(Plate(NoChanger), s);
        page.W<QSpinBox>("spinBox_Avg")->setValue(6);
        // This click has to come before automatic stop is turned on, which disables the measure
        // button, and click() does nothing on a disabled button.
        page.Click(continuous ? "radioButton_Generate" : "radioButton_Measure");
        page.Click(autoStop ? "radioButton_AutoOn" : "radioButton_AutoOff");
        page.W<QDoubleSpinBox>("doubleSpinBox_Percent")->setValue(percent);
        page.W<QSpinBox>("spinBox_Time")->setValue(40);
        QCOMPARE(page.W<QRadioButton>("radioButton_Measure")->isEnabled(), !autoStop);
        QCOMPARE(page.W<QSpinBox>("spinBox_Avg")->isEnabled(), !autoStop && !continuous);
        TMeasurementSettingsStruct out;
        QVERIFY(page.Read(&out));
        QCOMPARE(QList<int>({out.R_mode, out.RLimit, out.RTime, out.Averages}), written);
    }

    // A stored average count of 0 means continuous measurement, so the count has to be disabled as
    // soon as the page opens, without any click.
    void continuousTestOpensWithAveragingOff()
    {
        TMeasurementSettingsStruct s;
        ValidRecord(NoChanger, &s);
        s.Phase = 8;
        s.Averages = 0;
        TPage page(Plate(NoChanger), s);
        QVERIFY(page.W<QRadioButton>("radioButton_Generate")->isChecked());
        QVERIFY(!page.W<QSpinBox>("spinBox_Avg")->isEnabled());
    }

    // T1 and T2 lose their fraction and stop at zero: 20.7 gives 20, 59.9 gives 59, and both -5
    // and -0.5 give 0. T0 is written only with the correction on.
    void temperatures_data()
    {
        QTest::addColumn<bool>("correction");
        QTest::addColumn<double>("t1");
        QTest::addColumn<double>("t2");
        QTest::addColumn<QList<unsigned>>("written"); // T0, T1, T2
        QTest::newRow("off: T0 0, the others kept") << false << 20.7 << -5.0 << QList<unsigned>{0, 20, 0};
        QTest::newRow("on") << true << 59.9 << -0.5 << QList<unsigned>{225, 59, 0};
    }

    void temperatures()
    {
        QFETCH(bool, correction);
        QFETCH(double, t1);
        QFETCH(double, t2);
        QFETCH(QList<unsigned>, written);
        TMeasurementSettingsStruct s;
        ValidRecord(NoChanger, &s);
        s.Phase = 8;
        s.T0 = 225;
        TPage page(Plate(NoChanger), s);
        page.Click(correction ? "radioButton_TempOn" : "radioButton_TempOff");
        QCOMPARE(page.W<QSpinBox>("spinBox_T0")->isEnabled(), correction);
        page.W<QDoubleSpinBox>("doubleSpinBox_T1")->setValue(t1);
        page.W<QDoubleSpinBox>("doubleSpinBox_T2")->setValue(t2);
        TMeasurementSettingsStruct out;
        QVERIFY(page.Read(&out));
        // The fields are unsigned, and C++ does not define the conversion of a double such as -5
        // to an unsigned type, so the page has to bring it to 0 first.
        QCOMPARE(QList<unsigned>({out.T0, out.T1, out.T2}), written);
    }

    void correctionOffShowsTheMaterial_data()
    {
        QTest::addColumn<int>("material");
        QTest::addColumn<int>("shown");
        QTest::newRow("copper") << 1 << 235;
        QTest::newRow("aluminium") << 2 << 225;
    }

    // With T0 stored as 0 there is no constant to show, so the disabled box takes the one for the
    // winding material, 235 for copper and 225 for aluminium.
    void correctionOffShowsTheMaterial()
    {
        QFETCH(int, material);
        QFETCH(int, shown);
        TObjectParams plate = Plate(NoChanger);
        plate.WindingMaterial = material;
        TMeasurementSettingsStruct s;
        ValidRecord(NoChanger, &s);
        s.Phase = 8;
        s.T0 = 0;
        TPage page(plate, s);
        QCOMPARE(page.W<QSpinBox>("spinBox_T0")->value(), shown);
        QVERIFY(!page.W<QSpinBox>("spinBox_T0")->isEnabled());
        QVERIFY(page.W<QRadioButton>("radioButton_TempOff")->isChecked());
    }

    void windingChangeRefillsTheForm()
    {
        // The OLTC is on LV: choosing LV shows its rows and drops the edits made since.
        TMeasurementSettingsStruct s;
        ValidRecord(OltcOnLv, &s);
        // Code 6 is a line pair, offered for the D winding on HV and the yn winding on LV alike,
        // so the selection can survive the change of winding.
        s.Phase = 6;
        s.HVLVTest = 1;
        s.Averages = 7;
        TPage page(Plate(OltcOnLv), s);
        // An unsaved edit. Choosing another winding fills the form from the stored record again,
        // so 50 has to go back to 7.
        page.W<QSpinBox>("spinBox_Avg")->setValue(50);
        page.Click("radioButton_LV");
        QCOMPARE(page.W<QSpinBox>("spinBox_Avg")->value(), 7);
        QVERIFY(page.Shown("frame_OLTCPos"));
        QVERIFY(page.W<QRadioButton>("radioButton_SideLV")->isChecked());
        QCOMPARE(page.W<QComboBox>("comboBox_Type")->currentData().toInt(), 6);
        TMeasurementSettingsStruct out;
        QVERIFY(page.Read(&out));
        // The winding is now LV, whose OLTC makes LTCChange 1, and tap 4 comes from the stored
        // record.
        QCOMPARE(QList<int>({out.Windings, out.LTCChange, out.LTCPos}), QList<int>({2, 1, 4}));
    }

    // The record's range of 15 to 3 is written as 3 to 15 after one click on the exchange button.
    void exchangeSwapsTheRange()
    {
        TMeasurementSettingsStruct s;
        ValidRecord(OltcOnHv, &s);
        TPage page(Plate(OltcOnHv), s);
        page.Click("toolButton_OLTCExchange");
        TMeasurementSettingsStruct out;
        QVERIFY(page.Read(&out));
        QCOMPARE(QList<int>({out.OLTC0, out.OLTC1}), QList<int>({3, 15}));
    }
};

// Creates the application object the widgets need and runs the slots. The moc include has to stay
// below it, as the Q_OBJECT class is declared in this cpp file.
QTEST_MAIN(TestSetupWindingResistance)
#include "tst_setupwindingresistance.moc"
