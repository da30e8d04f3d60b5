// The page base: the name field, the name check behind OK, the copy from an archived test
// through the real database browser, and what SettingsToForm takes of a record.
#include "databaselevel.h"
#include "databasewin.h"
#include "dbtestkit.h"
#include "modaldriver.h"
#include "objectlevel.h"
#include "setupmeasurementwintemplate.h"
#include "setuptestkit.h"
#include "templatewin.h"
#include "testlevel.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {
// The smallest page: the two fields every page has; it hands back the page's own settings.
class TProbePage : public TSetupMeasurementWinTemplate
{
public:
    explicit TProbePage(QWidget* parent)
        : TSetupMeasurementWinTemplate(parent)
    {
        auto* name = new QLineEdit(this);
        name->setObjectName(QStringLiteral("lineEdit_Name"));
        auto* comment = new QPlainTextEdit(this);
        comment->setObjectName(QStringLiteral("plainTextEdit_Comment"));
        ConnectPageButtons();
    }
    // Passes everything on to the base, so the tests see the base's own handling of a null object
    // or test and of an empty name.
    void InitSetupWin(TObjectLevel* object, TTestLevel* test, const QString& name, const QString& comment) override
    {
        InitCommon(object, test, name, comment);
    }
    // Name and comment are optional outputs, skipped when null. The result is always true, so a
    // refused OK in these tests comes from the name check and not from the form.
    bool FormToSettings(TMeasurementSettingsStruct* out, QString* name, QString* comment) override
    {
        Settings.CopyTo(out);
        if (name)
            *name = Find<QLineEdit>(this, QStringLiteral("lineEdit_Name"))->text();
        if (comment)
            *comment = Find<QPlainTextEdit>(this, QStringLiteral("plainTextEdit_Comment"))->toPlainText();
        return true;
    }
};

// Member order matters: Frame is built first because Page takes the frame's widgetBase as its
// parent. Page is a plain pointer, not deleted here; it belongs to the frame through Qt's parent
// and child ownership.
struct TPageInFrame {
    std::unique_ptr<TTemplateWin> Frame = std::make_unique<TTemplateWin>();
    TProbePage* Page = new TProbePage(Frame->ui.widgetBase);
    TPageInFrame() { Frame->SetContent(Page); }
    QLineEdit* Name() const { return Find<QLineEdit>(Page, QStringLiteral("lineEdit_Name")); }
    QPlainTextEdit* Comment() const { return Find<QPlainTextEdit>(Page, QStringLiteral("plainTextEdit_Comment")); }
};

// The first row below parent (at any depth) whose first text line is name; expands on the way.
QModelIndex FindBelow(QTreeView* view, const QModelIndex& parent, const QString& name)
{
    QAbstractItemModel* model = view->model();
    // Expanded before the rows are counted, so rows that a model adds on expansion are included.
    view->expand(parent);
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        // A row's text may run over several lines; the first one alone has to equal the name.
        if (index.data().toString().section(QLatin1Char('\n'), 0, 0) == name)
            return index;
        // The search goes depth first: a match below row 0 is returned before row 1 itself is
        // looked at, so names should be unique within the branch searched.
        const QModelIndex below = FindBelow(view, index, name);
        if (below.isValid())
            return below;
    }
    // An invalid index means not found; ChooseTest relies on it to give up.
    return QModelIndex();
}

// Expects the browser, chooses a test in it by its display path and accepts; records how it was
// opened. The page's frame stays open below the browser, so the browser is matched by its kind.
struct TBrowserSeen {
    // Stays false if no browser opened, which tells that case from a browser that opened and was
    // cancelled.
    bool Seen = false;
    int Mode = -1;
    bool ReadOnly = false;
};

// The path is captured by value and the record through a shared pointer, so both stay valid
// however long the expectation is kept. An empty path means the operator cancels the browser.
TModalExpectation ChooseTest(const QStringList& path, std::shared_ptr<TBrowserSeen> seen)
{
    return ExpectModalOf<TDatabaseWin>([path, seen](TDatabaseWin* win) {
        // Recorded before the path is looked at, so a cancelled browser reports its mode and
        // read-only state too.
        seen->Seen = true;
        seen->Mode = win->Mode();
        seen->ReadOnly = win->IsReadOnly();
        if (path.isEmpty()) {
            win->reject();
            return;
        }
        QTreeView* view = win->ui.treeViewDB;
        // The invalid index stands for the root. Each name is then sought below the previous
        // match: P, Archive, Arch3 ends at the Arch3 under Archive, whatever other branches hold.
        QModelIndex parent;
        for (const QString& name : path) {
            parent = FindBelow(view, parent, name);
            if (!parent.isValid()) {
                win->reject(); // fails the test instead of leaving the browser open
                return;
            }
        }
        // The current row must be set before OK, which takes the selection from the view.
        view->setCurrentIndex(parent);
        win->onOkClicked();
    });
}
} // namespace

