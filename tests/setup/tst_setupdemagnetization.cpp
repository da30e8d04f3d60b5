// The demagnetization page on its own and on the road through the database: the test-type menu,
// the page, settings.json, and the page showing the stored values again.
#include "databaselevel.h"
#include "databaseseams.h"
#include "dbtestkit.h"
#include "deviceseams.h"
#include "modaldriver.h"
#include "objectlevel.h"
#include "seamscope.h"
#include "setupservices.h"
#include "setuptestkit.h"
#include "setupwin_demagnetization.h"
#include "templatewin.h"
#include "testlevel.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

// addColumn and QFETCH carry values through QVariant, which needs the type declared as a metatype.
// The macro has to stand at global scope and ahead of the first use, so it cannot move into the
// namespace below.
Q_DECLARE_METATYPE(TObjectParams)

namespace {
// Used both as the default name the page should offer and as the folder name under which the
// stored test is looked for.
const QString Caption = QStringLiteral("Размагничивание");

QStringList ItemTexts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// The item data holds the phase code, which is not the same as the item's index; an entry without
// data would read as 0.
QList<int> ItemData(const QComboBox* combo)
{
    QList<int> data;
    for (int i = 0; i < combo->count(); ++i)
        data << combo->itemData(i).toInt();
    return data;
}

// A page in its frame, with a transformer if a nameplate is given. Members are destroyed in
// reverse order: the frame first, then the transformer, then the database folder, so neither of
// the first two outlives what it was built on. Frame must stay above Page, whose constructor needs
// the frame's widgetBase.
struct TPage {
    TDbFixture Db;
    std::unique_ptr<TObjectLevel> Object;
    std::unique_ptr<TTemplateWin> Frame = std::make_unique<TTemplateWin>();
    TSetupWin_Demagnetization* Page = new TSetupWin_Demagnetization(Frame->ui.widgetBase);

    explicit TPage(const TObjectParams* nameplate)
    {
        Frame->SetContent(Page);
        // A null nameplate leaves Object empty, which is the case of a page opened without a
        // transformer. The terminal names are updated last so that they follow the nameplate just
        // copied.
        if (nameplate) {
            Object = std::make_unique<TObjectLevel>(nullptr, Db.Path("T"), QStringLiteral("T"));
            nameplate->CopyTo(Object.get());
            Object->UpdateTerminalNames();
        }
    }
    // Searches below the page only; the OK and Cancel buttons belong to the frame and are reached
    // through Frame->ui.
    template <typename T> T* W(const char* name) const { return Find<T>(Page, name); }
};

// The program's pages, less the one of a single test type.
class TPagesWithoutOne : public TSetupPageFactory
{
public:
    // The wrapped factory is borrowed and not owned, so it must live as long as this object.
    TPagesWithoutOne(TSetupPageFactory* pages, int missing)
        : Pages(pages)
        , Missing(missing)
    { }
    // Returns null for the one missing type without asking the wrapped factory, and passes every
    // other type through unchanged.
    TSetupPage* CreateSetupWin(int testMode, QWidget* host) override
    {
        return testMode == Missing ? nullptr : Pages->CreateSetupWin(testMode, host);
    }

private:
    TSetupPageFactory* Pages;
    int Missing;
};
} // namespace

// Db stays empty in the tests that work on a bare page; only the two that go through the test-type
// menu create it.
class TestSetupDemagnetization : public QObject
{
    Q_OBJECT

    std::unique_ptr<TDatabaseEnv> Db;

    // The node is looked up by path on every call, so no pointer is kept across a close and
    // reopen. The result is null if the node is absent or of another type.
    TObjectLevel* Transformer() { return dynamic_cast<TObjectLevel*>(DbNode({"P", "T"})); }

private slots:
    // Runs once before all tests, as the menu and edit roads take their menus and pages from the
    // seams; seamsAreFilled checks the result.
    void initTestCase() { InstallSetupServices(); }

    void cleanup() { Db.reset(); }

