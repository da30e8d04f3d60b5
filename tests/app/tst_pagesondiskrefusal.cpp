// Every page of the database tree, opened from the database browser as the operator does, on a
// card that refuses its folder or file (read-only, or full) after the tree was read: the message
// names what could not be written, the page stays with every entry, nothing on disk or in the tree
// has changed; once the card takes it again, one OK stores the entries once.
#include "appconfigstruct.h"
#include "complexreportlevel.h"
#include "constants.h"
#include "databaseenv.h"
#include "databaselevel.h"
#include "databasewin.h"
#include "endtoendkit.h"
#include "gridtexts.h"
#include "modaldriver.h"
#include "objectlevel.h"
#include "programseams.h"
#include "smallmount.h"
#include "testlevel.h"
#include "testsmenuwin.h"
#include "testtypes.h"
#include "treelisting.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QtTest>

#include <functional>

namespace {
const QString Sep = QStringLiteral(" \u00BB ");
const QDateTime ReportDate = QDateTime::fromString(QStringLiteral("2024-05-04T10:00:00"), Qt::ISODate);

QDateTime At(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// A node by its display path below the program level ("P/T/Run").
TDBLevel* Node(const QString& parts)
{
    return DatabaseRoot ? DatabaseRoot->FindByDisplayPath(
               Sep + ProductName + (parts.isEmpty() ? QString() : Sep + QString(parts).replace("/", Sep)))
                        : nullptr;
}

// base/P        plant, holding the plant "Sub" and the transformer "T"
//   T/Run       losses test with a measurement
//   T/Ratio     turns-ratio test with a measurement
//   T/report_…  a complex report of both measurements
void WriteTree(const TDbFixture& db)
{
    db.WritePlant("P/Sub");
    db.WriteObject("P/T", "T", QString(), NameplateJson(TObjectParams()));
    const QDateTime measured = At("2024-05-01T09:00:00");
    QList<QPair<int, QString>> entries;
    for (const auto& [name, type] : {std::pair{"Run", int(TDevice::Test_LossesAndNoLoadCurrent)},
             std::pair{"Ratio", int(TDevice::Test_TurnsRatio)}}) {
        const QString dir = QStringLiteral("P/T/") + name;
        const QString word = TestModeFileWord(type);
        db.WriteTest(dir, name, type, At("2024-05-01T08:00:00"));
        db.WriteMeasurement(dir, measured, word, TDbFixture::MultiResultFile(type, {1.0}, measured));
        entries.append({type, QString::fromLatin1(name) + "/" + TDbFixture::MeasurementFileName(measured, word)});
    }
    db.WriteReport("P/T", ReportDate, TDbFixture::ReportFile("Отчёт", entries, ReportDate));
}

// What the tree holds in memory, node by node: names, directories and the values the pages edit.
QStringList TreeState(TDBLevel* node)
{
    QStringList values{node->DisplayPath(), node->Path, node->Comment, node->DateTime.toString(Qt::ISODateWithMs)};
    if (auto object = dynamic_cast<TObjectLevel*>(node))
        values << object->ProductionYear << QString::number(object->Power);
    if (auto test = dynamic_cast<TTestLevel*>(node))
        values << QString::number(test->Voltage);
    if (auto report = dynamic_cast<TComplexReportLevel*>(node))
        values << QString::number(report->Selection.size());
    QStringList lines{values.join(" | ")};
    for (int i = 0; i < node->ChildCount(); ++i)
        lines << TreeState(node->Child(i));
    return lines;
}

QStringList ChildNames(TDBLevel* node)
{
    QStringList names;
    for (int i = 0; node && i < node->ChildCount(); ++i)
        names << node->Child(i)->LevelName;
    names.sort();
    return names;
}

// Everything a page shows that the operator can enter, by the widgets' names.
QStringList Entries(QWidget* page)
{
    QStringList entries;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        const QString name = widget->objectName() + ": ";
        if (auto edit = qobject_cast<QLineEdit*>(widget); edit && !qobject_cast<QAbstractSpinBox*>(edit->parent()))
            entries << name + edit->text();
        else if (auto text = qobject_cast<QPlainTextEdit*>(widget))
            entries << name + text->toPlainText();
        else if (auto spin = qobject_cast<QAbstractSpinBox*>(widget))
            entries << name + spin->text();
        else if (auto combo = qobject_cast<QComboBox*>(widget))
            entries << name + combo->currentText();
        else if (auto check = qobject_cast<QAbstractButton*>(widget); check && check->isCheckable())
            entries << name + QString::number(check->isChecked());
        else if (auto table = qobject_cast<QTableWidget*>(widget))
            entries << name + GridTexts(table).join(" / ");
    }
    return entries;
}

template <typename T> void Set(QWidget* page, const char* name, const std::function<void(T*)>& set)
{
    if (T* widget = Find<T>(page, name))
        set(widget);
}

void Type(QWidget* page, const char* name, const QString& text)
{
    Set<QLineEdit>(page, name, [&](QLineEdit* edit) { edit->setText(text); });
}

// A page of the tree: what the operator types into it, and what a stored node of it holds of that.
struct TPageKind {
    std::function<void(QWidget* page)> Fill;
    std::function<QStringList(TDBLevel* node)> Stored;
    QStringList Typed; // what Stored gives once the entries are stored
};

const QMap<QString, TPageKind>& Kinds()
{
    static const QMap<QString, TPageKind> kinds{
        {"plant",
            {[](QWidget* page) { Type(page, "lineEdit_Name", "Подстанция 2"); },
                [](TDBLevel* node) { return QStringList{node->LevelName}; }, {"Подстанция 2"}}},
        {"transformer",
            {[](QWidget* page) {
                 Type(page, "lineEdit_TechnologyIndex", "T 2");
                 Type(page, "lineEdit_ProductionYear", "2001");
                 Set<QDoubleSpinBox>(page, "doubleSpinBox_Power", [](QDoubleSpinBox* spin) { spin->setValue(6300); });
             },
                [](TDBLevel* node) {
                    auto object = dynamic_cast<TObjectLevel*>(node);
                    return object
                        ? QStringList{object->LevelName, object->ProductionYear, QString::number(object->Power)}
                        : QStringList();
                },
                {"T 2", "2001", "6300"}}},
        {"test",
            {[](QWidget* page) {
                 Type(page, "lineEdit_Name", "Run 2");
                 Set<QPlainTextEdit>(
                     page, "plainTextEdit_Comment", [](QPlainTextEdit* edit) { edit->setPlainText("checked"); });
                 Set<QDoubleSpinBox>(
                     page, "doubleSpinBox_Voltage", [](QDoubleSpinBox* spin) { spin->setValue(123.4); });
             },
                [](TDBLevel* node) {
                    auto test = dynamic_cast<TTestLevel*>(node);
                    return test ? QStringList{test->LevelName, test->Comment, QString::number(test->Voltage)}
                                : QStringList();
                },
                {"Run 2", "checked", "123.4"}}},
        // The second measurement taken out of the choice.
        {"report",
            {[](QWidget* page) {
                 Type(page, "lineEdit_Name", "Отчёт 2");
                 Set<QTableWidget>(page, "tableWidget_Method", [](QTableWidget* table) {
                     for (int row = table->rowCount() - 1; row >= 0; --row) {
                         auto clear = qobject_cast<QAbstractButton*>(table->cellWidget(row, 3));
                         if (clear && clear->isEnabled()) {
                             clear->click();
                             return;
                         }
                     }
                 });
             },
                [](TDBLevel* node) {
                    auto report = dynamic_cast<TComplexReportLevel*>(node);
                    return report ? QStringList{report->LevelName, QString::number(report->Selection.size())}
                                  : QStringList();
                },
                {"Отчёт 2", "1"}}},
    };
    return kinds;
}

// The page's own widget among the modal window's children: the one holding the kind's first field.
QWidget* PageIn(QWidget* modal)
{
    for (const char* name : {"lineEdit_TechnologyIndex", "lineEdit_Name"}) {
        if (auto field = modal->findChild<QLineEdit*>(QString::fromLatin1(name)))
            return field->parentWidget();
    }
    return nullptr;
}

void ClickOk(QWidget* page)
{
    if (auto ok = page->window()->findChild<QAbstractButton*>("toolButton_Ok"))
        ok->click();
}

// The page's frame, answered by the action on the page (the browser below it, on top again
// whenever a window over it closes, is passed over).
TModalExpectation OnPage(const QString& description, const std::function<void(QWidget* page)>& action)
{
    return {description, [](QWidget* modal) { return PageIn(modal) != nullptr; },
        [action](QWidget* modal) { action(PageIn(modal)); }};
}
} // namespace

