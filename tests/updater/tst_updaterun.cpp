#include "commandrunner.h"
#include "fakemodbusboard.h"
#include "filesizelimit.h"
#include "loopbackoptions.h"
#include "rowstate.h"
#include "tempprogramdir.h"
#include "updaterstate.h"
#include "updaterun.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <optional>

namespace {
QByteArray ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Keeps the commands the run would have started, so that none reaches the machine.
class TRecordingCommands : public TCommandRunner
{
public:
    TRecordingCommands() { TCommandRunner::SetInstance(this); }
    ~TRecordingCommands() override { TCommandRunner::SetInstance(nullptr); }
    QStringList Commands;
    QByteArray ErrorOutput; // what each command writes to its error output
    TCommandResult Run(const QString& program, const QStringList& arguments, int, int, const QStringList&) override
    {
        Commands << (QStringList{program} + arguments).join(QLatin1Char(' '));
        TCommandResult result;
        result.Started = result.Finished = true;
        result.ErrorOutput = ErrorOutput;
        return result;
    }
};
} // namespace

// The update run on its own, without the window, against a loopback board: what it reports is
// decided by what the board took and what it reads back afterwards.
class TestUpdateRun : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TTempDir> AppDir;
    std::unique_ptr<TTempDir> Files;
    std::unique_ptr<TFakeModbusBoard> Board;
    TCountedWaits Waits;

    // A firmware row for the loopback board with a signed file that brings version 1.30.
    TUpdateRow FirmwareRow(const QByteArray& image, const QString& type, int idCpu = 0)
    {
        TUpdateRow row;
        row.Row = 0;
        row.Board.Name = QStringLiteral("Основная плата");
        row.Board.Type = type;
        row.Board.Ip = QStringLiteral("127.0.0.1");
        row.Board.Port = Board->Port();
        row.Board.MBAddr = 1;
        row.Board.IdCPU = idCpu;
        row.Path = Files->Write(QStringLiteral("fw_3_1_0_v1.30.bin"), image);
        Files->Write(
            QStringLiteral("fw_3_1_0_v1.30.bin.sha256"), QCryptographicHash::hash(image, QCryptographicHash::Sha256));
        row.Version = QStringLiteral("1.30");
        return row;
    }

    // The program module "Программа": "quellon" 1.0 installed, an archive bringing 2.0 with a
    // library beside it, every file signed.
    TUpdateRow ModuleRow()
    {
        AppDir->Write(QStringLiteral("quellon"), "old program");
        AppDir->Write(QStringLiteral("quellon.ver"), "1.0");
        TUpdateRow row;
        row.Row = 1;
        row.Board.Name = QStringLiteral("Программа");
        row.Board.Path = QStringLiteral("soft");
        row.Board.Folder = QStringLiteral("pkg");
        row.Board.File = QStringLiteral("quellon");
        row.ArchiveDir = Files->Path();
        row.Version = QStringLiteral("2.0");
        for (const auto& [name, content] : {std::pair<QString, QByteArray>{"pkg/quellon", "new program"},
                 {"pkg/quellon.ver", "2.0"}, {"pkg/lib/helper.so", "helper"}}) {
            const QString path = Files->Write(name, content);
            Files->Write(name + ".sha256", QCryptographicHash::hash(content, QCryptographicHash::Sha256));
            if (name == "pkg/quellon")
                row.Path = path;
        }
        return row;
    }

    static QList<int> States(const QSignalSpy& spy)
    {
        QList<int> states;
        for (const QList<QVariant>& signal : spy)
            states << signal.at(1).toInt();
        return states;
    }