    // The current column is an index, while storedPhase is a code. A three-phase unit lists code 4
    // first and then 1, 2 and 3, so code 2 lands on index 2 and code 4 on index 0. The
    // single-phase list has no three-phase entry, so code 3 lands on index 2 and code 4 falls back
    // to the first entry. Codes -1 and 9 also take the first entry.
    void formFollowsTheTransformer_data()
    {
        QTest::addColumn<TObjectParams>("nameplate");
        QTest::addColumn<int>("storedWindings");
        QTest::addColumn<int>("storedPhase");
        QTest::addColumn<bool>("mvOffered");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("current"); // index of the current entry
        // The letter is written as an escape because Cyrillic A looks just like the Latin one, and
        // the comparison is by character code.
        const QStringList threePhase{
            "Трехфазный (поочерёдное измерение фаз)", QStringLiteral("Фаза \u0410"), "Фаза B", "Фаза C"};
        const QStringList single{"HVA (Ж)", "HVB (З)", "HVC (К)"};
        QTest::newRow("three windings offer MV") << Nameplate(3) << 1 << 2 << true << threePhase << 2;
        QTest::newRow("IEC letters") << Nameplate(3, 0, 0, 1,
            1) << 0 << 3 << true << QStringList{"Трехфазный (поочерёдное измерение фаз)", "Фаза U", "Фаза V", "Фаза W"}
                                     << 3;
        QTest::newRow("two windings hide MV") << Nameplate(2) << 1 << 4 << false << threePhase << 0;
        QTest::newRow("split LV hides MV") << Nameplate(4) << 1 << 1 << false << threePhase << 1;
        QTest::newRow("single-phase channels") << Nameplate(2, 0, 0, 1, 0, 1) << 0 << 3 << false << single << 2;
        QTest::newRow("stored phase not offered") << Nameplate(2, 0, 0, 1, 0, 1) << 0 << 4 << false << single << 0;
        QTest::newRow("no phase stored") << Nameplate(3) << 0 << -1 << true << threePhase << 0;
        QTest::newRow("phase code out of range") << Nameplate(3) << 0 << 9 << true << threePhase << 0;
    }

    void formFollowsTheTransformer()
    {
        QFETCH(TObjectParams, nameplate);
        QFETCH(int, storedWindings);
        QFETCH(int, storedPhase);
        QFETCH(bool, mvOffered);
        QFETCH(QStringList, texts);
        QFETCH(int, current);
        TPage p(&nameplate);
        TMeasurementSettingsStruct s;
        s.TestMode = 10;
        s.Windings = storedWindings;
        s.Phase = storedPhase;
        p.Page->SettingsToForm(p.Object.get(), &s);
        auto* mv = p.W<QRadioButton>("radioButton_MV");
        auto* combo = p.W<QComboBox>("comboBox_Type");
        // The frame is not shown in this test, so isVisible would be false for every widget.
        // isHidden tells whether the page itself has hidden the button.
        QCOMPARE(!mv->isHidden(), mvOffered);
        QCOMPARE(mv->isChecked(), mvOffered && storedWindings == 1);
        QCOMPARE(ItemTexts(combo), texts);
        QCOMPARE(combo->currentIndex(), current);
        QVERIFY(!combo->itemIcon(0).isNull());

        TMeasurementSettingsStruct out;
        QVERIFY(p.Page->FormToSettings(&out, nullptr, nullptr));
        // A stored MV winding survives only where MV is offered. On a two-winding or split-LV unit
        // the stored 1 is written back as 0.
        QCOMPARE(out.Windings, mvOffered && storedWindings == 1 ? 1 : 0);
        // What is written is the code of the selected entry, not its index and not the stored
        // number. For "phase code out of range" the stored 9 selects index 0, and the code of that
        // entry replaces the 9.
        QCOMPARE(out.Phase, ItemData(combo).value(current));
    }