// Each test gets a database built anew by init, so a test may change a loaded level, such as
// setting Voltage on Mine, without touching the next one.
class TestSetupPageBase : public QObject
{
    Q_OBJECT

    std::unique_ptr<TDatabaseEnv> Db;

    // Looked up by path at every call instead of being kept. The cast gives null when the node is
    // missing or of another kind, which init checks once for both lookups.
    TObjectLevel* Transformer() { return dynamic_cast<TObjectLevel*>(DbNode({"P", "T"})); }
    TTestLevel* TestNamed(const QString& name) { return dynamic_cast<TTestLevel*>(DbNode({"P", "T", name})); }

private slots:
    void init()
    {
        // The files are written before Open, which loads them. T holds two tests of type 3, so one
        // can clash with the other's name; Archive holds types 256 and 3 as sources for the copy
        // tests.
        Db = std::make_unique<TDatabaseEnv>();
        Db->WriteObject("P/T", "T", QString(), NameplateJson(Nameplate()));
        Db->WriteTest("P/T/Mine", "Mine", 3);
        Db->WriteTest("P/T/Other", "Other", 3);
        Db->WriteObject("P/Archive", "Archive", QString(), NameplateJson(Nameplate()));
        Db->WriteTest("P/Archive/Arch256", "Arch256", 256);
        Db->WriteTest("P/Archive/Arch3", "Arch3", 3);
        QVERIFY(Db->Open());
        QVERIFY(Transformer());
        QVERIFY(TestNamed("Mine"));
    }

    void cleanup() { Db.reset(); }

    void newTestShowsTypeCaptionAndTakesFiftyCharacters()
    {
        auto* fresh = new TTestLevel(Transformer(), QString(), QString());
        fresh->TestMode = 3;
        // Declared before the frame, so it is destroyed after it: the page's Test pointer stays
        // valid for as long as the page lives.
        const std::unique_ptr<TTestLevel> owner(fresh);
        TPageInFrame f;
        // With an empty name the page falls back to the caption of the test's type, here type 3.
        f.Page->InitSetupWin(Transformer(), fresh, QString(), QString());
        QCOMPARE(f.Name()->text(), QStringLiteral("Сопротивление обмоток постоянному току"));
        QCOMPARE(f.Comment()->toPlainText(), QString());
        QCOMPARE(f.Page->Test, fresh);
        QCOMPARE(f.Page->Object, Transformer());

        // The caption is cleared so that the typed text alone meets the limit: of 51 characters
        // the last is dropped and 50 stay.
        f.Name()->clear();
        QTest::keyClicks(f.Name(), QString(51, QLatin1Char('x')));
        QCOMPARE(f.Name()->text().size(), 50);
    }

    void initWithoutObjectOrTestDoesNothing()
    {
        TPageInFrame f;
        // Each call lacks one of the two levels but carries a name, so a partly applied call would
        // show in the name field, in Test or in TestMode, which is 3 for Mine and must stay 0.
        f.Page->InitSetupWin(nullptr, TestNamed("Mine"), QStringLiteral("n"), QStringLiteral("c"));
        f.Page->InitSetupWin(Transformer(), nullptr, QStringLiteral("n"), QStringLiteral("c"));
        QVERIFY(f.Name()->text().isEmpty());
        QVERIFY(!f.Page->Test);
        QCOMPARE(f.Page->Settings.TestMode, 0);
    }

    void existingTestShowsItsNameCommentAndSettings()
    {
        TPageInFrame f;
        TTestLevel* mine = TestNamed("Mine");
        // Set in memory after loading; the file holds 120, so 77 in the page proves that the
        // settings came from the level passed in.
        mine->Voltage = 77.0;
        f.Page->InitSetupWin(Transformer(), mine, QStringLiteral("Mine"), QStringLiteral("old note"));
        QCOMPARE(f.Name()->text(), QStringLiteral("Mine"));
        QCOMPARE(f.Comment()->toPlainText(), QStringLiteral("old note"));
        QCOMPARE(f.Page->Settings.Voltage, 77.0);
    }

