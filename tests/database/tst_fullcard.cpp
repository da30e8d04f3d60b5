// The tree's edits on a card with little or no room left: a rename goes only with the changers'
// record and the node's own file, a new test is saved once, and a refusal is told once, naming a
// path that is on the card.
#include "appconfigstruct.h"
#include "changerdatabase.h"
#include "changerpositions.h"
#include "constants.h"
#include "databaselevel.h"
#include "databasetreelock.h"
#include "dbtestkit.h"
#include "nodeframe.h"
#include "objectlevel.h"
#include "seamscope.h"
#include "smallmount.h"
#include "standinpages.h"
#include "testlevel.h"
#include "treelisting.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <sys/statvfs.h>
#include <unistd.h>

#include <memory>

namespace {
const QString Sep = QStringLiteral(" \u00BB ");

// A node by its display path below the program level ("P/T").
TDBLevel* Node(const QString& parts)
{
    return DatabaseRoot ? DatabaseRoot->FindByDisplayPath(Sep + ProductName + Sep + QString(parts).replace("/", Sep))
                        : nullptr;
}

qint64 FreeBytes(const TSmallMount& card)
{
    struct statvfs info {
    };
    return ::statvfs(QFile::encodeName(card.Path()).constData(), &info) == 0 ? qint64(info.f_bavail) * info.f_bsize
                                                                             : -1;
}

// Fills the card but for room for `bytes`, rounded up to whole pages, the card's unit of room.
bool FillLeaving(TSmallMount& card, qint64 bytes)
{
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    const qint64 room = (bytes + page - 1) / page * page;
    const QString spacer = card.FilePath(QStringLiteral(".spacer"));
    if (room > 0 && !PutFile(spacer, QByteArray(int(room), 'x')))
        return false;
    if (!card.Fill() || (room > 0 && !QFile::remove(spacer)))
        return false;
    return FreeBytes(card) == room;
}

// Every key of the record file on the card names a transformer folder that is there.
QStringList KeysWithoutAFolder(const QString& databaseDir)
{
    QStringList missing;
    const QJsonObject records = RecordsIn(QDir(databaseDir).filePath(TChangerPositions::FileName));
    for (auto it = records.begin(); it != records.end(); ++it) {
        if (!QFileInfo::exists(QDir(databaseDir).filePath(it.key() + QLatin1Char('/') + ObjectFileName)))
            missing << it.key();
    }
    return missing;
}

// A name page (the plant's or the stand-in transformer page), answered by the action.
TModalExpectation OnNamePage(const QString& description, const std::function<void(QLineEdit* name)>& action)
{
    return {description, [](QWidget* modal) { return modal->findChild<QLineEdit*>("lineEdit_Name") != nullptr; },
        [action](QWidget* modal) { action(modal->findChild<QLineEdit*>("lineEdit_Name")); }};
}

void Click(QWidget* inWindow, const char* button)
{
    if (auto found = inWindow->window()->findChild<QAbstractButton*>(QLatin1String(button)))
        found->click();
}
} // namespace

class TestFullCard : public QObject
{
    Q_OBJECT
    std::unique_ptr<TSeamScope> Seams;
    QStringList Notices;
    TChangerPositions::TNotifier SavedNotifier;

    // A card holding base/P with the transformer P/T, the tree read from it.
    struct TCard {
        TSmallMount Medium;
        TDatabaseEnv Db;
        QString Base() const { return Medium.FilePath(QStringLiteral("base")); }
    };
    static bool OpenCard(TCard& card)
    {
        card.Db.WriteObject(QStringLiteral("P/T"), QStringLiteral("T"));
        card.Db.WriteTest(QStringLiteral("P/T/Run"), QStringLiteral("Run"), 1);
        if (!CopyTree(card.Db.Base(), card.Base()))
            return false;
        AppConfig.DBPath = card.Medium.Path();
        TChangerPositions::Forget();
        return card.Db.Open();
    }

private slots:
    void init()
    {
        Seams = std::make_unique<TSeamScope>();
        StandInPages.RegisterEditPages(Seams.get());
        Seams->Fill<TTestsMenuFactory>(TDatabaseSeams::TestsMenus, &StandInPages);
        Notices.clear();
        SavedNotifier
            = TChangerPositions::SetNotifier([this](const QString& name, const QString&) { Notices << name; });
    }