    void writesItsFieldsOnly()
    {
        const TObjectParams nameplate = Nameplate(3);
        TPage p(&nameplate);
        TMeasurementSettingsStruct s;
        s.TestMode = 10;
        s.Windings = 1;
        s.Phase = 2;
        // The box stops at 10, so this 12 is shown as 10 and written as 10: a stored current above
        // the range changes when the page is accepted.
        s.Current = 12.0; // above the box's range
        s.Voltage = 0.0;
        p.Page->SettingsToForm(p.Object.get(), &s);
        auto* voltage = p.W<QDoubleSpinBox>("doubleSpinBox_Voltage");
        // Zero volts is shown as a word, but the value behind it is still 0.0, as the written
        // record confirms.
        QCOMPARE(voltage->text(), QStringLiteral("нет"));
        QCOMPARE(p.W<QDoubleSpinBox>("doubleSpinBox_Current")->value(), 10.0);
        p.W<QPlainTextEdit>("plainTextEdit_Comment")->setPlainText("note");
        p.W<QLineEdit>("lineEdit_Name")->setText("name");

        // A record of sentinels: what the page does not own keeps its value.
        TMeasurementSettingsStruct out;
        // The sentinels fall into two groups. Averages and HVLVTest belong to the page although it
        // has no choice for them here, so 7 and 2 must both become 0. Freq, LTCPos, Regime, Name
        // and TurnsRatio_Phases must come through untouched.
        out.Freq = 33.0;
        out.Averages = 7;
        out.HVLVTest = 2;
        out.LTCPos = 6;
        out.Regime = 9;
        out.Name = QStringLiteral("norm");
        out.TurnsRatio_Phases = 1.5;
        QString name;
        QString comment;
        QVERIFY(p.Page->FormToSettings(&out, &name, &comment));
        QCOMPARE(out.TestMode, 10);
        QCOMPARE(out.Averages, 0);
        QCOMPARE(out.HVLVTest, 0);
        QCOMPARE(out.Windings, 1);
        QCOMPARE(out.Phase, 2);
        QCOMPARE(out.Current, 10.0);
        QCOMPARE(out.Voltage, 0.0);
        QCOMPARE(name, QStringLiteral("name"));
        QCOMPARE(comment, QStringLiteral("note"));
        QCOMPARE(out.Freq, 33.0);
        QCOMPARE(out.LTCPos, 6);
        QCOMPARE(out.Regime, 9);
        // The record's own Name is separate from the test's name, which leaves through the pointer
        // argument; the text typed into lineEdit_Name must not reach this field.
        QCOMPARE(out.Name, QStringLiteral("norm"));
        QCOMPARE(out.TurnsRatio_Phases, 1.5);
    }

    void storedRecordReadsBackUnchanged()
    {
        const TObjectParams nameplate = Nameplate(3);
        TPage p(&nameplate);
        TMeasurementSettingsStruct s;
        s.TestMode = 10;
        s.Windings = 1;
        s.Phase = 3;
        s.Current = 2.5;
        s.Voltage = 40.0;
        s.Averages = 0;
        s.HVLVTest = 0;
        p.Page->SettingsToForm(p.Object.get(), &s);
        TMeasurementSettingsStruct out;
        // Starting from a full copy makes fields the page does not write equal from the outset, so
        // a difference in the JSON can only come from a value the page changed. Averages and
        // HVLVTest are 0 in the source because the page writes 0 there.
        s.CopyTo(&out);
        QVERIFY(p.Page->FormToSettings(&out, nullptr, nullptr));
        QJsonObject before;
        QJsonObject after;
        s.SaveToJSON(before);
        out.SaveToJSON(after);
        QCOMPARE(after, before);
    }

    // Without a transformer the page acts as for three phases and two windings: MV is hidden, so
    // the stored winding 1 becomes 0, while the phase list is the full one and the stored phase 1
    // is kept.
    void withoutTransformerAThreePhaseTwoWindingOne()
    {
        TPage p(nullptr);
        TMeasurementSettingsStruct s;
        s.TestMode = 10;
        s.Windings = 1;
        s.Phase = 1;
        p.Page->SettingsToForm(nullptr, &s);
        QVERIFY(p.W<QRadioButton>("radioButton_MV")->isHidden());
        QCOMPARE(ItemData(p.W<QComboBox>("comboBox_Type")), (QList<int>{4, 1, 2, 3}));
        TMeasurementSettingsStruct out;
        QVERIFY(p.Page->FormToSettings(&out, nullptr, nullptr));
        QCOMPARE(out.Windings, 0);
        QCOMPARE(out.Phase, 1);
        // OK without a transformer accepts at once.
        p.Frame->show();
        p.Frame->ui.toolButton_Ok->click();
        QCOMPARE(p.Frame->result(), int(QDialog::Accepted));
    }

