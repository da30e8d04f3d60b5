// The changers' positions as the program counted them belong to the transformer: they are kept in
// the database folder and outlive the window, the run and the program that counted them.

#include "appconfigstruct.h"
#include "changerdatabase.h"
#include "changerpositions.h"
#include "filesizelimit.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "manualclock.h"
#include "schedulertestkit.h"
#include "standingnotice.h"
#include "switchingoutcome.h"
#include "tapswitching.h"
#include "templatewin.h"
#include "testsscheduler.h"
#include "testsschedulerwin.h"

#include <QApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace TChangerPositions;
Q_DECLARE_METATYPE(TLTCSwitching::TState)
Q_DECLARE_METATYPE(TChangerPositions::TPosition)

class TestChangerPositions : public QObject
{
    Q_OBJECT

    std::unique_ptr<THardwareInterface> Link;
    TManualClock Clock;
    // What the operator was told, by box name.
    QStringList Told;
    TNotifier SavedNotifier;

    // A scheduler of a turns-ratio sweep from 3 to 1 of the transformer whose record it keeps.
    static std::unique_ptr<TTestsScheduler> Program(TObjectParams* object, const QString& record, int from = 3)
    {
        auto scheduler = std::make_unique<TTestsScheduler>(nullptr, object, 0);
        scheduler->SetChangerRecord(record);
        TMeasurementSettingsStruct s = TurnsRatioSweep(from, 1);
        scheduler->BuildProgram(&s);
        return scheduler;
    }

    // The program's window at its start position, 3, where the operator pressed a position
    // button; the caller owns the frame.
    static TTemplateWin* AskSwitching(TTestsScheduler* program, bool up)
    {
        auto* frame = new TTemplateWin(nullptr);
        auto* page = new TTestsSchedulerWin(frame->ui.widgetBase, 0);
        frame->SetContent(page);
        page->SetScheduler(program);
        program->Running = true;
        program->CurrentStep = 1;
        page->RefreshStep();
        page->findChild<QToolButton*>(up ? QStringLiteral("toolButton_OLTCUp") : QStringLiteral("toolButton_OLTCDown"))
            ->click();
        return frame;
    }

private slots:
    void init()
    {
        Link = std::make_unique<THardwareInterface>(nullptr, std::make_unique<TGpioMemory>(), 0, Clock.Function());
        HardwareInterface = Link.get();
        Told.clear();
        SavedNotifier = SetNotifier([this](const QString& name, const QString& text) {
            QVERIFY(!text.isEmpty());
            Told << name;
        });
    }

    void cleanup()
    {
        SetNotifier(SavedNotifier);
        HardwareInterface = nullptr;
        Link.reset();
    }

    void recordKeepsEachChangerAndItsDoubt()
    {
        TChangerDatabase db;
        const QString t1 = KeyFor(db.Transformer(QStringLiteral("Plant/T1")));
        const QString t2 = KeyFor(db.Transformer(QStringLiteral("Plant/T2")));
        QCOMPARE(t1, QStringLiteral("base/Plant/T1"));
        QVERIFY(!Read(t1, Changer_OnLoad).Known());

        QVERIFY(Write(t1, Changer_OnLoad, {3, true}));
        QVERIFY(Write(t1, Changer_OffCircuit, {2, false}));
        QVERIFY(Write(t2, Changer_OnLoad, {7, false}));
        QCOMPARE(Read(t1, Changer_OnLoad), (TPosition{3, true}));
        QCOMPARE(Read(t1, Changer_OffCircuit), (TPosition{2, false}));
        QCOMPARE(Read(t2, Changer_OnLoad), (TPosition{7, false}));
        QVERIFY(!Read(t2, Changer_OffCircuit).Known());

        QVERIFY(Write(t1, Changer_OnLoad, {4, false}));
        QCOMPARE(Read(t1, Changer_OnLoad), (TPosition{4, false}));
        QCOMPARE(Read(t1, Changer_OffCircuit), (TPosition{2, false}));
    }

    // Only a transformer of the database's own tree has a record.
    void keyIsTheTransformersPlaceInTheDatabase_data()
    {
        QTest::addColumn<QString>("dir"); // relative to the database folder; absolute as it stands
        QTest::addColumn<QString>("key");
        QTest::newRow("transformer in a plant") << "base/Plant A/T1"
                                                << "base/Plant A/T1";
        QTest::newRow("path not clean") << "base/Plant/../Plant/./T1"
                                        << "base/Plant/T1";
        QTest::newRow("the database folder") << "."
                                             << "";
        QTest::newRow("beside the tree") << "other/T1"
                                         << "";
        QTest::newRow("above the folder") << "../T1"
                                          << "";
        QTest::newRow("elsewhere") << "/tmp/T1"
                                   << "";
        QTest::newRow("none") << ""
                              << "";
    }

    void keyIsTheTransformersPlaceInTheDatabase()
    {
        QFETCH(QString, dir);
        QFETCH(QString, key);
        TChangerDatabase db;
        const QString path = dir.isEmpty() || dir.startsWith(QLatin1Char('/')) ? dir : db.Dir.filePath(dir);
        QCOMPARE(KeyFor(path), key);
    }