    void cleanup()
    {
        TChangerPositions::SetNotifier(SavedNotifier);
        TChangerPositions::Forget();
        Seams.reset();
        PageLog = TPageLog();
    }

    // A plant or transformer renamed where the card cannot take all of it: the folder keeps its
    // name, the record and the node's file stay as they were, the page stays with the name typed,
    // and one message names what could not be written, at its place on the card; nobody hears of a
    // rename. With room again, one OK renames the folder with the record.
    void renameGoesOnlyWithTheRecordAndTheFile_data()
    {
        QTest::addColumn<QString>("renamed");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("newTransformer"); // the transformer's folder after the rename
        QTest::addColumn<int>("room");               // what the card takes: copies of object.json
        QTest::addColumn<QString>("told");           // %1: the card
        const QString notSaved = QStringLiteral("Не удалось сохранить файл:\n%1/");
        const QString record = notSaved + TChangerPositions::FileName;
        const struct {
            const char* What;
            const char* Renamed;
            const char* NewName;
            const char* NewTransformer;
            int Room;
            QString Told;
        } rows[] = {
            {"plant, the record refused", "P", "P 2", "P 2/T", 0, record},
            {"transformer, the record refused", "P/T", "T 2", "P/T 2", 1, record},
            {"transformer, its file refused", "P/T", "T 2", "P/T 2", 0, notSaved + "base/P/T/object.json"},
            {"test, its file refused", "P/T/Run", "Run 2", "P/T", 0,
                QStringLiteral(
                    "Настройки испытания не сохранены: не удалось записать файл\n%1/base/P/T/Run/settings.json")},
        };
        for (const auto& row : rows)
            QTest::newRow(row.What) << row.Renamed << row.NewName << row.NewTransformer << row.Room << row.Told;
    }
    void renameGoesOnlyWithTheRecordAndTheFile()
    {
        using namespace TChangerPositions;
        QFETCH(QString, renamed);
        QFETCH(QString, newName);
        QFETCH(QString, newTransformer);
        QFETCH(int, room);
        QFETCH(QString, told);
        TCard card;
        if (!card.Medium.IsMounted())
            QSKIP(qPrintable(card.Medium.WhyNot()));
        QVERIFY(OpenCard(card));
        TDBLevel* node = Node(renamed);
        auto transformer = dynamic_cast<TObjectLevel*>(Node("P/T"));
        QVERIFY(node && transformer);
        const QString oldName = node->LevelName;
        const QString oldPath = node->Path;
        QVERIFY(Write(transformer->ChangerRecord(), Changer_OnLoad, {7, false}));
        const QStringList before = TreeListing(card.Medium.Path(), true);
        QVERIFY(FillLeaving(card.Medium, room * QFileInfo(card.Base() + "/P/T/object.json").size()));
        const QStringList full = TreeListing(card.Medium.Path(), true);
        QSignalSpy renames(TDatabaseEvents::Instance(), &TDatabaseEvents::Renamed);

        QStringList messages;
        QString typedAgain;
        {
            TModalScript script({OnNamePage("the page",
                                     [&](QLineEdit* name) {
                                         name->setText(newName);
                                         Click(name, "toolButton_Ok");
                                     }),
                ExpectMessage(&messages), OnNamePage("the page again", [&](QLineEdit* name) {
                    typedAgain = name->text();
                    Click(name, "toolButton_Cancel");
                })});
            QVERIFY(!node->Edit());
            script.Finish();
        }
        QCOMPARE(messages, QStringList{told.arg(card.Medium.Path())});
        const QString toldPath = messages.value(0).section(QLatin1Char('\n'), 1);
        QVERIFY2(QFileInfo::exists(toldPath), qPrintable(toldPath));
        QCOMPARE(typedAgain, newName);
        QVERIFY(Notices.isEmpty());
        QCOMPARE(renames.count(), 0);
        QCOMPARE(node->LevelName, oldName);
        QCOMPARE(node->Path, oldPath);
        QCOMPARE(TreeListing(card.Medium.Path(), true), full);
        QCOMPARE(KeysWithoutAFolder(card.Medium.Path()), QStringList());
        QCOMPARE(Read(transformer->ChangerRecord(), Changer_OnLoad), (TPosition{7, false}));

        QVERIFY(card.Medium.Empty());
        QCOMPARE(TreeListing(card.Medium.Path(), true), before);
        {
            TModalScript script({OnNamePage("the page", [&](QLineEdit* name) {
                name->setText(newName);
                Click(name, "toolButton_Ok");
            })});
            QVERIFY(node->Edit());
            script.Finish();
        }
        QCOMPARE(node->LevelName, newName);
        QCOMPARE(transformer->Path, card.Base() + "/" + newTransformer);
        QVERIFY(Notices.isEmpty());
        QCOMPARE(renames.count(), 1);
        QCOMPARE(KeysWithoutAFolder(card.Medium.Path()), QStringList());
        // The program starts again: the count is the transformer's under its new folder.
        Forget();
        QCOMPARE(Read("base/" + newTransformer, Changer_OnLoad), (TPosition{7, false}));
        QVERIFY(card.Db.Open());
        auto reread = dynamic_cast<TObjectLevel*>(Node(newTransformer));
        QVERIFY(reread);
        QCOMPARE(reread->Path, card.Base() + "/" + newTransformer);
        QCOMPARE(Read(reread->ChangerRecord(), Changer_OnLoad), (TPosition{7, false}));
    }