class TestPagesOnDiskRefusal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InstallProgramSeams(); }

    void pageKeepsItsEntriesUntilTheDiskTakesThem_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("node");   // the node the browser's button acts on
        QTest::addColumn<QString>("button"); // the browser's button
        QTest::addColumn<QString>("parent"); // where the entries land
        QTest::addColumn<QString>("edited"); // the node the page edits, none for a new one
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("told"); // the message, "*" standing for the date of a new report

        const QString notMade = QStringLiteral("Не удалось создать каталог:\n");
        const QString notRenamed = QStringLiteral("Не удалось переименовать каталог:\n");
        const QString notSaved = QStringLiteral("Не удалось сохранить файл:\n");
        const QString testNotSaved = QStringLiteral("Настройки испытания не сохранены: не удалось записать файл\n");
        const QString report = "P/T/" + TDbFixture::ReportFileName(ReportDate);
        const struct {
            const char* What;
            const char* Kind;
            const char* Node;
            const char* Button;
            const char* Parent;
            const char* Edited;
            QString ReadOnlyTold;
            QString FullTold; // none: a full card takes it (a plant is a folder alone)
        } rows[] = {
            {"new plant", "plant", "P", "toolButton_AddSameLevel", "P", "", notMade + "P/Подстанция 2", ""},
            {"renamed plant", "plant", "P/Sub", "toolButton_Edit", "P", "Sub", notRenamed + "P/Sub", ""},
            {"new transformer", "transformer", "P", "toolButton_Add", "P", "", notSaved + "P/T 2/object.json",
                notSaved + "P/T 2/object.json"},
            // An edited node's file is written first, before its folder takes the new name.
            {"edited transformer", "transformer", "P/T", "toolButton_Edit", "P", "T", notSaved + "P/T/object.json",
                notSaved + "P/T/object.json"},
            {"new test", "test", "P/T", "toolButton_Add", "P/T", "", testNotSaved + "P/T/Run 2/settings.json",
                testNotSaved + "P/T/Run 2/settings.json"},
            {"edited test", "test", "P/T/Run", "toolButton_Edit", "P/T", "Run", testNotSaved + "P/T/Run/settings.json",
                testNotSaved + "P/T/Run/settings.json"},
            {"new report", "report", "P/T/Отчёт", "toolButton_Add", "P/T", "", notSaved + "P/T/report_*.json",
                notSaved + "P/T/report_*.json"},
            {"edited report", "report", "P/T/Отчёт", "toolButton_Edit", "P/T", "Отчёт", notSaved + report,
                notSaved + report},
        };
        for (const auto& row : rows) {
            for (const QString refusal : {"read-only", "full"}) {
                const QString told = refusal == QLatin1String("full") ? row.FullTold : row.ReadOnlyTold;
                if (told.isEmpty())
                    continue;
                QTest::addRow("%s, %s", row.What, qPrintable(refusal))
                    << row.Kind << row.Node << row.Button << row.Parent << row.Edited << refusal << told;
            }
        }
    }

    void pageKeepsItsEntriesUntilTheDiskTakesThem()
    {
        QFETCH(QString, kind);
        QFETCH(QString, node);
        QFETCH(QString, button);
        QFETCH(QString, parent);
        QFETCH(QString, edited);
        QFETCH(QString, refusal);
        QFETCH(QString, told);
        const TPageKind& page = Kinds()[kind];
        // A medium of its own: root writes into any folder whose mode says read-only.
        TSmallMount medium;
        if (!medium.IsMounted())
            QSKIP(qPrintable(medium.WhyNot()));
        TDatabaseEnv db;
        WriteTree(db);
        const QString base = medium.FilePath("base");
        QVERIFY(CopyTree(db.Base(), base));
        AppConfig.DBPath = medium.Path();
        QVERIFY(db.Open());
        TDatabaseWin browser(nullptr, nullptr, DatabaseWinMode_Archive, false);
        QVERIFY(SelectNode(&browser, Node(node)));
        // The report names both measurements, so that one can be taken out of its choice.
        auto report = dynamic_cast<TComplexReportLevel*>(Node("P/T/Отчёт"));
        QVERIFY(report);
        QCOMPARE(report->Selection.size(), 2);
        const QStringList treeBefore = TreeState(DatabaseRoot);
        const QStringList diskBefore = TreeListing(base, true);
        const QStringList namesBefore = ChildNames(Node(parent));
        QVERIFY(refusal == QLatin1String("full") ? medium.Fill() : medium.MakeReadOnly());

        QStringList messages;
        QStringList typed;
        QList<TModalExpectation> expected;
        const bool newTest = kind == QLatin1String("test") && edited.isEmpty();
        if (newTest)
            expected.append(ExpectModalOf<TTestsMenuWin>(
                [](TTestsMenuWin* menu) { menu->MenuButtonClicked(TDevice::Test_LossesAndNoLoadCurrent); }));
        expected.append(
            {OnPage("the page",
                 [&](QWidget* form) {
                     page.Fill(form);
                     typed = Entries(form);
                     // The entries are read from the page's editors, the name among them.
                     QVERIFY2(typed.join('\n').contains(": " + page.Typed.first()), qPrintable(typed.join('\n')));
                     ClickOk(form);
                 }),
                ExpectMessage(&messages), OnPage("the same page again", [&](QWidget* form) {
                    QCOMPARE(Entries(form), typed);
                    QCOMPARE(TreeState(DatabaseRoot), treeBefore);
                    QCOMPARE(TreeListing(base, true), diskBefore);
                    QVERIFY(refusal == QLatin1String("full") ? medium.Empty() : medium.MakeWritable());
                    ClickOk(form);
                })});
        auto* action = browser.findChild<QAbstractButton*>(button);
        QVERIFY(action && action->isEnabled());
        TModalScript script(expected);
        action->click();
        script.Finish();
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(messages.size(), 1);
        const QString wanted = QString(told).replace("\n", "\n" + base + "/");
        QVERIFY2(MatchesFilePattern(messages.first(), wanted), qPrintable(messages.first() + "\nexpected: " + wanted));

        // Stored once, read back from the card.
        QVERIFY(db.Open());
        QStringList namesAfter = namesBefore;
        namesAfter.removeOne(edited);
        namesAfter << page.Typed.first();
        namesAfter.sort();
        QCOMPARE(ChildNames(Node(parent)), namesAfter);
        QCOMPARE(page.Stored(Node(parent + "/" + page.Typed.first())), page.Typed);
        const int newEntries = edited.isEmpty() ? 1 : 0;
        QCOMPARE(QDir(Node(parent)->Path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(),
            QDir(db.Path(parent)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size() + newEntries);
    }
};

QTEST_MAIN(TestPagesOnDiskRefusal)
#include "tst_pagesondiskrefusal.moc"