    // A folder away for a moment (a remote database not mounted, a rename outside the program)
    // keeps its record; a transformer the program makes starts without one.
    void recordOfAFolderAwayIsKept()
    {
        TChangerDatabase db;
        const QString t1 = KeyFor(db.Transformer(QStringLiteral("Plant/T1")));
        const QString t2Dir = db.Transformer(QStringLiteral("Plant/T2"));
        const QString t2 = KeyFor(t2Dir);
        Write(t1, Changer_OnLoad, {3, false});
        Write(t2, Changer_OnLoad, {5, true});
        const QString away = db.Dir.filePath(QStringLiteral("away"));
        QVERIFY(QDir().rename(t2Dir, away));
        QCOMPARE(Read(t2, Changer_OnLoad), (TPosition{5, true}));
        Write(t1, Changer_OnLoad, {4, false});
        QCOMPARE(RecordsIn(db.RecordFile()).keys(), (QStringList{t1, t2}));
        TChangerDatabase::Restart();
        QVERIFY(QDir().rename(away, t2Dir));
        QCOMPARE(Read(t2, Changer_OnLoad), (TPosition{5, true}));

        Created(t2Dir);
        QVERIFY(!Read(t2, Changer_OnLoad).Recorded());
        QCOMPARE(RecordsIn(db.RecordFile()).keys(), QStringList{t1});
    }

    // Transformers brought back from an archive. Where the directory was there, a changer the
    // record has no count of is in doubt, with none, and a count, a doubt or a switching on its way
    // the record has stays. Where the restore made the directory anew, whatever the record held at
    // its key was left by another transformer: both changers are in doubt, with no count. All of it
    // in one save, held where the file cannot take it; open pages are told to show the record again.
    void restoredTransformersWithoutACountAreInDoubt_data()
    {
        QTest::addColumn<int>("stale");      // the count left at the new one's key; 0: none
        QTest::addColumn<bool>("doubt");     // that count in doubt
        QTest::addColumn<bool>("switching"); // its on-load changer on its way too
        QTest::newRow("no record") << 0 << false << false;
        QTest::newRow("stale certain count") << 7 << false << false;
        QTest::newRow("stale doubt") << 4 << true << false;
        QTest::newRow("stale switching on its way") << 5 << false << true;
    }

    void restoredTransformersWithoutACountAreInDoubt()
    {
        QFETCH(int, stale);
        QFETCH(bool, doubt);
        QFETCH(bool, switching);
        TChangerDatabase db;
        const QString t1Dir = db.Transformer(QStringLiteral("Plant/T1"));
        const QString t2Dir = db.Transformer(QStringLiteral("Plant/T2"));
        const QString t1 = KeyFor(t1Dir);
        const QString t2 = KeyFor(t2Dir);
        const QString t3 = QStringLiteral("base/New/T3");
        QVERIFY(Write(t1, Changer_OnLoad, {6, false}));
        QVERIFY(StartSwitching(t1, {}));
        QVERIFY(Write(t2, Changer_OffCircuit, {3, true}));
        if (stale > 0) {
            QVERIFY(Write(t3, Changer_OnLoad, {stale, doubt}));
            QVERIFY(Write(t3, Changer_OffCircuit, {stale, doubt}));
        }
        if (switching)
            QVERIFY(StartSwitching(t3, {}));
        // Made by the restore after the record was left at its key.
        const QString t3Dir = db.Transformer(QStringLiteral("New/T3"));
        const QByteArray old = FileBytes(db.RecordFile());
        QSignalSpy changed(Changes(), &TChangeSignal::Changed);
        {
            const TFileSizeLimit full(0);
            Restored({t1Dir, t2Dir, db.Dir.filePath(QStringLiteral("other/T3"))}, {t3Dir});
            QCOMPARE(Told, QStringList{NotSavedName});
            QCOMPARE(FileBytes(db.RecordFile()), old);
        }
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toString(), QString());
        const TPosition unknown{0, true};
        QCOMPARE(Read(t1, Changer_OnLoad), (TPosition{6, false}));
        QVERIFY(IsSwitching(t1));
        QCOMPARE(Read(t1, Changer_OffCircuit), unknown);
        QCOMPARE(Read(t2, Changer_OnLoad), unknown);
        QCOMPARE(Read(t2, Changer_OffCircuit), (TPosition{3, true}));
        QCOMPARE(Read(t3, Changer_OnLoad), unknown);
        QCOMPARE(Read(t3, Changer_OffCircuit), unknown);
        QVERIFY(!IsSwitching(t3));