    void okChecksTheName_data()
    {
        QTest::addColumn<QString>("name");
        // An empty refusal means that the name is accepted.
        QTest::addColumn<QString>("refusal");
        const QString empty = QStringLiteral("Наименование теста не должно быть пустым!");
        const QString taken = QStringLiteral("Такое наименование теста уже есть!");
        QTest::newRow("empty") << QString() << empty;
        QTest::newRow("another test's name") << "Other" << taken;
        // Names are compared without regard to case, so oTHER clashes with Other. The test being
        // edited is left out of the comparison, which is why MINE is accepted for Mine in the next
        // row.
        QTest::newRow("another test's name in other case") << "oTHER" << taken;
        QTest::newRow("own name in other case") << "MINE" << QString();
        QTest::newRow("free name") << "Fresh" << QString();
    }

    void okChecksTheName()
    {
        QFETCH(QString, name);
        QFETCH(QString, refusal);
        TPageInFrame f;
        f.Page->InitSetupWin(Transformer(), TestNamed("Mine"), QStringLiteral("Mine"), QString());
        f.Name()->setText(name);
        QStringList texts;
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QList<TModalExpectation> expected;
        if (!refusal.isEmpty()) {
            expected << ExpectModalOf<QMessageBox>([&](QMessageBox* box) {
                // Title and icon are read first, because the handler made by AnswerMessage then
                // notes the text and closes the box.
                title = box->windowTitle();
                icon = box->icon();
                AnswerMessage (&texts)(box);
            });
        }
        // The script has to be in place before the click, since a message box holds up the click
        // until it is answered.
        TModalScript script(expected); // an accepted name asks nothing
        f.Frame->show();
        f.Frame->ui.toolButton_Ok->click();
        script.Finish();
        if (refusal.isEmpty()) {
            QCOMPARE(f.Frame->result(), int(QDialog::Accepted));
            return;
        }
        QCOMPARE(texts, QStringList{refusal});
        QCOMPARE(title, QStringLiteral("Исправить наименование"));
        QCOMPARE(icon, QMessageBox::Critical);
        // After a refusal the frame stays open with the typed name unchanged, so the operator can
        // correct it.
        QVERIFY(f.Frame->isVisible());
        QCOMPARE(f.Name()->text(), name);
    }

    void withoutTransformerOkAcceptsAtOnce()
    {
        // InitSetupWin is not called, so the page has no transformer and its name field is empty.
        // With a transformer that name would be refused; here OK must accept it without a message.
        TPageInFrame f;
        f.Frame->show();
        f.Frame->ui.toolButton_Ok->click();
        QCOMPARE(f.Frame->result(), int(QDialog::Accepted));
    }

    void pageButtonsAreEnabled()
    {
        TPageInFrame f;
        for (int id : {TemplateButton_Ok, TemplateButton_Cancel, TemplateButton_Scheme, TemplateButton_Keyboard,
                 TemplateButton_Database})
            QVERIFY2(f.Frame->Buttons[id]->isEnabled(), qPrintable(QString::number(id)));
        f.Frame->ui.toolButton_Cancel->click();
        QCOMPARE(f.Frame->result(), int(QDialog::Rejected));
    }

    void copyFromArchivedTest_data()
    {
        QTest::addColumn<int>("pageType");
        // An empty name stands for cancelling the browser.
        QTest::addColumn<QString>("archived");
        QTest::addColumn<bool>("copied");
        // The two types need not be equal numbers: a page of type 21 takes an archived 256, while
        // a page of type 3 refuses the same test further down.
        QTest::newRow("user mode into user test") << 21 << "Arch256" << true;
        QTest::newRow("same type") << 3 << "Arch3" << true;
        QTest::newRow("winding resistance into no-load") << 5 << "Arch3" << false;
        QTest::newRow("user mode into winding resistance") << 3 << "Arch256" << false;
        QTest::newRow("browser cancelled") << 3 << QString() << false;
    }