    // A transformer made where the record holds a count left by another (deleted outside the
    // program) goes only once the record on the card no longer gives that count. Where the card
    // cannot take the record, nothing is made, the page stays with the name typed and one message
    // names the record file; with room for the transformer's file only, it is made, and neither
    // this program nor the next start shows the count left there.
    void newTransformerNeverShowsACountLeftByAnother_data()
    {
        QTest::addColumn<int>("room"); // what the card takes: copies of object.json
        QTest::newRow("no room") << 0;
        QTest::newRow("room for its file only") << 1;
    }
    void newTransformerNeverShowsACountLeftByAnother()
    {
        using namespace TChangerPositions;
        QFETCH(int, room);
        TCard card;
        if (!card.Medium.IsMounted())
            QSKIP(qPrintable(card.Medium.WhyNot()));
        QVERIFY(OpenCard(card));
        TDBLevel* plant = Node("P");
        QVERIFY(plant);
        const QString key = QStringLiteral("base/P/T7");
        QVERIFY(Write(key, Changer_OnLoad, {8, false}));
        QVERIFY(Write(key, Changer_OffCircuit, {4, false}));
        QVERIFY(FillLeaving(card.Medium, room * QFileInfo(card.Base() + "/P/T/object.json").size()));

        QStringList messages;
        QString typedAgain;
        TDBLevel* added = nullptr;
        {
            QList<TModalExpectation> expected{OnNamePage("the page", [](QLineEdit* name) {
                name->setText(QStringLiteral("T7"));
                Click(name, "toolButton_Ok");
            })};
            if (room == 0) {
                expected << ExpectMessage(&messages) << OnNamePage("the page again", [&](QLineEdit* name) {
                    typedAgain = name->text();
                    Click(name, "toolButton_Cancel");
                });
            }
            TModalScript script(expected);
            added = plant->Add();
            script.Finish();
        }
        if (room == 0) {
            QVERIFY(!added);
            QCOMPARE(messages, QStringList{"Не удалось сохранить файл:\n" + card.Medium.FilePath(FileName)});
            QCOMPARE(typedAgain, QStringLiteral("T7"));
            QVERIFY(!QFileInfo::exists(card.Base() + "/P/T7"));
            QVERIFY(Notices.isEmpty());
        } else {
            QVERIFY(added);
            QCOMPARE(added->Path, card.Base() + "/P/T7");
            QVERIFY(QFileInfo(added->FilePath(ObjectFileName)).isFile());
            // The card took the doubt and the transformer's file, not the record without the key:
            // told once, the doubt staying on the card.
            QCOMPARE(Notices, QStringList{NotSavedName});
        }
        for (const bool restart : {false, true}) {
            if (restart)
                Forget();
            if (room == 0) {
                QCOMPARE(Read(key, Changer_OnLoad), (TPosition{8, false}));
                continue;
            }
            for (const TChanger changer : {Changer_OnLoad, Changer_OffCircuit}) {
                const TPosition shown = Read(key, changer);
                QVERIFY2(shown.InDoubt || !shown.Recorded(), QByteArray::number(shown.Position));
            }
        }
    }

