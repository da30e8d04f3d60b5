// A power cut at any moment of an edit of the tree or of a restore: the program, killed before any
// change it makes to the database folder, leaves nothing a new start misreads. No changer is shown
// certain at a position nobody counted for that transformer, no transformer shows another's count,
// nothing a cut left of a save outlives the next reading, every node stands in the folder its own
// name gives it, the name check agrees with the tree, and the tree reads as before the edit or as
// after it (a restore, which writes file by file, as anything between).
#include "appconfigstruct.h"
#include "changerdatabase.h"
#include "changerpositions.h"
#include "constants.h"
#include "databasearchive.h"
#include "databaseenv.h"
#include "databaselevel.h"
#include "dbfixture.h"
#include "dbtestkit.h"
#include "nodeframe.h"
#include "objectlevel.h"
#include "plantlevel.h"
#include "powercut.h"
#include "safesave.h"
#include "seamscope.h"
#include "standinpages.h"
#include "testlevel.h"
#include "treelisting.h"

#include <QApplication>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using namespace TChangerPositions;

namespace {
const QString Sep = QStringLiteral(" \u00BB ");
// What the child does, and on which card.
const char ActVariable[] = "QUELLON_CUT_ACT";
const char CardVariable[] = "QUELLON_CUT_CARD";

// The counted transformer's changers; the count left at "P2/T7" by one deleted outside the
// program.
const TPosition OnLoadCount{7, false};
const TPosition OffCircuitCount{2, false};
const QByteArray Record = R"({"Transformers": {
    "base/P/T": {"OLTC": {"Position": 7, "InDoubt": false}, "NLTC": {"Position": 2, "InDoubt": false}},
    "base/P2/T7": {"OLTC": {"Position": 8, "InDoubt": false}, "NLTC": {"Position": 4, "InDoubt": false}}}})";

TDBLevel* Node(const QString& parts)
{
    return DatabaseRoot ? DatabaseRoot->FindByDisplayPath(Sep + ProductName + Sep + QString(parts).replace("/", Sep))
                        : nullptr;
}

// The edits the child makes, each through the tree's own operation, answered as the operator would.
struct TAct {
    const char* Name;
    const char* Node;
    std::function<bool(TDBLevel* node)> Run;
};

bool ByPage(const QString& name, const std::function<bool()>& open)
{
    RunModalSteps({TypeAndOk(QStringLiteral("lineEdit_Name"), name)});
    return open();
}

const TAct Acts[] = {
    {"rename a plant", "P", [](TDBLevel* node) { return RenameNode(node, QStringLiteral("P 2")); }},
    {"rename a transformer", "P/T",
        [](TDBLevel* node) { return ByPage(QStringLiteral("T 2"), [node] { return node->Edit(); }); }},
    {"rename a test", "P/T/Run",
        [](TDBLevel* node) { return ByPage(QStringLiteral("Run 2"), [node] { return node->Edit(); }); }},
    {"make a transformer", "P2",
        [](TDBLevel* node) { return ByPage(QStringLiteral("T7"), [node] { return node->Add() != nullptr; }); }},
    {"restore a transformer", "P2",
        [](TDBLevel*) { return ExtractDatabaseArchive(qEnvironmentVariable(CardVariable) + "/t7.zip"); }},
};

// The archive the restore reads: a transformer "T7" with a test, made elsewhere.
void WriteArchive(const QString& path)
{
    TDbFixture made;
    made.WriteObject(QStringLiteral("P2/T7"), QStringLiteral("T7"));
    made.WriteTest(QStringLiteral("P2/T7/Run"), QStringLiteral("Run"), 1);
    WriteZip(path,
        {{"base/P2/T7/object.json", made.ReadFile(QStringLiteral("P2/T7/object.json"))},
            {"base/P2/T7/Run/settings.json", made.ReadFile(QStringLiteral("P2/T7/Run/settings.json"))}});
}

// The child: opens the card's database, does the act and ends; 0 where the act went.
int RunAct(const QString& name, const QString& card)
{
    const TAct* act = std::find_if(std::begin(Acts), std::end(Acts), [&](const TAct& a) { return name == a.Name; });
    if (act == std::end(Acts))
        return 2;
    TSeamScope seams;
    StandInPages.RegisterEditPages(&seams);
    SetNotifier([](const QString&, const QString&) {});
    TDatabaseEnv env;
    AppConfig.DBPath = card;
    Forget();
    TDBLevel* node = env.Open() ? Node(QString::fromLatin1(act->Node)) : nullptr;
    if (!node)
        return 3;
    TPowerCut::ActBegins();
    const bool done = act->Run(node);
    TPowerCut::ActEnds();
    return done ? 0 : 1;
}