    // The road of a new test: menu button, page, OK; the stored test shows its values again after
    // the database is read anew from disk, and Cancel there writes nothing.
    void addedThroughTheMenuAndShownAgain()
    {
        Db = std::make_unique<TDatabaseEnv>();
        // The object is written before Open, as the tree is read from the folder at that point.
        Db->WriteObject("P/T", "T", QString(), NameplateJson(Nameplate(3)));
        QVERIFY(Db->Open());
        QVERIFY(Transformer());

        QString shownName;
        // The steps are set up before Add is called, because Add does not return until the windows
        // it opens have been answered. The first step answers the menu and the second fills in the
        // page.
        RunModalSteps({ClickButton("btMm11"),
                          [&shownName](QWidget* frame) {
                              // Read before anything is edited, so it captures the name the page
                              // offers by itself; it is compared with Caption afterwards.
                              shownName = Find<QLineEdit>(frame, "lineEdit_Name")->text();
                              Find<QRadioButton>(frame, "radioButton_MV")->setChecked(true);
                              auto* phases = Find<QComboBox>(frame, "comboBox_Type");
                              // The entry is chosen by its phase code, so the step does not depend
                              // on where the phase stands in the list.
                              phases->setCurrentIndex(phases->findData(2));
                              Find<QDoubleSpinBox>(frame, "doubleSpinBox_Current")->setValue(2.5);
                              Find<QDoubleSpinBox>(frame, "doubleSpinBox_Voltage")->setValue(30);
                              Find<QPlainTextEdit>(frame, "plainTextEdit_Comment")->setPlainText("first");
                              ClickButton("toolButton_Ok")(frame);
                          }},
            30000);
        TDBLevel* added = Transformer()->Add();
        QVERIFY(added);
        QCOMPARE(shownName, Caption);
        const QString file = QStringLiteral("P/T/") + Caption + QStringLiteral("/settings.json");
        const QJsonObject stored = Db->ReadJson(file);
        const QJsonObject meas = stored.value("SETTINGS").toObject().value("MEAS").toObject();
        QCOMPARE(meas.value("TestMode").toInt(), 10);
        QCOMPARE(meas.value("Windings").toInt(), 1);
        QCOMPARE(meas.value("Phase").toInt(), 2);
        QCOMPARE(meas.value("Current").toDouble(), 2.5);
        QCOMPARE(meas.value("Voltage").toDouble(), 30.0);
        QCOMPARE(meas.value("Averages").toInt(), 0);
        // Kept as raw bytes so that the later comparison also notices a rewrite that changes only
        // the layout or the order of keys.
        const QByteArray bytes = Db->ReadFile(file);

        // Read from disk again: the page shows what was stored; Cancel leaves the file alone.
        CloseDatabase();
        QVERIFY(Db->Open());
        // The test is found again by its path, since it now has to be the node built from disk and
        // not the one that Add returned.
        auto* test = dynamic_cast<TTestLevel*>(DbNode({"P", "T", Caption}));
        QVERIFY(test);
        QList<double> values;
        bool mv = false;
        int phase = 0;
        QString comment;
        // The callback copies the values out, and they are compared only after Edit has returned.
        // All of them are read before the current is changed to 9.0; that change gives Cancel
        // something to discard, as a page that saved it would alter the file.
        RunModalSteps({[&](QWidget* frame) {
            values << Find<QDoubleSpinBox>(frame, "doubleSpinBox_Current")->value()
                   << Find<QDoubleSpinBox>(frame, "doubleSpinBox_Voltage")->value();
            mv = Find<QRadioButton>(frame, "radioButton_MV")->isChecked();
            phase = Find<QComboBox>(frame, "comboBox_Type")->currentData().toInt();
            comment = Find<QPlainTextEdit>(frame, "plainTextEdit_Comment")->toPlainText();
            Find<QDoubleSpinBox>(frame, "doubleSpinBox_Current")->setValue(9.0);
            ClickButton("toolButton_Cancel")(frame);
        }},
            30000);
        // Edit reports false when the page is cancelled.
        QVERIFY(!test->Edit());
        QCOMPARE(values, (QList<double>{2.5, 30.0}));
        QVERIFY(mv);
        QCOMPARE(phase, 2);
        QCOMPARE(comment, QStringLiteral("first"));
        QCOMPARE(Db->ReadFile(file), bytes);
    }

