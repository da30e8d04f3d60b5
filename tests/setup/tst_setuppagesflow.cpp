// The pages of turns ratio, vector group, winding resistance and no-load losses as the database
// drives them: the norm choice over real template files, the norm slots of every page with a norm
// row, the tap-changer window behind each page's button, and a new test added to a transformer,
// stored, reopened and run as a program, or kept on its page where its folder cannot be made.
#include "appconfigstruct.h"
#include "constants.h"
#include "databaselevel.h"
#include "dbtestkit.h"
#include "modaldriver.h"
#include "oltcparamstruct.h"
#include "pagetestkit.h"
#include "setuphelpers.h"
#include "setupmeasurementwintemplate.h"
#include "setuppages.h"
#include "setupservices.h"
#include "setuptestkit.h"
#include "smallmount.h"
#include "testlevel.h"
#include "testsmenuwin.h"
#include "testsscheduler.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QtTest>

namespace {
// A transformer with both changers: the OLTC on HV (19 taps, nominal 10), the NLTC on LV.
TObjectParams FlowPlate()
{
    TObjectParams p = Nameplate(2, 0, 0, 1, 0, 0, 0);
    p.NLTC = 2;
    p.Frequency = 50.0;
    return p;
}

// A page of a type in a frame, opened on a test as the test node opens it.
struct TOpenPage {
    TTemplateWin Frame;
    TSetupMeasurementWinTemplate* Page;
    TOpenPage(int type, TObjectLevel* object, TTestLevel* test)
        : Page(CreateSetupPage(type, Frame.ui.widgetBase))
    {
        Frame.SetContent(Page);
        Page->InitSetupWin(object, test, test->LevelName, QString());
    }
    template <typename T> T* W(const QString& name) const { return Find<T>(Page, name); }
};

struct TFreeTest {
    std::unique_ptr<TObjectLevel> Node = TransformerNode(FlowPlate());
    TTestLevel Test{nullptr, QString(), QStringLiteral("t")};
    explicit TFreeTest(int type)
    {
        Test.TestMode = type;
        Test.ApplyTypeDefaults(type);
        Test.TestMode = type;
    }
};

QStringList ComboTexts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

} // namespace

class TestSetupPagesFlow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TNormDirs> Dirs;