TDBLevel* Program()
{
    return DatabaseRoot ? DatabaseRoot->FindByDisplayPath(Sep + ProductName) : nullptr;
}

// The tree below the program level: each node's display path with its kind. misplaced: the nodes
// that stand in a folder their name does not give them.
void Shape(TDBLevel* node, const QString& path, QStringList* shape, QStringList* misplaced)
{
    for (int i = 0; i < node->ChildCount(); ++i) {
        TDBLevel* child = node->Child(i);
        const QString at = path.isEmpty() ? child->LevelName : path + QLatin1Char('/') + child->LevelName;
        const char* kind = dynamic_cast<TObjectLevel*>(child) ? " (transformer)"
            : dynamic_cast<TPlantLevel*>(child)               ? " (plant)"
                                                              : " (test)";
        *shape << at + QLatin1String(kind);
        const QString folder = QFileInfo(child->Path).fileName();
        if (folder != SanitizeName(child->LevelName))
            *misplaced << QStringLiteral("%1 in the folder %2").arg(at, folder);
        if (!dynamic_cast<TTestLevel*>(child))
            Shape(child, at, shape, misplaced);
    }
}

QStringList Shape(QStringList* misplaced = nullptr)
{
    QStringList shape;
    QStringList ignored;
    if (TDBLevel* program = Program())
        Shape(program, QString(), &shape, misplaced ? misplaced : &ignored);
    shape.sort();
    return shape;
}

// Where the name check of the node's parent disagrees with the tree, for every name the act
// had or gave: a name the tree shows is taken, one it does not show is free.
QStringList NameChecksAgainstTheTree(const QStringList& shape, const QStringList& names)
{
    QStringList faults;
    for (const QString& entry : names) {
        const QString path = entry.left(entry.indexOf(QLatin1String(" (")));
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const QString parentPath = slash < 0 ? QString() : path.left(slash);
        TDBLevel* parent = slash < 0 ? Program() : Node(parentPath);
        // A name below a node the tree does not show cannot be asked for.
        if (!parent || (!parentPath.isEmpty() && !std::any_of(shape.begin(), shape.end(), [&](const QString& shown) {
                return shown.startsWith(parentPath + QLatin1String(" ("));
            })))
            continue;
        const bool shown = shape.contains(entry);
        if (parent->IsNameAvailable(nullptr, path.mid(slash + 1)) == shown)
            faults << QStringLiteral("the name %1 is %2").arg(path, shown ? "free" : "taken");
    }
    faults.removeDuplicates();
    return faults;
}

QString Shown(const TPosition& position)
{
    const std::unique_ptr<char[]> text(toString(position));
    return QString::fromLatin1(text.get());
}

// What a new start finds wrong on the card; empty where nothing. counted: the folders below base
// the counted transformer may stand in; between: the act writes file by file, and the tree may
// read as any state between before and after.
QString Misread(TDatabaseEnv& env, const QString& card, const QStringList& before, const QStringList& after,
    const QStringList& counted, bool between)
{
    Forget();
    AppConfig.DBPath = card;
    if (!env.Open())
        return QStringLiteral("the tree could not be read");
    QStringList faults;
    const QStringList shape = Shape(&faults);
    const auto within = [&] {
        return std::all_of(before.begin(), before.end(), [&](const QString& node) { return shape.contains(node); })
            && std::all_of(shape.begin(), shape.end(), [&](const QString& node) { return after.contains(node); });
    };
    if (shape != before && shape != after && !(between && within()))
        return QStringLiteral("the tree reads as %1").arg(shape.join(", "));
    faults << NameChecksAgainstTheTree(shape, before + after);
    QDirIterator objects(card + "/base", {ObjectFileName}, QDir::Files, QDirIterator::Subdirectories);
    while (objects.hasNext()) {
        const QString dir = QFileInfo(objects.next()).path();
        const QString key = KeyFor(dir);
        const bool isCounted = counted.contains(key.mid(5));
        for (const auto& [changer, count] :
            {std::pair{Changer_OnLoad, OnLoadCount}, std::pair{Changer_OffCircuit, OffCircuitCount}}) {
            const TPosition read = Read(key, changer);
            // In doubt is shown as needing the operator's entry; anything else is shown as certain.
            if (!read.InDoubt && (isCounted ? read != count : read.Recorded()))
                faults << QStringLiteral("%1: %2 of %3")
                              .arg(Shown(read), changer == Changer_OnLoad ? "on-load" : "off-circuit", key);
        }
    }
    // Nothing else on the card has such a name: each is what a cut left of a save.
    QDirIterator files(card, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString name = files.fileName();
        if (name.endsWith(QLatin1String(".new")) || name == QLatin1String(".new'")
            || !SavedFileOfTemporary(name).isEmpty())
            faults << QStringLiteral("left after the reading: ") + file;
    }
    return faults.join("; ");
}
} // namespace