private slots:
    void init()
    {
        UpdaterBusy = UpdateAbort = ClosePending = false;
        DeviceFound = true;
        Waits.Reset();
        AppDir = std::make_unique<TTempDir>();
        Files = std::make_unique<TTempDir>();
        Board = std::make_unique<TFakeModbusBoard>(1);
        Board->SetDeviceType(QStringLiteral("QUELLON"));
        Board->SetVersions(QStringLiteral("1.25"));
        QVERIFY(Board->Start());
    }

    void cleanup()
    {
        ClearSearchResult();
        Board.reset();
        AppDir.reset();
        Files.reset();
    }

    void readBackDecidesTheRow_data()
    {
        QTest::addColumn<QString>("versionReply"); // the board's "VER ?;" answer after the write
        QTest::addColumn<int>("idCpu");
        QTest::addColumn<bool>("updated");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("answered");
        QTest::newRow("the written version") << "VER 1.30;" << 0 << true << "1.30" << true;
        QTest::newRow("another version") << "VER 1.29;" << 0 << false << "1.29" << true;
        QTest::newRow("its processor's version differs") << "VER 1.30 1.29;" << 1 << false << "1.29" << true;
        QTest::newRow("no place for its processor") << "VER 1.30 1.30;" << 4 << false << "" << true;
        QTest::newRow("no version at all") << "VER;" << 0 << false << "" << false;
    }

    void readBackDecidesTheRow()
    {
        QFETCH(QString, versionReply);
        QFETCH(int, idCpu);
        QFETCH(bool, updated);
        QFETCH(QString, shown);
        QFETCH(bool, answered);
        const QByteArray image = TestImage(3000);
        const TUpdateRow row = FirmwareRow(image, QStringLiteral("QUELLON"), idCpu);
        TUpdateRun run(LoopbackOptions(AppDir->Path(), Waits), AppDir->Path());
        QSignalSpy states(&run, &TUpdateRun::RowStateChanged);
        QSignalSpy versions(&run, &TUpdateRun::VersionRead);
        QSignalSpy written(&run, &TUpdateRun::BlockWritten);
        // The board takes the whole image and answers as soon as it is back.
        bool reachedReadBack = false;
        connect(&run, &TUpdateRun::StatusChanged, this, [&](const QString& text) {
            if (text.endsWith("Ожидание перезагрузки...")) {
                reachedReadBack = true;
                Board->SetReply(QStringLiteral("VER ?;"), versionReply);
            }
        });

        QCOMPARE(run.Run({row}), updated);

        // Every write was answered, whatever the read-back said.
        QVERIFY(reachedReadBack);
        QCOMPARE(Board->Image(), image);
        QVERIFY(Board->CrcMatched());
        QCOMPARE(Board->FinishCommand(), 0xA003 + idCpu);
        QCOMPARE(written.last().at(0).toInt(), 3000);
        QCOMPARE(versions.size(), 1);
        QCOMPARE(versions.at(0).at(1).toString(), shown);
        QCOMPARE(versions.at(0).at(2).toBool(), answered);
        QCOMPARE(
            States(states), QList<int>({RowState_Writing, RowState_Question, updated ? RowState_Ok : RowState_Error}));
    }

    void rebootWaitFollowsTheBoardType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("waitMs");
        QTest::newRow("Brenlet") << "Brenlet" << 7000;
        QTest::newRow("QUELLON") << "QUELLON" << 7000;
        QTest::newRow("contains QUELLON") << "QUELLON2" << 7000;
        QTest::newRow("other") << "OTHER" << 2000;
        QTest::newRow("Brenlet in other case") << "BRENLET" << 2000;
    }

    void rebootWaitFollowsTheBoardType()
    {
        QFETCH(QString, type);
        QFETCH(int, waitMs);
        Board->SetDeviceType(type);
        Board->SetVersionsAfterFinish(QStringLiteral("1.30"));
        TUpdateRun run(LoopbackOptions(AppDir->Path(), Waits), AppDir->Path());
        QVERIFY(run.Run({FirmwareRow(TestImage(500), type)}));
        // The board answers at once before and after the write: the restart is the only wait.
        QCOMPARE(Waits.Waits, QList<int>({waitMs}));
    }

    void boardThatDoesNotComeBackFailsAfterItsAttempts()
    {
        TUpdaterOptions options = LoopbackOptions(AppDir->Path(), Waits);
        options.BoardWaitAttempts = 4;
        Board->SetDeviceType(QStringLiteral("OTHER"));
        TUpdateRun run(options, AppDir->Path());
        QSignalSpy states(&run, &TUpdateRun::RowStateChanged);
        // Answers its type only before the write; afterwards it names another.
        connect(&run, &TUpdateRun::StatusChanged, this, [&](const QString& text) {
            if (text.endsWith("Ожидание перезагрузки..."))
                Board->SetDeviceType(QStringLiteral("BOOTLOADER"));
        });
        QVERIFY(!run.Run({FirmwareRow(TestImage(500), QStringLiteral("OTHER"))}));
        QCOMPARE(Waits.Waits, QList<int>({2000, 1000, 1000, 1000, 1000}));
        QCOMPARE(States(states).last(), int(RowState_Error));
    }

    // A module whose installed file no longer matches its signature (a bad write) is not left
    // half-new: its files come back from the backup taken at the start of the run, the new ones
    // beside them go, and the run reports no success. No command is run on the bad file.
    void installedFileNotMatchingItsSignatureIsPutBack()
    {
        TRecordingCommands commands;
        const TUpdateRow row = ModuleRow();
        TUpdateRun run(LoopbackOptions(AppDir->Path(), Waits), AppDir->Path());
        QSignalSpy states(&run, &TUpdateRun::RowStateChanged);
        QSignalSpy warnings(&run, &TUpdateRun::Warning);
        bool checked = false;
        connect(&run, &TUpdateRun::StatusChanged, this, [&](const QString& text) {
            if (text == QStringLiteral("Программа. Проверка...")) {
                checked = true;
                QFile installed(AppDir->FilePath(QStringLiteral("quellon")));
                QVERIFY(installed.open(QIODevice::WriteOnly | QIODevice::Truncate));
                installed.write("new progr");
            }
        });

        QVERIFY(!run.Run({row}));

        QVERIFY(checked);
        QCOMPARE(States(states), QList<int>({RowState_Writing, RowState_Error}));
        QVERIFY(warnings.isEmpty());
        QCOMPARE(ReadText(AppDir->FilePath(QStringLiteral("quellon"))), QByteArray("old program"));
        QCOMPARE(ReadText(AppDir->FilePath(QStringLiteral("quellon.ver"))), QByteArray("1.0"));
        QVERIFY(!QFileInfo::exists(AppDir->FilePath(QStringLiteral("lib/helper.so"))));
        QVERIFY(!QFileInfo::exists(AppDir->FilePath(QStringLiteral("quellon.sha256"))));
        QVERIFY(commands.Commands.isEmpty());
    }

    // The new files cannot be made executable: the module is not left half-installed, its
    // previous version comes back from the backup.
    void failedChmodPutsTheModuleBack()
    {
        TRecordingCommands commands;
        commands.ErrorOutput = "chmod: changing permissions: Operation not permitted\n";
        QFile::setPermissions(AppDir->Write(QStringLiteral("quellon"), "old program"),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const TUpdateRow row = ModuleRow();
        TUpdateRun run(LoopbackOptions(AppDir->Path(), Waits), AppDir->Path());
        QSignalSpy states(&run, &TUpdateRun::RowStateChanged);
        QSignalSpy unrestored(&run, &TUpdateRun::RestoreFailed);

        QVERIFY(!run.Run({row}));

        QCOMPARE(commands.Commands, QStringList{"sudo chmod 755 " + QDir::cleanPath(AppDir->FilePath("quellon"))});
        QCOMPARE(States(states), QList<int>({RowState_Writing, RowState_Error}));
        QCOMPARE(ReadText(AppDir->FilePath(QStringLiteral("quellon"))), QByteArray("old program"));
        QCOMPARE(ReadText(AppDir->FilePath(QStringLiteral("quellon.ver"))), QByteArray("1.0"));
        QVERIFY(!QFileInfo::exists(AppDir->FilePath(QStringLiteral("lib/helper.so"))));
        // The program comes back as it was, executable.
        QVERIFY(QFileInfo(AppDir->FilePath(QStringLiteral("quellon"))).isExecutable());
        QVERIFY(unrestored.isEmpty());
    }

    // The disk fills up while the previous version is put back: each file it could not write
    // stays whole as it stood, never removed or cut short, and the run names the module whose
    // previous version did not come back.
    void restoreOnAFullDiskKeepsEveryFileWhole()
    {
        TRecordingCommands commands;
        const TUpdateRow row = ModuleRow();
        TUpdateRun run(LoopbackOptions(AppDir->Path(), Waits), AppDir->Path());
        QSignalSpy unrestored(&run, &TUpdateRun::RestoreFailed);
        std::optional<TFileSizeLimit> fullDisk;
        bool limited = false;
        // The installed program turns out damaged, and from then on the disk has room for the 3
        // bytes of "1.0", not for the 11 of "old program".
        connect(&run, &TUpdateRun::StatusChanged, this, [&](const QString& text) {
            if (text != QStringLiteral("Программа. Проверка..."))
                return;
            QFile installed(AppDir->FilePath(QStringLiteral("quellon")));
            QVERIFY(installed.open(QIODevice::WriteOnly | QIODevice::Truncate));
            installed.write("new progr");
            installed.close();
            fullDisk.emplace(4);
            limited = fullDisk->IsSet();
        });

        const bool updated = run.Run({row});
        fullDisk.reset();

        QVERIFY(limited);
        QVERIFY(!updated);
        QCOMPARE(ReadText(AppDir->FilePath(QStringLiteral("quellon"))), QByteArray("new progr"));
        QCOMPARE(ReadText(AppDir->FilePath(QStringLiteral("quellon.ver"))), QByteArray("1.0"));
        QVERIFY(!QFileInfo::exists(AppDir->FilePath(QStringLiteral("lib/helper.so"))));
        // No temporary file is left beside the targets.
        QCOMPARE(QDir(AppDir->Path()).entryList(QDir::Files | QDir::Hidden),
            QStringList({QStringLiteral("quellon"), QStringLiteral("quellon.ver")}));
        QVERIFY(commands.Commands.isEmpty());
        QCOMPARE(unrestored.size(), 1);
        const QString text = unrestored.at(0).at(0).toString();
        QVERIFY2(text.startsWith(QStringLiteral("Не удалось восстановить прежнюю версию модуля Программа")),
            qPrintable(text));
    }
};

QTEST_MAIN(TestUpdateRun)
#include "tst_updaterun.moc"
