/*
 * Tests the tree of TDBLevel nodes: how names are cleaned and checked, how children are ordered,
 * walked and looked up, and how renaming and deleting carry over to the disk. Some cases build
 * nodes in memory, queuing children in Pending for the first access to pick up. The disk cases
 * write plants and objects through TDatabaseEnv, open it, and then start from
 * DatabaseRoot->Child(0), which they treat as the program level. Since the database is read
 * through that global, the files and links must be in place before Open().
 */
#include "databaselevel.h"
#include "dblevel.h"
#include "dbtestkit.h"
#include "measurementlevel.h"
#include "objectlevel.h"
#include "plantlevel.h"
#include "testlevel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <algorithm>
#include <random>

namespace {
// A node whose children come from a list handed over before the first access.
class TListNode : public TDBLevel
{
public:
    using TDBLevel::TDBLevel;
    // Frees nodes that were never handed over, such as the children of a branch that a search did
    // not enter. After a load the list is empty, so nothing is deleted here.
    ~TListNode() override { qDeleteAll(Pending); }
    // The append comes after the base call and does no sorting, so the order that the ordering
    // tests expect has to be made after this method returns.
    void LoadChildren() override
    {
        TDBLevel::LoadChildren();
        Children.append(Pending);
        // Without this the destructor would delete nodes that Children also points to.
        Pending.clear();
    }
    QList<TDBLevel*> Pending;
};

// A chain root -> a -> b -> c, so that children of c have depth 4.
struct TChain {
    // Held by value, so the chain lives and dies with this struct; Deep merely points into it and
    // must not outlive it.
    TListNode Root{nullptr, QString(), QString()};
    TListNode* Deep = nullptr;
    TChain()
    {
        TDBLevel* node = &Root;
        // Root has depth 0, so n0, n1 and n2 get depths 1, 2 and 3. The loop leaves node at n2,
        // and a node created under it has depth 4.
        for (int i = 0; i < 3; ++i) {
            auto next = new TListNode(node, QString(), QStringLiteral("n%1").arg(i));
            node->AppendChild(next);
            node = next;
        }
        // The cast holds because the last node assigned in the loop was created there as a
        // TListNode. Tests need that type to reach Pending.
        Deep = static_cast<TListNode*>(node);
    }
};

// The strings carry no offset, so Qt reads them as local time. The tests compare these values with
// one another, so the zone of the machine does not matter.
QDateTime At(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Returns the names in child order. Tests call it on nodes whose children are still queued, so it
// also relies on the count request triggering the load.
QStringList Names(TDBLevel* node)
{
    QStringList names;
    for (int i = 0; i < node->ChildCount(); ++i)
        names.append(node->Child(i)->LevelName);
    return names;
}
} // namespace

// QtTest runs the private slots in order of declaration, and a slot with a matching _data function
// runs once per row. Disk tests share the global DatabaseRoot, so each one opens its own
// environment before reading it.
class TestDBLevel : public QObject
{
    Q_OBJECT
private slots:
    // The rows pin two rules: a run of forbidden characters becomes a single underscore, and one
    // trailing full stop is dropped. Because just one stop goes, ".." turns into "." and "." into
    // nothing, results that the usable-name check still rejects.
    void sanitizeName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sanitized");
        QTest::newRow("slash between letters") << "a/b"
                                               << "a_b";
        QTest::newRow("two slashes") << "a//b"
                                     << "a_b";
        QTest::newRow("slash and colon") << "a/:b"
                                         << "a_b";
        QTest::newRow("every forbidden character in one run") << "x<>:\"/\\|?*'\u00BB\t\r\ny"
                                                              << "x_y";
        QTest::newRow("separate runs") << "a?b*c"
                                       << "a_b_c";
        QTest::newRow("one trailing full stop") << "name."
                                                << "name";
        QTest::newRow("two trailing full stops") << "name.."
                                                 << "name.";
        QTest::newRow("full stop inside") << "v1.2"
                                          << "v1.2";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("Cyrillic untouched") << "Подстанция 1"
                                            << "Подстанция 1";
        QTest::newRow("dot") << "."
                             << "";
        QTest::newRow("dot dot") << ".."
                                 << ".";
    }
    void sanitizeName()
    {
        QFETCH(QString, name);
        QTEST(SanitizeName(name), "sanitized");
    }