class TestDatabaseCut : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Forget(); }

    // The act is cut before each change it makes to the card in turn, and then let run to its end.
    void cutAtAnyMomentLeavesNothingMisread_data()
    {
        QTest::addColumn<QStringList>("after");   // the tree after the act
        QTest::addColumn<QStringList>("counted"); // the counted transformer's folders, before and after
        QTest::addColumn<bool>("between");        // the act writes file by file
        const auto row = [](const char* act, const QStringList& after, const QStringList& counted, bool between) {
            QTest::newRow(act) << after << counted << between;
        };
        row("rename a plant", {"P 2 (plant)", "P 2/T (transformer)", "P 2/T/Run (test)", "P2 (plant)"},
            {"P/T", "P 2/T"}, false);
        row("rename a transformer", {"P (plant)", "P/T 2 (transformer)", "P/T 2/Run (test)", "P2 (plant)"},
            {"P/T", "P/T 2"}, false);
        row("rename a test", {"P (plant)", "P/T (transformer)", "P/T/Run 2 (test)", "P2 (plant)"}, {"P/T"}, false);
        row("make a transformer",
            {"P (plant)", "P/T (transformer)", "P/T/Run (test)", "P2 (plant)", "P2/T7 (transformer)"}, {"P/T"}, false);
        row("restore a transformer",
            {"P (plant)", "P/T (transformer)", "P/T/Run (test)", "P2 (plant)", "P2/T7 (transformer)",
                "P2/T7/Run (test)"},
            {"P/T"}, true);
    }
    void cutAtAnyMomentLeavesNothingMisread()
    {
        QFETCH(QStringList, after);
        QFETCH(QStringList, counted);
        QFETCH(bool, between);
        const QStringList before{"P (plant)", "P/T (transformer)", "P/T/Run (test)", "P2 (plant)"};
        TDbFixture fixture;
        fixture.WriteObject(QStringLiteral("P/T"), QStringLiteral("T"));
        fixture.WriteTest(QStringLiteral("P/T/Run"), QStringLiteral("Run"), 1);
        fixture.WritePlant(QStringLiteral("P2"));
        TDatabaseEnv env;
        for (int at = 0;; ++at) {
            QTemporaryDir card;
            QVERIFY(CopyTree(fixture.Base(), card.filePath("base")));
            QVERIFY(PutFile(card.filePath(FileName), Record));
            WriteArchive(card.filePath("t7.zip"));
            int exitCode = 0;
            QString why;
            const TPowerCut::TResult result
                = TPowerCut::Run({QStringLiteral("%1=%2").arg(ActVariable, QTest::currentDataTag()),
                                     QStringLiteral("%1=%2").arg(CardVariable, card.path())},
                    at, &exitCode, &why);
            if (result == TPowerCut::Untraced)
                QSKIP(qPrintable(why));
            QVERIFY2(result != TPowerCut::Failed, qPrintable(why));
            const QString fault = Misread(env, card.path(), before, after, counted, between);
            QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("cut before change %1: %2").arg(at).arg(fault)));
            if (result == TPowerCut::Cut)
                continue;
            // Not cut: the act went whole.
            qInfo("cut before each of %d changes", at);
            QCOMPARE(exitCode, 0);
            QVERIFY(at > 0);
            QCOMPARE(Shape(), after);
            const QString transformer = counted.last();
            QCOMPARE(Read("base/" + transformer, Changer_OnLoad), OnLoadCount);
            QCOMPARE(Read("base/" + transformer, Changer_OffCircuit), OffCircuitCount);
            return;
        }
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(ActVariable))
        return RunAct(qEnvironmentVariable(ActVariable), qEnvironmentVariable(CardVariable));
    TestDatabaseCut test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_databasecut.moc"