    // A new test on a card with room for one copy of its settings: the test is saved once, and
    // the tree holds it as the card does.
    void newTestIsSavedOnceAndListed()
    {
        TCard card;
        if (!card.Medium.IsMounted())
            QSKIP(qPrintable(card.Medium.WhyNot()));
        QVERIFY(OpenCard(card));
        auto object = dynamic_cast<TObjectLevel*>(Node("P/T"));
        QVERIFY(object);
        PageLog.ChosenType = 9;
        // The settings the new test will hold, written elsewhere to learn their size.
        QTemporaryDir scratch;
        TTestLevel sample(object, QString(), QString());
        sample.TestMode = PageLog.ChosenType;
        sample.ApplyTypeDefaults(PageLog.ChosenType);
        sample.SetTestType(sample.TestMode);
        sample.DateTime = QDateTime::currentDateTime();
        QVERIFY(sample.SaveToFile(scratch.filePath(SettingsFileName)));
        QVERIFY(FillLeaving(card.Medium, QFileInfo(scratch.filePath(SettingsFileName)).size()));

        TModalScript script({ExpectModal([](QWidget* menu) { Click(menu, "toolButton_Ok"); }, "the tests' menu"),
            OnNamePage("the set-up page", [](QLineEdit* name) { Click(name, "toolButton_Ok"); })});
        TDBLevel* added = object->Add();
        script.Finish();
        QVERIFY(added);
        QVERIFY(object->IndexOf(added) >= 0);
        QVERIFY(QFileInfo(added->FilePath(SettingsFileName)).isFile());
        QVERIFY(card.Db.Open());
        QVERIFY(Node("P/T/" + sample.LevelName));
        QCOMPARE(Node("P/T")->ChildCount(), 2);
    }

    // A node being added has no folder to rename: the message names the one it could not make.
    void renameNodeNamesTheFolderItCouldNotMake_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("told");
        QTest::newRow("a new test") << false << "Не удалось создать каталог:\n%1/P/T/Run 2";
        QTest::newRow("a listed test") << true << "Не удалось переименовать каталог:\n%1/P/T/Run";
    }
    void renameNodeNamesTheFolderItCouldNotMake()
    {
        QFETCH(bool, listed);
        QFETCH(QString, told);
        TDatabaseEnv env;
        env.WriteObject(QStringLiteral("P/T"), QStringLiteral("T"));
        env.WriteTest(QStringLiteral("P/T/Run"), QStringLiteral("Run"), 1);
        QVERIFY(env.Open());
        TDBLevel* object = Node("P/T");
        QVERIFY(object);
        TTestLevel fresh(object, QString(), QString());
        TDBLevel* test = listed ? Node("P/T/Run") : &fresh;
        QVERIFY(test);
        // The directory cannot be touched.
        test->Writable = false;
        const QStringList messages = AnswerMessage(QStringLiteral("OK"), [&] { QVERIFY(!RenameNode(test, "Run 2")); });
        QCOMPARE(messages, QStringList{told.arg(env.Base())});
    }
};

QTEST_MAIN(TestFullCard)
#include "tst_fullcard.moc"