        QVERIFY(Flush());
        QVERIFY(!OnLoadIn(db.RecordFile(), t3).contains(QStringLiteral("Switching")));
        TChangerDatabase::Restart();
        QCOMPARE(RecordsIn(db.RecordFile()).keys(), (QStringList{t3, t1, t2}));
        QCOMPARE(Read(t1, Changer_OffCircuit), unknown);
        QCOMPARE(Read(t2, Changer_OnLoad), unknown);
        QCOMPARE(Read(t3, Changer_OnLoad), unknown);
        QCOMPARE(Read(t3, Changer_OffCircuit), unknown);
    }

    // The tree renames or removes a directory: the records of the transformers in it follow.
    void recordsFollowTheirDirectory()
    {
        TChangerDatabase db;
        const QString t1 = KeyFor(db.Transformer(QStringLiteral("Plant/T1")));
        const QString t10 = KeyFor(db.Transformer(QStringLiteral("Plant/T10")));
        const QString other = KeyFor(db.Transformer(QStringLiteral("Plant B/T1")));
        Write(t1, Changer_OnLoad, {1, false});
        Write(t10, Changer_OnLoad, {10, false});
        Write(other, Changer_OnLoad, {2, false});

        const QDir base(db.Dir.filePath(QStringLiteral("base")));
        QVERIFY(QDir(base).rename(QStringLiteral("Plant/T1"), QStringLiteral("Plant/T2")));
        Moved(base.filePath(QStringLiteral("Plant/T1")), base.filePath(QStringLiteral("Plant/T2")));
        QCOMPARE(Read(QStringLiteral("base/Plant/T2"), Changer_OnLoad).Position, 1);
        QCOMPARE(Read(t10, Changer_OnLoad).Position, 10); // not inside the renamed one

        QVERIFY(QDir(base).rename(QStringLiteral("Plant"), QStringLiteral("Plant C")));
        Moved(base.filePath(QStringLiteral("Plant")), base.filePath(QStringLiteral("Plant C")));
        QCOMPARE(Read(QStringLiteral("base/Plant C/T2"), Changer_OnLoad).Position, 1);
        QCOMPARE(Read(QStringLiteral("base/Plant C/T10"), Changer_OnLoad).Position, 10);

        QVERIFY(QDir(base.filePath(QStringLiteral("Plant C"))).removeRecursively());
        Removed(base.filePath(QStringLiteral("Plant C")));
        QCOMPARE(RecordsIn(db.RecordFile()).keys(), QStringList{other});
        QCOMPARE(Read(other, Changer_OnLoad).Position, 2);
    }

    // Before the tree moves a directory, the file has the transformers in it under both names,
    // each changer they record in doubt, and nothing left at the new name by another; what the
    // program holds stays as it was. A program started after a cut finds them in doubt; the move's
    // end leaves the file as the program holds it: followed where the directory went, as before
    // where it did not.
    void moveIsInTheFileBeforeTheDirectoryMoves_data()
    {
        QTest::addColumn<int>("end"); // 0: cut before the end, 1: moved, 2: not moved
        QTest::addColumn<TPosition>("oldOnLoad");
        QTest::addColumn<TPosition>("oldOffCircuit");
        QTest::addColumn<TPosition>("newOnLoad");
        QTest::addColumn<TPosition>("stale"); // the count left at the new name by another
        const TPosition none;
        QTest::newRow("cut") << 0 << TPosition{7, true} << TPosition{2, true} << TPosition{7, true} << none;
        QTest::newRow("moved") << 1 << none << none << TPosition{7, false} << none;
        QTest::newRow("not moved") << 2 << TPosition{7, false} << TPosition{2, false} << none << TPosition{5, false};
    }
    void moveIsInTheFileBeforeTheDirectoryMoves()
    {
        QFETCH(int, end);
        QFETCH(TPosition, oldOnLoad);
        QFETCH(TPosition, oldOffCircuit);
        QFETCH(TPosition, newOnLoad);
        QFETCH(TPosition, stale);
        TChangerDatabase db;
        const QString plant = db.Dir.filePath(QStringLiteral("base/Plant"));
        const QString moved = db.Dir.filePath(QStringLiteral("base/Plant C"));
        const QString t1 = KeyFor(db.Transformer(QStringLiteral("Plant/T1")));
        const QString other = KeyFor(db.Transformer(QStringLiteral("Plant B/T2")));
        const QString t1Moved = QStringLiteral("base/Plant C/T1");
        const QString left = QStringLiteral("base/Plant C/T9");
        QVERIFY(Write(t1, Changer_OnLoad, {7, false}));
        QVERIFY(Write(t1, Changer_OffCircuit, {2, false}));
        QVERIFY(Write(other, Changer_OnLoad, {3, false}));
        QVERIFY(Write(left, Changer_OnLoad, {5, false}));
        const QByteArray before = FileBytes(db.RecordFile());

        QVERIFY(Moving(plant, moved));
        QCOMPARE(RecordsIn(db.RecordFile()).keys(), (QStringList{other, t1Moved, t1}));
        QCOMPARE(Read(t1, Changer_OnLoad), (TPosition{7, false}));
        QVERIFY(!Read(t1Moved, Changer_OnLoad).Recorded());
        if (end == 1) {
            QVERIFY(QDir().rename(plant, moved));
            Moved(plant, moved);
            QCOMPARE(Read(t1Moved, Changer_OnLoad), (TPosition{7, false}));
        } else if (end == 2) {
            NotMoved(plant, moved);
            QCOMPARE(FileBytes(db.RecordFile()), before);
        }
        QVERIFY(Told.isEmpty());
        TChangerDatabase::Restart();
        QCOMPARE(Read(t1, Changer_OnLoad), oldOnLoad);
        QCOMPARE(Read(t1, Changer_OffCircuit), oldOffCircuit);
        QCOMPARE(Read(t1Moved, Changer_OnLoad), newOnLoad);
        QCOMPARE(Read(t1Moved, Changer_OffCircuit), (end == 2 ? TPosition() : TPosition{2, end == 0}));
        QCOMPARE(Read(left, Changer_OnLoad), stale);
        QCOMPARE(Read(other, Changer_OnLoad), (TPosition{3, false}));
    }

    // A move the file cannot take is not to be made: the record stays as it was, in the file and
    // as held, and nothing is told (the tree keeps its directory and tells). One that touches no
    // record needs no write.
    void moveTheFileCannotTakeLeavesTheRecord()
    {
        TChangerDatabase db;
        const QString t1 = KeyFor(db.Transformer(QStringLiteral("Plant/T1")));
        const QString other = db.Transformer(QStringLiteral("Plant B/T1"));
        QVERIFY(Write(t1, Changer_OnLoad, {7, false}));
        const QByteArray old = FileBytes(db.RecordFile());
        const QDir base(db.Dir.filePath(QStringLiteral("base")));
        {
            const TFileSizeLimit full(0);
            QVERIFY(full.IsSet());
            QVERIFY(!Moving(base.filePath(QStringLiteral("Plant")), base.filePath(QStringLiteral("Plant C"))));
            QVERIFY(Moving(other, base.filePath(QStringLiteral("Plant B/T2"))));
        }
        QVERIFY(Told.isEmpty());
        QCOMPARE(FileBytes(db.RecordFile()), old);
        QCOMPARE(Read(t1, Changer_OnLoad), (TPosition{7, false}));
    }

    // A transformer the tree is about to make, where the record holds what another left at its
    // key: the file says, before the folder is made, that both changers are in doubt with no
    // count, and so does the program; a file that cannot take it leaves the record as it was (and
    // the transformer is not made). Once made, it starts with no record. Where the record holds
    // nothing there, nothing is written.
    void makingLeavesNoCountOfAnother_data()
    {
        QTest::addColumn<TPosition>("left"); // the on-load changer's record left at the key
        QTest::addColumn<bool>("switching");
        QTest::newRow("nothing") << TPosition() << false;
        QTest::newRow("a certain count") << TPosition{8, false} << false;
        QTest::newRow("a doubt") << TPosition{8, true} << false;
        QTest::newRow("a switching on its way") << TPosition{8, false} << true;
    }
    void makingLeavesNoCountOfAnother()
    {
        QFETCH(TPosition, left);
        QFETCH(bool, switching);
        TChangerDatabase db;
        const QString other = KeyFor(db.Transformer(QStringLiteral("Plant/T1")));
        QVERIFY(Write(other, Changer_OnLoad, {3, false}));
        const QString dir = db.Dir.filePath(QStringLiteral("base/Plant/T7"));
        const QString key = KeyFor(dir);
        if (left.Recorded()) {
            QVERIFY(Write(key, Changer_OnLoad, left));
            QVERIFY(Write(key, Changer_OffCircuit, {4, false}));
        }
        if (switching)
            QVERIFY(StartSwitching(key, {}));
        const QByteArray before = FileBytes(db.RecordFile());
        {
            const TFileSizeLimit full(0);
            QCOMPARE(Creating(dir), !left.Recorded());
        }
        QCOMPARE(FileBytes(db.RecordFile()), before);
        QCOMPARE(Read(key, Changer_OnLoad), left);
        QVERIFY(Told.isEmpty());

        QVERIFY(Creating(dir));
        const TPosition unknown{0, true};
        const TPosition expected = left.Recorded() ? unknown : TPosition();
        QCOMPARE(Read(key, Changer_OnLoad), expected);
        QVERIFY(!IsSwitching(key));
        TChangerDatabase::Restart();
        QCOMPARE(Read(key, Changer_OnLoad), expected);
        QCOMPARE(Read(key, Changer_OffCircuit), expected);
        QCOMPARE(Read(other, Changer_OnLoad), (TPosition{3, false}));

        db.Transformer(QStringLiteral("Plant/T7"));
        Created(dir);
        TChangerDatabase::Restart();
        QVERIFY(!Read(key, Changer_OnLoad).Recorded());
        QCOMPARE(RecordsIn(db.RecordFile()).keys(), QStringList{other});
    }

    // A record the program dropped and could not drop from the file (a transformer removed on a
    // full card) still stands there: a transformer made or moved onto that name goes only once the
    // file no longer gives it that count.
    void recordDroppedOnlyAsHeldIsNoNewcomersCount_data()
    {
        QTest::addColumn<bool>("making"); // otherwise another transformer moved onto the name
        QTest::newRow("made") << true;
        QTest::newRow("moved onto it") << false;
    }
    void recordDroppedOnlyAsHeldIsNoNewcomersCount()
    {
        QFETCH(bool, making);
        TChangerDatabase db;
        const QString dir = db.Transformer(QStringLiteral("Plant/T2"));
        const QString key = KeyFor(dir);
        const QString newcomer = db.Transformer(QStringLiteral("Plant/T3"));
        QVERIFY(Write(key, Changer_OnLoad, {8, false}));
        QVERIFY(QDir(dir).removeRecursively());
        const auto arrive = [&] { return making ? Creating(dir) : Moving(newcomer, dir); };
        {
            const TFileSizeLimit full(0);
            Removed(dir);
            QVERIFY(!Read(key, Changer_OnLoad).Recorded());
            QVERIFY(!arrive());
        }
        QCOMPARE(Told, QStringList{NotSavedName});
        QCOMPARE(OnLoadIn(db.RecordFile(), key).value(QStringLiteral("Position")).toInt(), 8);
        QVERIFY(arrive());
        TChangerDatabase::Restart();
        QCOMPARE(Read(key, Changer_OnLoad), (making ? TPosition{0, true} : TPosition()));
    }

    // Whatever a file that cannot be read held, nobody can say where any changer stands: every
    // transformer's changers are in doubt until the operator's entry, also after a restart, and
    // the file is kept aside, never written over.
    void unreadableFileLeavesEveryChangerInDoubt_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: a directory of that name
        const QByteArray whole = R"({"Transformers": {"base/Plant/T1": {"OLTC": {"Position": 3, "InDoubt": true}}}})";
        QTest::newRow("not JSON") << QByteArray("{");
        QTest::newRow("cut in half") << whole.left(whole.size() / 2);
        QTest::newRow("not an object") << QByteArray("[1, 2]");
        QTest::newRow("records not an object") << QByteArray(R"({"Transformers": [1]})");
        QTest::newRow("beyond the size bound") << QByteArray(5 * 1024 * 1024, ' ') + whole;
        QTest::newRow("a directory") << QByteArray();
    }

    void unreadableFileLeavesEveryChangerInDoubt()
    {
        QFETCH(QByteArray, content);
        TChangerDatabase db;
        const QString t1 = KeyFor(db.Transformer(QStringLiteral("Plant/T1")));
        const QString t2 = KeyFor(db.Transformer(QStringLiteral("Plant B/T2")));
        if (content.isEmpty())
            QVERIFY(QDir().mkpath(db.RecordFile()));
        else
            QVERIFY(PutFile(db.RecordFile(), content));

        const TPosition unknown{0, true};
        for (const QString& key : {t1, t2}) {
            QCOMPARE(Read(key, Changer_OnLoad), unknown);
            QCOMPARE(Read(key, Changer_OffCircuit), unknown);
        }
        QCOMPARE(Told, QStringList{UnreadableName});
        const QString aside = db.RecordFile() + QStringLiteral(".unreadable");
        if (content.isEmpty())
            QVERIFY(QFileInfo(aside).isDir());
        else
            QCOMPARE(FileBytes(aside), content);

        // A program in doubt of a changer of this transformer shows the set-up position, in doubt.
        TObjectParams object = MakeTransformer();
        auto program = Program(&object, t1);
        QCOMPARE(program->OLTCPosition(), 3);
        QVERIFY(program->IsOLTCPositionInDoubt());
        QCOMPARE(program->NLTCPosition(), 1);
        QVERIFY(program->IsNLTCPositionInDoubt());

        QVERIFY(Write(t1, Changer_OnLoad, {2, false}));
        TChangerDatabase::Restart();
        QCOMPARE(Read(t1, Changer_OnLoad), (TPosition{2, false}));
        QCOMPARE(Read(t1, Changer_OffCircuit), unknown);
        QCOMPARE(Read(t2, Changer_OnLoad), unknown);
        QCOMPARE(Told, QStringList{UnreadableName});
        if (!content.isEmpty())
            QCOMPARE(FileBytes(aside), content);
    }

    // One record that cannot be read says only that nobody knows where that changer stands.
    void unreadableRecordIsInDoubt_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("position of another kind")
            << QByteArray(R"({"Transformers": {"base/Plant/T1": {"OLTC": {"Position": "3"}}}})");
        QTest::newRow("no position") << QByteArray(
            R"({"Transformers": {"base/Plant/T1": {"OLTC": {"InDoubt": false}}}})");
        QTest::newRow("position 0") << QByteArray(R"({"Transformers": {"base/Plant/T1": {"OLTC": {"Position": 0}}}})");
        QTest::newRow("not a record") << QByteArray(R"({"Transformers": {"base/Plant/T1": {"OLTC": 3}}})");
    }

    void unreadableRecordIsInDoubt()
    {
        QFETCH(QByteArray, content);
        TChangerDatabase db;
        const QString t1 = KeyFor(db.Transformer());
        QVERIFY(PutFile(db.RecordFile(), content));
        QCOMPARE(Read(t1, Changer_OnLoad), (TPosition{0, true}));
        QVERIFY(!Read(t1, Changer_OffCircuit).Recorded());
        QVERIFY(Told.isEmpty());
        QVERIFY(Write(t1, Changer_OnLoad, {2, false}));
        QCOMPARE(Read(t1, Changer_OnLoad), (TPosition{2, false}));
    }

    // A file that cannot be written takes nothing from what the program counted: the count and its
    // doubt hold while it runs, a run start takes no older one, the operator is told once, the old
    // file stays whole, and the next change writes everything.
    void failedWriteKeepsTheProgramsCount_data()
    {
        QTest::addColumn<int>("room"); // bytes the file may grow beyond the old one's size; -1: none
        QTest::newRow("nothing written") << -1;
        QTest::newRow("cut part-way") << 40;
    }

    void failedWriteKeepsTheProgramsCount()
    {
        QFETCH(int, room);
        TChangerDatabase db;
        TObjectParams object = MakeTransformer();
        const QString t1 = KeyFor(db.Transformer(QStringLiteral("Plant/T1")));
        const QString t2 = KeyFor(db.Transformer(QStringLiteral("Plant/T2")));
        QVERIFY(Write(t1, Changer_OnLoad, {3, false}));
        const QByteArray old = FileBytes(db.RecordFile());
        auto program = Program(&object, t1);
        {
            const TFileSizeLimit limit(room < 0 ? 0 : rlim_t(old.size() + room));
            QVERIFY(!Write(t2, Changer_OffCircuit, {4, false}));
            program->Running = true;
            program->SetOLTCPosition(2);
            program->DoubtOLTCPosition();
            program->Running = false;
            QCOMPARE(Read(t1, Changer_OnLoad), (TPosition{2, true}));
            QVERIFY(program->StartMeasurement());
            QCOMPARE(program->OLTCPosition(), 2);
            QVERIFY(program->IsOLTCPositionInDoubt());
            program->StopMeasurement();
            QCOMPARE(Told, QStringList{NotSavedName});
            QCOMPARE(FileBytes(db.RecordFile()), old);
        }
        // The operator's entry on a set-up page.
        QVERIFY(Write(t1, Changer_OnLoad, {2, false}));
        TChangerDatabase::Restart();
        QCOMPARE(Read(t1, Changer_OnLoad), (TPosition{2, false}));
        QCOMPARE(Read(t2, Changer_OffCircuit), (TPosition{4, false}));
        QCOMPARE(Told, QStringList{NotSavedName});
    }

    // A new window's program starts from the record; without one, from the test's set-up positions
    // (3 and 1 here); a count the program's range cannot hold (19 and 5 positions) is in doubt.
    void programStartsFromTheRecord_data()
    {
        QTest::addColumn<int>("onLoad"); // the record; 0 none
        QTest::addColumn<bool>("onLoadInDoubt");
        QTest::addColumn<int>("offCircuit");
        QTest::addColumn<bool>("offCircuitInDoubt");
        QTest::addColumn<int>("shownOnLoad");
        QTest::addColumn<bool>("shownInDoubt");
        QTest::addColumn<int>("shownOffCircuit");
        QTest::addColumn<bool>("shownOffCircuitInDoubt");
        QTest::newRow("no record") << 0 << false << 0 << false << 3 << false << 1 << false;
        QTest::newRow("counted") << 7 << false << 2 << false << 7 << false << 2 << false;
        QTest::newRow("in doubt") << 7 << true << 0 << false << 7 << true << 1 << false;
        QTest::newRow("beyond the range") << 25 << false << 0 << false << 19 << true << 1 << false;
        QTest::newRow("off-circuit in doubt") << 0 << false << 4 << true << 3 << false << 4 << true;
        QTest::newRow("off-circuit beyond its range") << 0 << false << 9 << false << 3 << false << 1 << true;
    }

    void programStartsFromTheRecord()
    {
        QFETCH(int, onLoad);
        QFETCH(bool, onLoadInDoubt);
        QFETCH(int, offCircuit);
        QFETCH(bool, offCircuitInDoubt);
        QFETCH(int, shownOnLoad);
        QFETCH(bool, shownInDoubt);
        QFETCH(int, shownOffCircuit);
        QFETCH(bool, shownOffCircuitInDoubt);
        TChangerDatabase db;
        TObjectParams object = MakeTransformer();
        const QString record = KeyFor(db.Transformer());
        if (onLoad > 0)
            Write(record, Changer_OnLoad, {onLoad, onLoadInDoubt});
        if (offCircuit > 0)
            Write(record, Changer_OffCircuit, {offCircuit, offCircuitInDoubt});
        auto program = Program(&object, record);
        QCOMPARE(program->OLTCPosition(), shownOnLoad);
        QCOMPARE(program->IsOLTCPositionInDoubt(), shownInDoubt);
        QCOMPARE(program->NLTCPosition(), shownOffCircuit);
        QCOMPARE(program->IsNLTCPositionInDoubt(), shownOffCircuitInDoubt);
        // Without a record of its own a program keeps its count to itself.
        auto alone = Program(&object, QString());
        QCOMPARE(alone->OLTCPosition(), 3);
        QVERIFY(!alone->IsOLTCPositionInDoubt());
    }

    // What one window's program counted, the next window's program starts from; a run started again
    // in the same window takes what the record learnt meanwhile.
    void countAndDoubtOutliveTheProgram()
    {
        TChangerDatabase db;
        TObjectParams object = MakeTransformer();
        const QString record = KeyFor(db.Transformer());
        {
            auto first = Program(&object, record);
            first->Running = true;
            first->SetOLTCPosition(5);
            first->DoubtOLTCPosition();
            first->Running = false;
        }
        auto second = Program(&object, record);
        QCOMPARE(second->OLTCPosition(), 5);
        QVERIFY(second->IsOLTCPositionInDoubt());
        second->Running = true;
        second->ConfirmOLTCPosition(6);
        second->Running = false;
        QCOMPARE(Read(record, Changer_OnLoad), (TPosition{6, false}));

        Write(record, Changer_OnLoad, {8, true});
        QVERIFY(second->StartMeasurement());
        QCOMPARE(second->OLTCPosition(), 8);
        QVERIFY(second->IsOLTCPositionInDoubt());
        second->StopMeasurement();
    }

    // The unit's word on a switching reaches the record even where the window that asked for it
    // has closed meanwhile.
    void switchingOutcomeIsKeptWithoutItsWindow_data()
    {
        QTest::addColumn<bool>("up");
        QTest::addColumn<TLTCSwitching::TState>("outcome");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("inDoubt");
        QTest::newRow("taken up") << true << TLTCSwitching::State_Taken << 4 << false;
        QTest::newRow("taken down") << false << TLTCSwitching::State_Taken << 2 << false;
        QTest::newRow("in doubt") << true << TLTCSwitching::State_InDoubt << 3 << true;
        QTest::newRow("cut by a stop") << true << TLTCSwitching::State_InDoubtAtStop << 3 << true;
        // The changer did not move: the record stays as it was (0).
        QTest::newRow("dropped by a stop") << true << TLTCSwitching::State_Dropped << 0 << false;
        QTest::newRow("refused") << true << TLTCSwitching::State_Refused << 0 << false;
    }

    void switchingOutcomeIsKeptWithoutItsWindow()
    {
        QFETCH(bool, up);
        QFETCH(TLTCSwitching::TState, outcome);
        QFETCH(int, position);
        QFETCH(bool, inDoubt);
        TChangerDatabase db;
        TObjectParams object = MakeTransformer();
        const QString record = KeyFor(db.Transformer());
        {
            auto program = Program(&object, record);
            delete AskSwitching(program.get(), up);
            QVERIFY(Link->LTCSwitching());
        }
        const TPosition before = Read(record, Changer_OnLoad);
        QVERIFY(!before.InDoubt);
        if (outcome == TLTCSwitching::State_Taken)
            QVERIFY(TakeSwitching(*Link));
        else
            QVERIFY(AnnounceSwitchingEnd(*Link, outcome));
        const TPosition expected = position == 0 ? before : TPosition{position, inDoubt};
        QCOMPARE(Read(record, Changer_OnLoad), expected);
    }

    // From the moment a switching may reach the unit until its outcome, the file has the changer
    // on its way: a program started meanwhile finds it in doubt, where this one goes on showing
    // the count it switches from; the outcome writes the count and the mark goes.
    void switchingOnItsWayIsInTheRecord_data()
    {
        QTest::addColumn<TLTCSwitching::TState>("outcome");
        QTest::addColumn<TPosition>("after");
        QTest::newRow("taken") << TLTCSwitching::State_Taken << TPosition{4, false};
        QTest::newRow("in doubt") << TLTCSwitching::State_InDoubt << TPosition{3, true};
        QTest::newRow("dropped by a stop") << TLTCSwitching::State_Dropped << TPosition{3, false};
    }

    void switchingOnItsWayIsInTheRecord()
    {
        QFETCH(TLTCSwitching::TState, outcome);
        QFETCH(TPosition, after);
        TChangerDatabase db;
        TObjectParams object = MakeTransformer();
        const QString record = KeyFor(db.Transformer());
        auto program = Program(&object, record);
        const std::unique_ptr<TTemplateWin> frame(AskSwitching(program.get(), true));
        QVERIFY(Link->LTCSwitching());

        const auto onLoadOnDisk = [&] { return OnLoadIn(db.RecordFile(), record); };
        QCOMPARE(onLoadOnDisk().value(QStringLiteral("Position")).toInt(), 3);
        QVERIFY(onLoadOnDisk().value(QStringLiteral("Switching")).toBool());
        QCOMPARE(program->OLTCPosition(), 3);
        QVERIFY(!program->IsOLTCPositionInDoubt());

        if (outcome == TLTCSwitching::State_Taken)
            QVERIFY(TakeSwitching(*Link));
        else
            QVERIFY(AnnounceSwitchingEnd(*Link, outcome));
        QCOMPARE(Read(record, Changer_OnLoad), after);
        QVERIFY(!onLoadOnDisk().contains(QStringLiteral("Switching")));
    }

    // The changer moves under a record that says where it stands whether or not its folder is
    // there: an outcome that builds on a count in doubt stays in doubt.
    void outcomeWhileTheFolderIsAwayKeepsTheDoubt()
    {
        TChangerDatabase db;
        TObjectParams object = MakeTransformer();
        const QString dir = db.Transformer();
        const QString record = KeyFor(dir);
        QVERIFY(Write(record, Changer_OnLoad, {3, true}));
        auto program = Program(&object, record);
        delete AskSwitching(program.get(), true);
        QVERIFY(Link->LTCSwitching());
        const QString away = db.Dir.filePath(QStringLiteral("away"));
        QVERIFY(QDir().rename(dir, away));
        QCOMPARE(program->OLTCPosition(), 3);
        QVERIFY(program->IsOLTCPositionInDoubt());
        QVERIFY(TakeSwitching(*Link));
        QCOMPARE(Read(record, Changer_OnLoad), (TPosition{4, true}));
        QVERIFY(program->IsOLTCPositionInDoubt());
        QVERIFY(QDir().rename(away, dir));
        QCOMPARE(program->OLTCPosition(), 4);
        QVERIFY(program->IsOLTCPositionInDoubt());
        TChangerDatabase::Restart();
        QCOMPARE(Read(record, Changer_OnLoad), (TPosition{4, true}));
    }

    // The operator's entry while a switching is on its way (its window closed): nobody can tell
    // whether it came before or after the changer moved, so the outcome leaves the changer in
    // doubt, and a program that dies before the outcome finds the switching's mark.
    void entryDuringASwitchingLeavesItInDoubt_data()
    {
        QTest::addColumn<TLTCSwitching::TState>("outcome"); // State_Held: the program dies first
        QTest::addColumn<TPosition>("after");
        QTest::newRow("taken") << TLTCSwitching::State_Taken << TPosition{4, true};
        QTest::newRow("in doubt") << TLTCSwitching::State_InDoubt << TPosition{5, true};
        // The changer did not move: the operator's word stands.
        QTest::newRow("dropped by a stop") << TLTCSwitching::State_Dropped << TPosition{5, false};
        QTest::newRow("program killed before the answer") << TLTCSwitching::State_Held << TPosition{5, true};
    }

    void entryDuringASwitchingLeavesItInDoubt()
    {
        QFETCH(TLTCSwitching::TState, outcome);
        QFETCH(TPosition, after);
        TChangerDatabase db;
        TObjectParams object = MakeTransformer();
        const QString record = KeyFor(db.Transformer());
        QVERIFY(Write(record, Changer_OnLoad, {3, false}));
        {
            auto program = Program(&object, record);
            delete AskSwitching(program.get(), true);
        }
        QVERIFY(Link->LTCSwitching());
        QVERIFY(Enter(record, Changer_OnLoad, 5));
        QCOMPARE(Read(record, Changer_OnLoad), (TPosition{5, false}));
        QVERIFY(IsSwitching(record));
        if (outcome == TLTCSwitching::State_Held)
            TChangerDatabase::Restart();
        else if (outcome == TLTCSwitching::State_Taken)
            QVERIFY(TakeSwitching(*Link));
        else
            QVERIFY(AnnounceSwitchingEnd(*Link, outcome));
        QCOMPARE(Read(record, Changer_OnLoad), after);
        QVERIFY(!IsSwitching(record));
        TChangerDatabase::Restart();
        QCOMPARE(Read(record, Changer_OnLoad), after);
    }

    // A switching the link refuses never went: its mark goes. One that meets another switching
    // of the changer on its way leaves that one's mark alone.
    void refusedSwitchingLeavesNoMarkOfItsOwn_data()
    {
        QTest::addColumn<bool>("anotherOnItsWay");
        QTest::newRow("behind a pending stop") << false;
        QTest::newRow("another switching on its way") << true;
    }

    void refusedSwitchingLeavesNoMarkOfItsOwn()
    {
        QFETCH(bool, anotherOnItsWay);
        TChangerDatabase db;
        TObjectParams object = MakeTransformer();
        const QString record = KeyFor(db.Transformer());
        QVERIFY(Write(record, Changer_OnLoad, {3, false}));
        auto first = Program(&object, record);
        if (anotherOnItsWay) {
            delete AskSwitching(first.get(), true);
            QVERIFY(Link->LTCSwitching());
        } else {
            Link->HardwareState = THardwareInterface::HardwareState_Started;
            Link->RequestStop();
        }
        // Asked of the link itself: a page behind a pending stop offers no position button.
        auto second = Program(&object, record);
        second->Running = true;
        second->CurrentStep = 1;
        TTapSwitching switching;
        QCOMPARE(switching.Send(second.get(), TOLTCParamStruct::LTCDirection_Down, 3, 1, 19), TTapSwitching::Sent_None);
        second->Running = false;
        QCOMPARE(Link->Queue.count(THardwareInterface::Request_LTCSwitchDown), size_t(0));
        QCOMPARE(IsSwitching(record), anotherOnItsWay);
        TChangerDatabase::Restart();
        QCOMPARE(Read(record, Changer_OnLoad), (TPosition{3, anotherOnItsWay}));
    }

    // What the program could not save is its own while it runs, whatever database folder the
    // operator opens meanwhile, and is saved once more when the program ends.
    void heldCountsOutliveAnotherFolderAndAreSavedAtTheEnd()
    {
        TChangerDatabase db;
        const QString t1 = KeyFor(db.Transformer());
        QVERIFY(Write(t1, Changer_OnLoad, {3, false}));
        {
            const TFileSizeLimit full(0);
            QVERIFY(!Write(t1, Changer_OnLoad, {7, true}));
            QTemporaryDir other;
            AppConfig.DBPath = other.path();
            QVERIFY(!Read(t1, Changer_OnLoad).Recorded());
            AppConfig.DBPath = db.Dir.path();
            QCOMPARE(Read(t1, Changer_OnLoad), (TPosition{7, true}));
            QVERIFY(!Flush());
        }
        QCOMPARE(Told, QStringList{NotSavedName});
        // Away in another folder when the program ends.
        QTemporaryDir other;
        AppConfig.DBPath = other.path();
        QVERIFY(!Read(t1, Changer_OnLoad).Recorded());
        QVERIFY(Flush());
        AppConfig.DBPath = db.Dir.path();
        TChangerDatabase::Restart();
        QCOMPARE(Read(t1, Changer_OnLoad), (TPosition{7, true}));
    }

    // A notice that finds no window is not lost: the first window that becomes active shows it.
    void noticeWithoutAWindowWaitsForOne()
    {
        SetNotifier({});
        TChangerDatabase db;
        const QString t1 = KeyFor(db.Transformer());
        QVERIFY(PutFile(db.RecordFile(), "{"));
        QVERIFY(!QApplication::activeWindow());
        QCOMPARE(Read(t1, Changer_OnLoad), (TPosition{0, true}));
        QWidget window;
        window.show();
        window.activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(StandingNotice(UnreadableName), 30000);
        QVERIFY(StandingNotice(UnreadableName)->text().contains(QStringLiteral("не удалось прочитать")));
    }

    // A program killed between the writing of a switching and its answer.
    void switchingLeftOnItsWayIsInDoubtAtTheNextStart()
    {
        TChangerDatabase db;
        const QString record = KeyFor(db.Transformer());
        QVERIFY(PutFile(db.RecordFile(),
            R"({"Transformers": {"base/Plant/T1": {"OLTC": {"Position": 3, "InDoubt": false, "Switching": true}}}})"));
        QCOMPARE(Read(record, Changer_OnLoad), (TPosition{3, true}));
        TObjectParams object = MakeTransformer();
        auto program = Program(&object, record, 1);
        QCOMPARE(program->OLTCPosition(), 3);
        QVERIFY(program->IsOLTCPositionInDoubt());
        QVERIFY(Told.isEmpty());
    }
};

QTEST_MAIN(TestChangerPositions)
#include "tst_changerpositions.moc"