    // Both rows must end in the same place, back at the menu: one because the user cancels the
    // page, the other because the factory returns no page at all.
    void cancelledPageBringsTheMenuBack_data()
    {
        QTest::addColumn<bool>("pageMissing");
        QTest::newRow("demagnetization page cancelled") << false;
        QTest::newRow("type whose page cannot be made") << true;
    }

    void cancelledPageBringsTheMenuBack()
    {
        QFETCH(bool, pageMissing);
        Db = std::make_unique<TDatabaseEnv>();
        Db->WriteObject("P/T", "T", QString(), NameplateJson(Nameplate(2)));
        QVERIFY(Db->Open());
        // The real factory is fetched before the seam is refilled. Taken afterwards, it would be
        // this very wrapper, and each request would be passed on to itself without end.
        TPagesWithoutOne pages(TDatabaseSeams::SetupPages.Get(), TDevice::Test_Demagnetization);
        // Declared after pages and so destroyed before it, which keeps the factory alive for as
        // long as the scope object exists.
        TSeamScope seams;
        if (pageMissing)
            seams.Fill(TDatabaseSeams::SetupPages, static_cast<TSetupPageFactory*>(&pages));
        bool menuAgain = false;
        // The last window must again hold the menu's btMm11 button. Cancelling it is what finally
        // lets Add return.
        const auto again = [&menuAgain](QWidget* frame) {
            menuAgain = Find<QToolButton>(frame, "btMm11") != nullptr;
            ClickButton("toolButton_Cancel")(frame);
        };
        // Without a page the same menu frame runs again at once.
        QList<TModalExpectation> expected{ExpectModal(ClickButton("btMm11"), QStringLiteral("the test-type menu"))};
        if (!pageMissing)
            expected << ExpectModal(ClickButton("toolButton_Cancel"), QStringLiteral("the demagnetization page"));
        expected << ExpectModal(again, QStringLiteral("the test-type menu again"));
        TModalScript script(expected);
        // Add returns null once the menu itself is cancelled. The script has to exist by then,
        // since the windows are answered while this call is running.
        QVERIFY(!Transformer()->Add());
        script.Finish();
        QVERIFY(menuAgain);
        // Leaving the menu must not leave a folder for a test that was never stored.
        QCOMPARE(QDir(Db->Path("P/T")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    }

    void seamsAreFilled()
    {
        // The seams have different types, so each is cast to the common base to let them share one
        // list. On failure the message is the seam's name.
        for (const TSeamBase* seam : {static_cast<const TSeamBase*>(&TDatabaseSeams::TestsMenus),
                 static_cast<const TSeamBase*>(&TDatabaseSeams::SetupPages),
                 static_cast<const TSeamBase*>(&TDeviceSeams::DevicePages),
                 static_cast<const TSeamBase*>(&TDeviceSeams::Schemes),
                 static_cast<const TSeamBase*>(&TDeviceSeams::Descriptions)})
            QVERIFY2(seam->IsFilled(), seam->Name());
        QWidget host;
        // The page has a parent and an owner at once. It is declared after host, so it is deleted
        // first and takes itself off the host's child list, and the host does not delete it again.
        const std::unique_ptr<TSetupPage> page(TDatabaseSeams::SetupPages.Get()->CreateSetupWin(10, &host));
        QVERIFY(dynamic_cast<TSetupWin_Demagnetization*>(page.get()));
        // For type 20 the factory returns null, the same answer that TPagesWithoutOne gives, so
        // callers must be ready for a type without a page.
        QVERIFY(!TDatabaseSeams::SetupPages.Get()->CreateSetupWin(20, &host));
    }
};

QTEST_MAIN(TestSetupDemagnetization)
#include "tst_setupdemagnetization.moc"