    // Exactly "." and ".." are refused among names made of dots, since they denote directories;
    // "..." is an ordinary name. Blanks disqualify a name when there is nothing else in it.
    void usableNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("usable");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("three dots") << "..." << true;
        QTest::newRow("letter") << "a" << true;
        QTest::newRow("one blank") << " " << false;
        QTest::newRow("blanks") << "   " << false;
        // No-break spaces count as blanks, so comparing with the ordinary space alone would let
        // this name through.
        QTest::newRow("no-break spaces") << "\u00A0\u00A0" << false;
        QTest::newRow("blanks around a name") << "  a  " << true;
        QTest::newRow("blanks inside a name") << "Plant A" << true;
    }
    void usableNames()
    {
        QFETCH(QString, name);
        QTEST(IsUsableName(name), "usable");
    }

    // A relative second part is added to the base, while an absolute one replaces it. A relative
    // base is resolved against the current directory, so the result is absolute in all three
    // cases.
    void joinPath()
    {
        QCOMPARE(JoinPath(QStringLiteral("/db/base"), QStringLiteral("Plant")), QStringLiteral("/db/base/Plant"));
        QCOMPARE(JoinPath(QStringLiteral("/db/base"), QStringLiteral("/other/x")), QStringLiteral("/other/x"));
        QCOMPARE(JoinPath(QStringLiteral("rel"), QStringLiteral("x")), QDir::current().absoluteFilePath("rel/x"));
    }

    // Depth, Writable and Path are worked out in the constructor from the parent's values at that
    // moment. A node without a parent ignores the path it is given and starts with an empty one.
    void constructionInheritsFromParent()
    {
        TListNode root(nullptr, QStringLiteral("/ignored"), QStringLiteral("root"));
        QCOMPARE(root.Depth, 0u);
        QVERIFY(root.Path.isEmpty());
        QVERIFY(!root.Writable);
        QVERIFY(!root.Comment.isNull());
        QCOMPARE(root.Tag, TDBLevel::ValidTag);
        // Both values must be set before the children are built, because the children take them
        // over during construction.
        root.Writable = true;
        root.Path = QStringLiteral("/db");
        // These nodes sit on the stack and are never appended to root. Being declared later, they
        // are destroyed before the parent they point to.
        TListNode child(&root, QStringLiteral("sub"), QStringLiteral("c"));
        QCOMPARE(child.Depth, 1u);
        QVERIFY(child.Writable);
        QCOMPARE(child.Path, QStringLiteral("/db/sub"));
        TListNode absolute(&root, QStringLiteral("/elsewhere"), QStringLiteral("a"));
        QCOMPARE(absolute.Path, QStringLiteral("/elsewhere"));
        // An empty path is not joined to the parent's: the node stays without a path instead of
        // pointing at "/db" itself.
        TListNode noPath(&root, QString(), QStringLiteral("n"));
        QVERIFY(noPath.Path.isEmpty());
    }

    // The default is the highest set bit once 16, 1024 and 2048 are passed over. 3102 is
    // 2048+1024+16+8+4+2 and gives 8, although 16 is set too; 3164 is 2048+1024+64+16+8+4 and
    // gives 64; 1024 alone leaves no default, hence 0.
    void actionMasks_data()
    {
        QTest::addColumn<unsigned>("mask");
        QTest::addColumn<unsigned>("defaultAction");
        QTest::newRow("transformer") << 3164u << 64u;
        QTest::newRow("program level") << 3074u << 2u;
        QTest::newRow("read-only level") << 1024u << 0u;
        QTest::newRow("plant") << 3102u << 8u;
        QTest::newRow("measurement") << 3184u << 64u;
        QTest::newRow("nothing") << 0u << 0u;
    }
    void actionMasks()
    {
        QFETCH(unsigned, mask);
        TListNode node(nullptr, QString(), QStringLiteral("n"));
        node.Actions = mask;
        QTEST(node.DefaultAction(), "defaultAction");
        // A caption must be present exactly when its bit is in the mask, so both a missing and a
        // surplus caption fail the row.
        for (unsigned action : {2u, 4u, 8u, 16u, 32u, 64u, 1024u, 2048u})
            QCOMPARE(node.ActionText(action).isEmpty(), !(mask & action));
        // A fresh node whose Actions nobody has set offers no caption for 16.
        QCOMPARE(TListNode(nullptr, QString(), QString()).ActionText(16), QString());
    }

    void actionCaptions()
    {
        TListNode node(nullptr, QString(), QStringLiteral("n"));
        // With the low 16 bits set, an empty caption cannot come from a missing bit. 1 has no
        // caption of its own, and 6 is 2 and 4 together, which is not a single action.
        node.Actions = 0xFFFF;
        QCOMPARE(node.ActionText(2), QStringLiteral("Добавить подразделение/подстанцию"));
        QCOMPARE(node.ActionText(16), QStringLiteral("Удалить"));
        QCOMPARE(node.ActionText(1024), QStringLiteral("Сохранить в архив"));
        QCOMPARE(node.ActionText(2048), QStringLiteral("Восстановить из архива"));
        QCOMPARE(node.ActionText(1), QString());
        QCOMPARE(node.ActionText(6), QString());
    }

    // These children have depth 1, where the order is by character code: upper case before lower
    // case, Latin before Cyrillic. Names that differ in case alone therefore do not end up side by
    // side.
    void childOrderByNameAboveDepthFour()
    {
        TListNode root(nullptr, QString(), QString());
        for (const char* name : {"b", "B", "a", "Я", "A"})
            root.Pending.append(new TListNode(&root, QString(), QString::fromUtf8(name)));
        QCOMPARE(Names(&root), (QStringList{"A", "B", "a", "b", "Я"}));
    }

    void childOrderMixesDatedAndUndatedConsistently()
    {
        // Every arrangement of the same children ends in the same order: a strict weak ordering.
        const QList<QPair<QString, QDateTime>> children
            = {{"t3", At("2024-01-03T00:00:00")}, {"t1", At("2024-01-01T00:00:00")}, {"zz", QDateTime()},
                {"t2", At("2024-01-02T00:00:00")}, {"aa", QDateTime()}, {"t0", At("2024-01-02T00:00:00")}};
        // Dated children come first by time, then undated ones by name. t0 and t2 share a date, so
        // the name decides between them; t0 still follows t1 because its date is later.
        const QStringList expected = {"t1", "t0", "t2", "t3", "aa", "zz"};
        // The fixed seed makes a failing arrangement come up again on the next run with the same
        // library.
        std::mt19937 random(7);
        for (int round = 0; round < 20; ++round) {
            QList<QPair<QString, QDateTime>> shuffled = children;
            std::shuffle(shuffled.begin(), shuffled.end(), random);
            // A new chain is needed for every round, since Pending is handed over once, at the
            // first access to the children.
            TChain chain;
            for (const auto& child : shuffled) {
                auto node = new TListNode(chain.Deep, QString(), child.first);
                // The date has to be set before the first Child() call below, which loads and
                // orders the children.
                node->DateTime = child.second;
                chain.Deep->Pending.append(node);
            }
            // Guards the set-up: if the chain were shorter, the names would be compared at a depth
            // where dates need not count.
            QCOMPARE(chain.Deep->Child(0)->Depth, 4u);
            QCOMPARE(Names(chain.Deep), expected);
        }
    }

    // "a" would sort before "m" but stays behind it, so the queued child was already in place when
    // "a" was appended and no later sort moved it. A null child is ignored and adds no entry.
    void appendedChildrenStayAtTheEnd()
    {
        TListNode root(nullptr, QString(), QString());
        root.Pending.append(new TListNode(&root, QString(), QStringLiteral("m")));
        root.AppendChild(new TListNode(&root, QString(), QStringLiteral("a")));
        root.AppendChild(nullptr);
        QCOMPARE(Names(&root), (QStringList{"m", "a"}));
    }

    // The cursor can stand one step outside the list at either end. IsEof and IsBof report those
    // positions, and Current() is null there, as after the backward walk. In an empty list First()
    // lands at the end at once, so the usual loop runs zero times.
    void childCursorWalksBothWays()
    {
        TListNode root(nullptr, QString(), QString());
        for (const char* name : {"c", "a", "b"})
            root.Pending.append(new TListNode(&root, QString(), QString::fromLatin1(name)));
        QStringList forward;
        for (root.First(); !root.IsEof(); root.MoveBy(1))
            forward.append(root.Current()->LevelName);
        QCOMPARE(forward, (QStringList{"a", "b", "c"}));
        QStringList backward;
        for (root.Last(); !root.IsBof(); root.MoveBy(-1))
            backward.append(root.Current()->LevelName);
        QCOMPARE(backward, (QStringList{"c", "b", "a"}));
        QVERIFY(!root.Current());

        TListNode empty(nullptr, QString(), QString());
        empty.First();
        QVERIFY(empty.IsEof());
        QVERIFY(!empty.Current());
    }

    // Lookup by name ignores letter case and lookup by path respects it. An empty name or display
    // path finds nothing.
    void nameLookups()
    {
        TListNode root(nullptr, QString(), QString());
        auto alpha = new TListNode(&root, QStringLiteral("/x/alpha"), QStringLiteral("Alpha"));
        auto beta = new TListNode(&root, QStringLiteral("/x/beta"), QStringLiteral("Beta"));
        root.Pending = {alpha, beta};
        QCOMPARE(root.FindChildByName(QStringLiteral("ALPHA")), alpha);
        QVERIFY(!root.FindChildByName(QString()));
        QCOMPARE(root.FindChildByPath(QStringLiteral("/x/beta")), beta);
        QVERIFY(!root.FindChildByPath(QStringLiteral("/x/BETA")));
        // A child may take its own name in another case, but not a sibling's.
        QVERIFY(root.IsNameFree(alpha, QStringLiteral("alpha")));
        QVERIFY(!root.IsNameFree(alpha, QStringLiteral("beta")));
        // Null stands for a node that does not exist yet, so no child is exempt from the
        // comparison.
        QVERIFY(!root.IsNameFree(nullptr, QStringLiteral("BETA")));
        QVERIFY(root.IsNameFree(nullptr, QStringLiteral("Gamma")));
        // Each name is preceded by the separator, and the unnamed root adds nothing. A path
        // without the leading separator is therefore not accepted by the reverse lookup below.
        QCOMPARE(beta->DisplayPath(), QStringLiteral(" \u00BB Beta"));
        QCOMPARE(root.FindByDisplayPath(QStringLiteral(" \u00BB beta")), beta);
        QVERIFY(!root.FindByDisplayPath(QStringLiteral("Beta")));
        QVERIFY(!root.FindByDisplayPath(QString()));
        // The search starts at the node itself and compares exact types: every node here derives
        // from TDBLevel, yet asking for TDBLevel finds none.
        QCOMPARE(beta->FindParentOfType(typeid(TListNode)), beta);
        QVERIFY(!beta->FindParentOfType(typeid(TDBLevel)));
        QCOMPARE(beta->Root(), &root);
    }

    // A name may hold the separator itself (a transformer "Т » 1" beside one named "Т"): the
    // path is read by whole names, the longer one first, then back to the shorter where the
    // longer leads nowhere.
    void displayPathMatchesWholeNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("expected");
        const QString sep = QStringLiteral(" \u00BB ");
        const QString plant = sep + QStringLiteral("P") + sep;
        // The tree also has "Т" with a child "1", which would give the same path. The sibling with
        // the longer name wins.
        QTest::newRow("name holding the separator") << plant + "Т" + sep + "1" << QStringList{"Т » 1"};
        QTest::newRow("its sibling") << plant + "Т" << QStringList{"Т"};
        QTest::newRow("below it, other case")
            << plant + "т" + sep + "1" + sep + "тест б" << QStringList{"Т » 1", "Тест Б"};
        QTest::newRow("below the sibling") << plant + "Т" + sep + "Тест А" << QStringList{"Т", "Тест А"};
        // "Т » 1" is tried first but has no child "X", so the search returns to "Т" and goes on
        // through its child "1".
        QTest::newRow("back to the shorter name") << plant + "Т" + sep + "1" + sep + "X" << QStringList{"Т", "1", "X"};
        // "Т" matches, but the rest, "2", leads nowhere. The result is null, not the deepest node
        // reached.
        QTest::newRow("no such name") << plant + "Т" + sep + "2" << QStringList();
        QTest::newRow("trailing separator") << plant + "Т" + sep << QStringList();
        // "Тест" is just the beginning of "Тест Б", and a partial name does not match.
        QTest::newRow("piece of a name") << plant + "Т » 1 » Тест" << QStringList();
        // Without the blank after it the sign is no separator, and no child bears this text as its
        // name.
        QTest::newRow("separator without blanks") << plant + "Т \u00BB1" << QStringList();
    }
    void displayPathMatchesWholeNames()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, expected);
        // The tree is P with "Т" and "Т » 1" below it. "Т" holds "Тест А" and "1", "1" holds "X",
        // and "Т » 1" holds "Тест Б".
        TListNode root(nullptr, QString(), QString());
        auto plant = new TListNode(&root, QString(), QStringLiteral("P"));
        root.Pending = {plant};
        auto plain = new TListNode(plant, QString(), QStringLiteral("Т"));
        auto joined = new TListNode(plant, QString(), QStringLiteral("Т » 1"));
        plant->Pending = {plain, joined};
        auto one = new TListNode(plain, QString(), QStringLiteral("1"));
        plain->Pending = {new TListNode(plain, QString(), QStringLiteral("Тест А")), one};
        joined->Pending = {new TListNode(joined, QString(), QStringLiteral("Тест Б"))};
        one->Pending = {new TListNode(one, QString(), QStringLiteral("X"))};

        // The wanted node is found step by step through FindChildByName, independently of display
        // paths. An empty list means that null is the right answer, so the check below keeps a
        // mistyped row from passing as one.
        TDBLevel* want = nullptr;
        if (!expected.isEmpty()) {
            want = plant;
            for (const QString& name : std::as_const(expected))
                want = want ? want->FindChildByName(name) : nullptr;
            QVERIFY(want);
        }
        QCOMPARE(root.FindByDisplayPath(path), want);
    }

    // T1 is a grandchild of the program level, not a child, so RemoveChild must refuse it there.
    // The last two checks make sure that neither the disk nor the tree was touched before the
    // refusal.
    void removeChildRefusesStrangers()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        TDBLevel* program = DatabaseRoot->Child(0);
        TDBLevel* plantA = program->FindChildByName(QStringLiteral("Plant A"));
        TDBLevel* t1 = plantA->FindChildByName(QStringLiteral("T1"));
        QVERIFY(t1);
        QVERIFY(!program->RemoveChild(t1));
        QVERIFY(!program->RemoveChild(nullptr));
        QVERIFY(QFileInfo::exists(env.Path(QStringLiteral("Plant A/T1/object.json"))));
        QCOMPARE(plantA->IndexOf(t1) >= 0, true);
    }

    // Removal takes the node out of the list and its directory, contents included, off the disk;
    // the sibling T2 must survive. t1 is not used again after the call.
    void removeChildDeletesSubtreeFromDisk()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        TDBLevel* plantA = DatabaseRoot->Child(0)->FindChildByName(QStringLiteral("Plant A"));
        const int before = plantA->ChildCount();
        TDBLevel* t1 = plantA->FindChildByName(QStringLiteral("T1"));
        QVERIFY(plantA->RemoveChild(t1));
        QCOMPARE(plantA->ChildCount(), before - 1);
        QVERIFY(!QFileInfo::exists(env.Path(QStringLiteral("Plant A/T1"))));
        QVERIFY(QFileInfo::exists(env.Path(QStringLiteral("Plant A/T2/object.json"))));
    }

    void removingALinkedDirectoryLeavesItsTarget()
    {
        TDatabaseEnv env;
        env.WritePlant(QStringLiteral("Plant"));
        QTemporaryDir outside;
        // The link leads to a directory outside the database and is listed as a child under its
        // own name, so it can be removed like any other node.
        QFile::link(outside.path(), env.Path(QStringLiteral("Plant/Linked")));
        QFile keep(outside.filePath(QStringLiteral("keep.txt")));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        QVERIFY(env.Open());
        TDBLevel* plant = DatabaseRoot->Child(0)->FindChildByName(QStringLiteral("Plant"));
        TDBLevel* linked = plant->FindChildByName(QStringLiteral("Linked"));
        QVERIFY(linked);
        QVERIFY(plant->RemoveChild(linked));
        // Asks about the link itself: exists() follows links, and a link whose target is gone
        // would look as if it had been removed.
        QVERIFY(!QFileInfo(env.Path(QStringLiteral("Plant/Linked"))).isSymLink());
        QVERIFY(QFileInfo::exists(outside.filePath(QStringLiteral("keep.txt"))));
    }

    // Nodes below a link are never removed, whether the link or a node holding it is deleted.
    void deletingThroughALinkRemovesNothingItReaches_data()
    {
        QTest::addColumn<QString>("deleted");
        QTest::newRow("the linked node") << "Plant/Linked";
        QTest::newRow("a plant holding the link") << "Plant";
    }

    void deletingThroughALinkRemovesNothingItReaches()
    {
        // The row's text serves twice, as the chain of node names from the program level and as
        // the path on disk.
        QFETCH(QString, deleted);
        TDatabaseEnv env;
        env.WritePlant(QStringLiteral("Plant"));
        QTemporaryDir outside;
        // The linked directory holds plain subdirectories and a second link, T9, into another
        // fixture. Deletion must stop at the first link, so both the subdirectories and the object
        // behind T9 have to remain.
        QVERIFY(QDir().mkpath(outside.filePath(QStringLiteral("Sub/Deeper"))));
        TDbFixture other;
        other.WriteObject(QStringLiteral("T9"), QStringLiteral("T9"));
        QVERIFY(QFile::link(other.Path(QStringLiteral("T9")), outside.filePath(QStringLiteral("T9"))));
        QVERIFY(QFile::link(outside.path(), env.Path(QStringLiteral("Plant/Linked"))));
        QVERIFY(env.Open());
        TDBLevel* node = DatabaseRoot->Child(0);
        for (const QString& name : deleted.split(QLatin1Char('/')))
            node = node ? node->FindChildByName(name) : nullptr;
        QVERIFY(node);
        QVERIFY(node->ParentLevel->RemoveChild(node));
        // Both tests are needed: exists() is false for a dangling link too, and isSymLink() is
        // false for a real directory.
        QVERIFY(!QFileInfo::exists(env.Path(deleted)) && !QFileInfo(env.Path(deleted)).isSymLink());
        QVERIFY(QFileInfo(outside.filePath(QStringLiteral("Sub/Deeper"))).isDir());
        QVERIFY(QFileInfo::exists(other.Path(QStringLiteral("T9/object.json"))));
    }

    void linkOutOfTheDatabaseListsNothing()
    {
        TDatabaseEnv env;
        env.WritePlant(QStringLiteral("Plant/Inner"));
        QTemporaryDir outside;
        QVERIFY(QDir().mkpath(outside.filePath(QStringLiteral("Sub"))));
        QVERIFY(QFile::link(outside.path(), env.Path(QStringLiteral("Plant/Out"))));
        // The file system root contains the database, but that does not count as staying inside
        // it. Listing it would draw the whole disk into the tree.
        QVERIFY(QFile::link(QStringLiteral("/"), env.Path(QStringLiteral("Plant/Root"))));
        // A link that stays inside the database lists as usual.
        QVERIFY(QFile::link(env.Path(QStringLiteral("Plant")), env.Path(QStringLiteral("Alias"))));
        QVERIFY(env.Open());
        TDBLevel* program = DatabaseRoot->Child(0);
        TDBLevel* plant = program->FindChildByName(QStringLiteral("Plant"));
        QCOMPARE(plant->FindChildByName(QStringLiteral("Out"))->ChildCount(), 0);
        QCOMPARE(plant->FindChildByName(QStringLiteral("Root"))->ChildCount(), 0);
        QVERIFY(program->FindChildByName(QStringLiteral("Alias"))->FindChildByName(QStringLiteral("Inner")));
    }

    // All three calls must leave both the name and the directory as they were.
    void setNameWithSameEmptyOrBlankNameChangesNothing()
    {
        TDatabaseEnv env;
        env.WritePlant(QStringLiteral("Plant"));
        QVERIFY(env.Open());
        TDBLevel* plant = DatabaseRoot->Child(0)->FindChildByName(QStringLiteral("Plant"));
        const QString path = plant->Path;
        plant->SetName(QStringLiteral("Plant"));
        plant->SetName(QString());
        // A name of blanks would give the plant a directory of blanks and an empty row.
        plant->SetName(QStringLiteral("   "));
        QCOMPARE(plant->Path, path);
        QCOMPARE(plant->LevelName, QStringLiteral("Plant"));
        QVERIFY(QFileInfo(path).isDir());
    }

    void renameMovesLoadedAndUnloadedDescendants()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        TDBLevel* plantA = DatabaseRoot->Child(0)->FindChildByName(QStringLiteral("Plant A"));
        TDBLevel* t1 = plantA->FindChildByName(QStringLiteral("T1"));
        TDBLevel* ratio = t1->FindChildByName(QStringLiteral("Ratio"));
        // Asking for the count loads Ratio's children, so their stored paths exist before the
        // rename and have to be rewritten by it.
        QCOMPARE(ratio->ChildCount(), 3);
        TDBLevel* t2 = plantA->FindChildByName(QStringLiteral("T2"));
        // T2 has been found but never asked for its children. It stands for the branch that is
        // first read after the rename, from its new path.
        QVERIFY(!t2->ChildrenLoaded);

        // The name keeps its slash, while the directory gets the sanitised form "Plant_Z". The
        // paths of the descendants must follow the directory, not the name.
        plantA->SetName(QStringLiteral("Plant/Z"));
        QCOMPARE(plantA->LevelName, QStringLiteral("Plant/Z"));
        QCOMPARE(plantA->Path, env.Path(QStringLiteral("Plant_Z")));
        QCOMPARE(t1->Path, env.Path(QStringLiteral("Plant_Z/T1")));
        QCOMPARE(ratio->Path, env.Path(QStringLiteral("Plant_Z/T1/Ratio")));
        for (int i = 0; i < ratio->ChildCount(); ++i)
            QVERIFY2(QFileInfo(ratio->Child(i)->Path).isFile(), qPrintable(ratio->Child(i)->Path));
        QCOMPARE(t2->ChildCount(), 0);
        TDBLevel* sub = plantA->FindChildByName(QStringLiteral("Sub 1"));
        // The children of "Sub 1" are first asked for here, so T3 takes its path from a parent
        // that has already been moved.
        QCOMPARE(sub->FindChildByName(QStringLiteral("T3"))->Path, env.Path(QStringLiteral("Plant_Z/Sub 1/T3")));
    }

    void renameNeverLandsOnAnotherDirectory()
    {
        TDatabaseEnv env;
        env.WritePlant(QStringLiteral("One"));
        env.WritePlant(QStringLiteral("Two"));
        QVERIFY(env.Open());
        TDBLevel* one = DatabaseRoot->Child(0)->FindChildByName(QStringLiteral("One"));
        // The target directory exists and belongs to another plant, so the rename is refused and
        // the old name stays.
        one->SetName(QStringLiteral("Two"));
        QCOMPARE(one->LevelName, QStringLiteral("One"));
        QVERIFY(QFileInfo(env.Path(QStringLiteral("One"))).isDir());
        // A directory name that would be the parent itself is never taken.
        one->SetName(QStringLiteral(".."));
        one->SetName(QStringLiteral("."));
        QCOMPARE(one->Path, env.Path(QStringLiteral("One")));
        // A change of letter case is a rename of the same directory.
        one->SetName(QStringLiteral("ONE"));
        QCOMPARE(one->Path, env.Path(QStringLiteral("ONE")));
        QVERIFY(QFileInfo(env.Path(QStringLiteral("ONE"))).isDir());
    }

    void dirNameCheckSeesUnlistedEntries()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        TDBLevel* t1 = DatabaseRoot->Child(0)->FindChildByName(QStringLiteral("Plant A"))->FindChildByName("T1");
        // "Old" is not listed (another layout version) but its directory is there.
        QVERIFY(t1->IsNameFree(nullptr, QStringLiteral("old")));
        // IsNameFree looks at the listed children, IsDirNameFree at the entries on disk, and
        // IsNameAvailable refuses when the directory is taken even though the name is free. Case
        // is ignored, so "old" collides with "Old" on any file system.
        QVERIFY(!t1->IsDirNameFree(nullptr, QStringLiteral("old")));
        QVERIFY(!t1->IsNameAvailable(nullptr, QStringLiteral("OLD")));
        TDBLevel* ratio = t1->FindChildByName(QStringLiteral("Ratio"));
        // A node does not collide with its own directory, but it does with DRM, whatever the case.
        QVERIFY(t1->IsNameAvailable(ratio, QStringLiteral("RATIO")));
        QVERIFY(!t1->IsNameAvailable(ratio, QStringLiteral("drm")));
        // Names compare in their sanitised form: "DRM." names the directory "DRM".
        QVERIFY(!t1->IsDirNameFree(nullptr, QStringLiteral("DRM.")));
    }
};

// Supplies main() and runs the slots of the class. As the class with Q_OBJECT is declared in a
// .cpp file, its generated moc code has to be included after it.
QTEST_MAIN(TestDBLevel)
#include "tst_dblevel.moc"