private slots:
    void initTestCase() { InstallSetupServices(); }

    void init() { Dirs = std::make_unique<TNormDirs>(); }

    void cleanup() { Dirs.reset(); }

    void pagesOfTheTable_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("className");
        QTest::newRow("1") << 1 << "TSetupWin_TurnsRatio";
        QTest::newRow("2") << 2 << "TSetupWin_TurnsRatio";
        QTest::newRow("3") << 3 << "TSetupWin_WindingResistance";
        QTest::newRow("5") << 5 << "TSetupWin_LossesAndNoLoadCurrent";
    }

    void pagesOfTheTable()
    {
        QFETCH(int, type);
        QFETCH(QString, className);
        QWidget host;
        TSetupMeasurementWinTemplate* page = CreateSetupPage(type, &host);
        QVERIFY(page);
        QCOMPARE(QString::fromLatin1(page->metaObject()->className()), className);
    }

    void withoutTransformer_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("turns ratio") << 1;
        QTest::newRow("vector group") << 2;
        QTest::newRow("winding resistance") << 3;
        QTest::newRow("no-load") << 5;
    }

    void withoutTransformer()
    {
        // A page shown on its own takes a three-phase two-winding transformer without changers.
        QFETCH(int, type);
        TTemplateWin frame;
        TSetupMeasurementWinTemplate* page = CreateSetupPage(type, frame.ui.widgetBase);
        frame.SetContent(page);
        TMeasurementSettingsStruct shown;
        shown.TestMode = type;
        shown.LTCChange = 1;
        shown.Windings = type == 5 ? 2 : 0;
        page->SettingsToForm(nullptr, &shown);
        TMeasurementSettingsStruct out;
        QVERIFY(page->FormToSettings(&out, nullptr, nullptr));
        QCOMPARE(out.TestMode, type);
        QCOMPARE(out.LTCChange, 0);
        QCOMPARE(out.TrType, 0);
        QCOMPARE(out.Freq, type == 3 ? 50.0 : shown.Freq);
        frame.show();
        frame.ui.toolButton_Ok->click(); // no transformer, no name check
        QCOMPARE(frame.result(), int(QDialog::Accepted));
    }

    void normChoiceListsTheTypesTemplates_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("box");
        QTest::newRow("turns ratio") << 1 << "doubleSpinBox_Norms1";
        QTest::newRow("vector group") << 2 << "doubleSpinBox_Norms0";
        QTest::newRow("winding resistance") << 3 << "doubleSpinBox_Norms0";
        QTest::newRow("no-load") << 5 << "doubleSpinBox_Norms1";
    }

    void normChoiceListsTheTypesTemplates()
    {
        QFETCH(int, type);
        QFETCH(QString, box);
        for (int other : {1, 2, 3, 5})
            QVERIFY(!Dirs->WriteTemplate(Dirs->Base(), QStringLiteral("norms_t%1.json").arg(other), other,
                             QStringLiteral("Base %1").arg(other), 11.0, 12.0)
                         .isEmpty());
        const QString programFile = Dirs->WriteTemplate(
            Dirs->Program.Path(), QStringLiteral("norms_p.json"), type, QStringLiteral("Program"), 21.0, 22.0);
        QVERIFY(!Dirs->WriteTemplate(Dirs->Base(), "norms_broken.json", 0, "x", 0).isEmpty());
        TFreeTest free(type);
        TOpenPage open(type, free.Node.get(), &free.Test);
        auto* combo = open.W<QComboBox>("comboBox_Norms");
        QCOMPARE(ComboTexts(combo),
            QStringList({"Не используются", "Заданные пользователем", "Program", QStringLiteral("Base %1").arg(type)}));
        auto* value = open.W<QDoubleSpinBox>(box);
        QVERIFY(!value->isEnabled());

        // A template shows its limits.
        combo->setCurrentIndex(2);
        QVERIFY(value->isEnabled());
        const double programLimit = box.endsWith('0') ? 21.0 : 22.0;
        QCOMPARE(value->value(), programLimit);
        combo->setCurrentIndex(3);
        QCOMPARE(value->value(), programLimit - 10.0);

        // A vanished file leaves the limits shown.
        QVERIFY(QFile::remove(programFile));
        combo->setCurrentIndex(2);
        QCOMPARE(value->value(), programLimit - 10.0);

        // An edited limit is the operator's.
        combo->setCurrentIndex(3);
        value->setValue(3.25);
        QCOMPARE(combo->currentIndex(), 1);
        TMeasurementSettingsStruct out;
        QVERIFY(open.Page->FormToSettings(&out, nullptr, nullptr));
        QCOMPARE(out.Name, QStringLiteral("Заданные пользователем"));
        QCOMPARE(out.TNormsStruct::TestMode, type);

        combo->setCurrentIndex(0);
        QVERIFY(open.Page->FormToSettings(&out, nullptr, nullptr));
        QCOMPARE(out.Name, QString());
        QCOMPARE(out.TNormsStruct::TestMode, 0);
    }

    void normSlotsByName_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("turns ratio") << 1;
        QTest::newRow("winding resistance") << 3;
        QTest::newRow("short circuit") << 4;
        QTest::newRow("no-load") << 5;
        QTest::newRow("vibration") << 7;
        QTest::newRow("DRM") << 8;
    }

    void normSlotsByName()
    {
        // The norm row answers through each page's own NormsChanged slot, which the page's code connects
        // to the norm choice; every page must have it under that name.
        QFETCH(int, type);
        TFreeTest free(type);
        TOpenPage open(type, free.Node.get(), &free.Test);
        auto* combo = open.W<QComboBox>("comboBox_Norms");
        auto* value = open.W<QDoubleSpinBox>("doubleSpinBox_Norms0");
        QVERIFY(QMetaObject::invokeMethod(open.Page, "NormsChanged", Q_ARG(int, 1)));
        QVERIFY(value->isEnabled());
        QVERIFY(QMetaObject::invokeMethod(open.Page, "NormsChanged", Q_ARG(int, 0)));
        QVERIFY(!value->isEnabled());
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY(QMetaObject::invokeMethod(open.Page, "onNormChanged", Q_ARG(double, 1.5)));
        QCOMPARE(combo->currentIndex(), 1);
        // Marking the limits as the operator's loads nothing and leaves the boxes as they were.
        QVERIFY(!value->isEnabled());
    }

    void storedTemplateNameIsChosenAgain()
    {
        Dirs->WriteTemplate(Dirs->Base(), "norms_windingresistance_Mine.json", 3, "Mine", 1.25);
        TFreeTest free(3);
        free.Test.TNormsStruct::TestMode = 3;
        free.Test.Name = QStringLiteral("Mine");
        free.Test.WindingResistance_Phases = 0.75;
        TOpenPage open(3, free.Node.get(), &free.Test);
        QCOMPARE(open.W<QComboBox>("comboBox_Norms")->currentText(), QStringLiteral("Mine"));
        // Opening shows the limit the test stored, not the template's.
        QCOMPARE(open.W<QDoubleSpinBox>("doubleSpinBox_Norms0")->value(), 0.75);
        QVERIFY(open.W<QDoubleSpinBox>("doubleSpinBox_Norms0")->isEnabled());
    }

    void tapChangerWindowFromEachPage_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QList<int>>("written"); // LTCPulse, LTCSwitch
        // The test holds a pulse of 3000 ms and a switching time of 2000 ms; the window is
        // given a pulse of 4000 ms and left with its switching time of 3000.
        for (int type : {1, 3, 5}) {
            QTest::addRow("%d, Cancel", type) << type << false << QList<int>{3000, 3000};
            QTest::addRow("%d, OK", type) << type << true << QList<int>{4000, 4000};
        }
    }

    void tapChangerWindowFromEachPage()
    {
        QFETCH(int, type);
        QFETCH(bool, accept);
        QFETCH(QList<int>, written);
        TFreeTest free(type);
        free.Test.LTCPulse = 3000;
        free.Test.LTCSwitch = 2000;
        free.Test.Windings = 0; // the OLTC sits on HV
        TOpenPage open(type, free.Node.get(), &free.Test);
        int shownTime = 0;
        WhenModalOf<TTemplateWin>([&](TTemplateWin* frame) {
            shownTime = Find<QSpinBox>(frame, "spinBox_OLTCTime")->value();
            Find<QSpinBox>(frame, "spinBox_OLTCImpulse")->setValue(4000);
            (accept ? frame->ui.toolButton_Ok : frame->ui.toolButton_Cancel)->click();
        });
        open.W<QAbstractButton>("toolButton_OLTCParams")->click();
        QCOMPARE(shownTime, 3000);
        TMeasurementSettingsStruct out;
        QVERIFY(open.Page->FormToSettings(&out, nullptr, nullptr));
        QCOMPARE(QList<int>({out.LTCPulse, out.LTCSwitch}), written);
    }

    void newTestIsStoredAndReopened_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("turns ratio") << 1;
        QTest::newRow("vector group") << 2;
        QTest::newRow("winding resistance") << 3;
        QTest::newRow("no-load") << 5;
    }

    void newTestIsStoredAndReopened()
    {
        QFETCH(int, type);
        TDatabaseEnv& db = Dirs->Db;
        db.WriteObject("P/T", "T", QString(), NameplateJson(FlowPlate()));
        QVERIFY(db.Open());
        auto* object = dynamic_cast<TObjectLevel*>(DbNode({"P", "T"}));
        QVERIFY(object);
        const QString name = TestTypeCaption(type);

        QString shownName;
        // The real test-type menu: the type's button accepts its frame. Any window after the page
        // (a refusal, the page again) fails at once.
        TModalScript script({ExpectModalOf<TTestsMenuWin>(
                                 [type](TTestsMenuWin* menu) { menu->MenuButtonClicked(TDevice::TTest(type)); }),
            ExpectModalOf<TSetupMeasurementWinTemplate>([&](TSetupMeasurementWinTemplate* modal) {
                shownName = Find<QLineEdit>(modal, "lineEdit_Name")->text();
                // Values of each page's own that reach the file.
                if (type == 3) {
                    auto* phases = Find<QComboBox>(modal, "comboBox_Type");
                    phases->setCurrentIndex(phases->findData(1));
                    Find<QSpinBox>(modal, "spinBox_OLTCStart")->setValue(3);
                    Find<QSpinBox>(modal, "spinBox_OLTCEnd")->setValue(5);
                    Find<QSpinBox>(modal, "spinBox_OLTCTap")->setValue(4);
                } else if (type == 5) {
                    Find<QDoubleSpinBox>(modal, "doubleSpinBox_Voltage")->setValue(123.4);
                } else {
                    Find<QDoubleSpinBox>(modal, "doubleSpinBox_Voltage")->setValue(200.0);
                }
                Find<QSpinBox>(modal, "spinBox_Avg")->setValue(7);
                qobject_cast<TTemplateWin*>(modal->window())->ui.toolButton_Ok->click();
            })});
        TDBLevel* added = object->Add();
        script.Finish();
        QVERIFY(added);
        QCOMPARE(shownName, name);

        const QJsonObject meas
            = db.ReadJson("P/T/" + name + "/settings.json").value("SETTINGS").toObject().value("MEAS").toObject();
        QCOMPARE(meas.value("TestMode").toInt(), type);
        QCOMPARE(meas.value("Averages").toInt(), type == 3 ? 0 : 7); // the automatic stop is on
        if (type == 3)
            QCOMPARE(QList<int>({meas.value("OLTC0").toInt(), meas.value("OLTC1").toInt(), meas.value("LTCPos").toInt(),
                         meas.value("Phase").toInt()}),
                QList<int>({3, 5, 4, 1}));
        else
            QCOMPARE(meas.value("Voltage").toDouble(), type == 5 ? 123.4 : 200.0);

        // The database read again from disk: the page shows what was stored.
        QVERIFY(db.Open());
        object = dynamic_cast<TObjectLevel*>(DbNode({"P", "T"}));
        auto* test = dynamic_cast<TTestLevel*>(DbNode({"P", "T", name}));
        QVERIFY(test);
        {
            TOpenPage open(type, object, test);
            QCOMPARE(open.W<QLineEdit>("lineEdit_Name")->text(), name);
            if (type == 3) {
                QCOMPARE(open.W<QSpinBox>("spinBox_OLTCStart")->value(), 3);
                QCOMPARE(open.W<QSpinBox>("spinBox_OLTCEnd")->value(), 5);
                QCOMPARE(open.W<QComboBox>("comboBox_Type")->currentData().toInt(), 1);
            } else {
                QCOMPARE(open.W<QDoubleSpinBox>("doubleSpinBox_Voltage")->value(), type == 5 ? 123.4 : 200.0);
                QCOMPARE(open.W<QSpinBox>("spinBox_Avg")->value(), 7);
            }
        }
        if (type != 3)
            return;

        // The program of the stored test sweeps the taps from "OLTC0" to "OLTC1".
        TTestsScheduler scheduler(nullptr, object, 0);
        scheduler.BuildProgram(test);
        QList<int> taps;
        for (int i = 3; i < scheduler.GetStepCount(); ++i) {
            const TTestStep* step = scheduler.GetStep(i);
            if (step->Kind == TTestStep::StepKind_Measurement)
                taps << step->LTCPos;
        }
        QCOMPARE(taps, QList<int>({3, 4, 5}));
    }

    // The database's folder cannot take a test's directory (a read-only card, whether it was so
    // when the tree was read or went so later): the operator is told which folder could not be
    // made or renamed, or which file could not be written (a renamed test's is written before its
    // folder moves), and the page stays with what was entered, for another try or a cancel.
    // Cancelled, a new test is not added and a renamed one keeps its name and directory.
    void folderThatCannotBeMadeOrRenamedKeepsThePage_data()
    {
        QTest::addColumn<bool>("added");
        QTest::addColumn<bool>("readOnlyWhenRead");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("path"); // what the text names, below the database's "base"
        const QString notMade = QStringLiteral("Не удалось создать каталог:\n");
        const QString notRenamed = QStringLiteral("Не удалось переименовать каталог:\n");
        const QString notSaved = QStringLiteral("Настройки испытания не сохранены: не удалось записать файл\n");
        QTest::newRow("new test, read-only when read") << true << true << notMade << "P/T/Run 2";
        QTest::newRow("new test, read-only later") << true << false << notSaved << "P/T/Run 2/settings.json";
        QTest::newRow("renamed test, read-only when read") << false << true << notRenamed << "P/T/Run";
        QTest::newRow("renamed test, read-only later") << false << false << notSaved << "P/T/Run/settings.json";
    }

    void folderThatCannotBeMadeOrRenamedKeepsThePage()
    {
        QFETCH(bool, added);
        QFETCH(bool, readOnlyWhenRead);
        QFETCH(QString, told);
        QFETCH(QString, path);
        // A medium of its own: root writes into any folder whose mode says read-only.
        TSmallMount medium;
        if (!medium.IsMounted())
            QSKIP(qPrintable(medium.WhyNot()));
        TDatabaseEnv& db = Dirs->Db;
        db.WriteObject("P/T", "T", QString(), NameplateJson(FlowPlate()));
        db.WriteTest("P/T/Run", "Run", TDevice::Test_LossesAndNoLoadCurrent);
        const QDir base(medium.FilePath("base"));
        for (const QString file : {"P/T/object.json", "P/T/Run/settings.json"}) {
            QVERIFY(QDir().mkpath(QFileInfo(base.filePath(file)).path()));
            QVERIFY(QFile::copy(db.Path(file), base.filePath(file)));
        }
        AppConfig.DBPath = medium.Path();
        if (readOnlyWhenRead)
            QVERIFY(medium.MakeReadOnly());
        QVERIFY(db.Open());
        if (!readOnlyWhenRead)
            QVERIFY(medium.MakeReadOnly());
        auto* object = dynamic_cast<TObjectLevel*>(DbNode({"P", "T"}));
        auto* run = dynamic_cast<TTestLevel*>(DbNode({"P", "T", "Run"}));
        QVERIFY(object && run);

        using TPage = TSetupMeasurementWinTemplate;
        const auto frameOf = [](QWidget* page) { return &qobject_cast<TTemplateWin*>(page->window())->ui; };
        QStringList messages;
        QString nameShown;
        QString commentShown;
        double voltageShown = 0.0;
        QList<TModalExpectation> expected;
        if (added)
            expected.append(ExpectModalOf<TTestsMenuWin>(
                [](TTestsMenuWin* menu) { menu->MenuButtonClicked(TDevice::Test_LossesAndNoLoadCurrent); }));
        expected.append({ExpectModalOf<TPage>([&](TPage* page) {
                             Find<QLineEdit>(page, "lineEdit_Name")->setText("Run 2");
                             Find<QPlainTextEdit>(page, "plainTextEdit_Comment")->setPlainText("checked");
                             Find<QDoubleSpinBox>(page, "doubleSpinBox_Voltage")->setValue(123.4);
                             frameOf(page)->toolButton_Ok->click();
                         }),
            ExpectMessage(&messages),
            // Any window, so that one other than the page fails at once.
            ExpectModal([&](QWidget* modal) {
                auto* page = modal->findChild<TPage*>();
                QVERIFY2(page, qPrintable("the page is gone, in its place: " + modal->windowTitle()));
                nameShown = Find<QLineEdit>(page, "lineEdit_Name")->text();
                commentShown = Find<QPlainTextEdit>(page, "plainTextEdit_Comment")->toPlainText();
                voltageShown = Find<QDoubleSpinBox>(page, "doubleSpinBox_Voltage")->value();
                frameOf(page)->toolButton_Cancel->click();
            })});
        if (added)
            expected.append(
                ExpectModalOf<TTestsMenuWin>([&](TTestsMenuWin* menu) { frameOf(menu)->toolButton_Cancel->click(); }));
        TModalScript script(expected);
        const bool done = added ? object->Add() != nullptr : run->Edit();
        script.Finish();

        QCOMPARE(messages, QStringList{told + QDir::toNativeSeparators(base.filePath(path))});
        QCOMPARE(nameShown, QStringLiteral("Run 2"));
        QCOMPARE(commentShown, QStringLiteral("checked"));
        QCOMPARE(voltageShown, 123.4);
        QVERIFY(!done);
        QCOMPARE(object->ChildCount(), 1);
        QCOMPARE(run->LevelName, QStringLiteral("Run"));
        QCOMPARE(run->Path, base.filePath("P/T/Run"));
    }
};

QTEST_MAIN(TestSetupPagesFlow)
#include "tst_setuppagesflow.moc"