    void copyFromArchivedTest()
    {
        QFETCH(int, pageType);
        QFETCH(QString, archived);
        QFETCH(bool, copied);
        TPageInFrame f;
        TTestLevel* mine = TestNamed("Mine");
        mine->TestMode = pageType;
        // Differs from the 120 of the archived tests, so the voltage alone tells whether the
        // settings were copied.
        mine->Voltage = 5.0;
        f.Page->InitSetupWin(Transformer(), mine, QStringLiteral("Mine"), QString());
        // Typed after the page is filled, so a copy that also brought the archived name or comment
        // would overwrite them and be noticed.
        f.Name()->setText(QStringLiteral("Typed name"));
        f.Comment()->setPlainText(QStringLiteral("typed note"));

        auto seen = std::make_shared<TBrowserSeen>();
        QStringList texts;
        QList<TModalExpectation> expected{
            ChooseTest(archived.isEmpty() ? QStringList() : QStringList{"P", "Archive", archived}, seen)};
        // Cancelling copies nothing either, but it is no refusal: no message may follow the
        // browser then.
        const bool refused = !copied && !archived.isEmpty();
        if (refused)
            expected << ExpectMessage(&texts);
        // The expectations stand in the order the windows appear: first the browser, then the
        // refusal if there is one.
        TModalScript script(expected);
        f.Page->CopyFromArchivedTest();
        script.Finish();

        QVERIFY(seen->Seen);
        QCOMPARE(seen->Mode, int(DatabaseWinMode_SelectTest));
        QVERIFY(seen->ReadOnly);
        // The fixture's tests hold "Voltage" 120.
        QCOMPARE(f.Page->Settings.Voltage, copied ? 120.0 : 5.0);
        if (refused)
            QCOMPARE(texts,
                QStringList{
                    QStringLiteral("Параметры этих тестов не совпадают !\nНе могу скопировать параметры из Архива")});
        QCOMPARE(f.Name()->text(), QStringLiteral("Typed name"));
        QCOMPARE(f.Comment()->toPlainText(), QStringLiteral("typed note"));
    }

    void databaseButtonOpensTheBrowser()
    {
        TPageInFrame f;
        f.Page->InitSetupWin(Transformer(), TestNamed("Mine"), QStringLiteral("Mine"), QString());
        auto seen = std::make_shared<TBrowserSeen>();
        // The empty path cancels the browser at once; this test asks just whether the button leads
        // to it.
        TModalScript script({ChooseTest({}, seen)});
        f.Frame->ui.toolButton_Database->click();
        script.Finish();
        QVERIFY(seen->Seen);
    }

    void settingsToFormCopiesTheUsedFrequencies_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("copiedLength");
        QTest::newRow("two entries") << 2 << 2;
        QTest::newRow("full table") << 64 << 64;
        // The length is brought into 0 to 64, the table's size: 1000 copies 64 entries, and -3 in
        // the next row copies none.
        QTest::newRow("damaged length above the table") << 1000 << 64;
        QTest::newRow("negative length") << -3 << 0;
    }

    void settingsToFormCopiesTheUsedFrequencies()
    {
        QFETCH(int, length);
        QFETCH(int, copiedLength);
        TProbePage page(nullptr);
        // The value -1 marks entries the copy must not touch; the source holds 10, 20, 30 and so
        // on. With length 2 the page ends up with 10, 20 and then -1 to the end.
        for (double& f : page.Settings.FRSL_FreqTable)
            f = -1.0;
        // These two fields belong to the page and must survive: the source brings version 1 and a
        // file name of its own, yet 55 and kept.json are expected afterwards.
        page.Settings.DeviceVersion = 55;
        page.Settings.FileName = QStringLiteral("kept.json");
        TMeasurementSettingsStruct source;
        for (int i = 0; i < TMeasurementSettingsStruct::FreqTableSize; ++i)
            source.FRSL_FreqTable[i] = 10.0 * (i + 1);
        source.FRSL_FreqTableLen = length;
        source.TestMode = 4;
        source.Name = QStringLiteral("norm");
        source.ShortCircuitVoltage_Psp = 7.5;
        source.DeviceVersion = 1;
        page.SettingsToForm(nullptr, &source);
        QCOMPARE(page.Settings.FRSL_FreqTableLen, copiedLength);
        // The whole table is checked, not just the copied part, so writing past the used length is
        // caught too.
        for (int i = 0; i < TMeasurementSettingsStruct::FreqTableSize; ++i)
            QCOMPARE(page.Settings.FRSL_FreqTable[i], i < copiedLength ? 10.0 * (i + 1) : -1.0);
        QCOMPARE(page.Settings.TestMode, 4);
        QCOMPARE(page.Settings.Name, QStringLiteral("norm"));
        QCOMPARE(page.Settings.ShortCircuitVoltage_Psp, 7.5);
        QCOMPARE(page.Settings.DeviceVersion, 55);
        QCOMPARE(page.Settings.FileName, QStringLiteral("kept.json"));
        QVERIFY(!page.Frame);
    }

    void baseFormToSettingsWritesNothing()
    {
        // The base has no form to read: it must return false and leave both outputs alone, which
        // the preset 3.0 and n show.
        TSetupMeasurementWinTemplate page(nullptr);
        TMeasurementSettingsStruct out;
        out.Voltage = 3.0;
        QString name = QStringLiteral("n");
        QVERIFY(!page.FormToSettings(&out, &name, nullptr));
        QCOMPARE(out.Voltage, 3.0);
        QCOMPARE(name, QStringLiteral("n"));
    }
};

QTEST_MAIN(TestSetupPageBase)
#include "tst_setuppagebase.moc"
