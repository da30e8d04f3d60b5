/*
 * Exercises how an update is recognised, checked, copied and unpacked: which file names belong to
 * a board row, whether a signature fits its file, what a directory copy leaves out and which
 * archives are refused. Tests with a slot ending in _data run once for each row of the table that
 * slot fills, and QFETCH picks up the columns by name, so column names and types must agree in
 * both slots. Files are created in temporary directories made by the test itself.
 */
#include "tempprogramdir.h"
#include "updatearchive.h"
#include "updatefiles.h"
#include "updaterconfig.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QtEndian>
#include <QtGui/private/qzipwriter_p.h>
#include <QtTest>

class TestUpdateFiles : public QObject
{
    Q_OBJECT

private:
    // Gives the raw 32-byte digest, not its hex text. The signature rows below are cut from or
    // built on this form.
    static QByteArray Sha(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha256); }

    // A file that cannot be opened yields a marker text instead of an empty array, so a missing
    // file cannot pass for an empty one and the failed comparison shows the reason.
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

private slots:
    // The pattern is built from the device, the board address and the CPU: device 3, address 1 and
    // CPU 0 give "fw_3_1_0_v*.bin". CPU 2 changes the last number and also the extension, to rpd.
    void firmwarePatternOfRow_data()
    {
        QTest::addColumn<int>("idCpu");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("isModule");
        QTest::newRow("main cpu") << 0 << ""
                                  << "fw_3_1_0_v*.bin" << false;
        QTest::newRow("second cpu") << 2 << ""
                                    << "fw_3_1_2_v*.rpd" << false;
        // Differs from the first row only in Path. A filled Path turns the board into a module,
        // whose pattern is the plain File name; with an empty Path the same File is ignored.
        QTest::newRow("module") << 0 << "soft"
                                << "quellon" << true;
    }

    void firmwarePatternOfRow()
    {
        QFETCH(int, idCpu);
        QFETCH(QString, path);
        QFETCH(QString, pattern);
        QFETCH(bool, isModule);
        Updater::TBoardRecord board;
        board.MBAddr = 1;
        board.IdCPU = idCpu;
        board.Path = path;
        board.File = QStringLiteral("quellon");
        // Starts as the opposite of the expected value, so a call that forgets to write through
        // the pointer fails the comparison below.
        bool module = !isModule;
        QCOMPARE(TUpdateFiles::FirmwareFilePattern(3, board, &module), pattern);
        QCOMPARE(module, isModule);
    }

    void versionOfFirmwareName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version");
        QTest::newRow("bin") << "fw_3_1_0_v1.25.bin"
                             << "1.25";
        QTest::newRow("rpd") << "fw_3_1_2_v2.07.rpd"
                             << "2.07";
        // One of the three numbers before the version is absent, so the name is not accepted
        // although "v1.25.bin" could be read. The text "BAD" stands in for a version when the name
        // does not fit.
        QTest::newRow("four parts") << "fw_3_1_v1.25.bin"
                                    << "BAD";
        QTest::newRow("other extension") << "fw_3_1_0_v1.25.txt"
                                         << "BAD";
    }

    void versionOfFirmwareName()
    {
        QFETCH(QString, name);
        QFETCH(QString, version);
        QCOMPARE(TUpdateFiles::FirmwareVersionOfName(name), version);
    }

    // A match must cover the name from its first to its last character. The rows that must fail
    // contain the pattern or come close to it, so a search for a mere part of the name would
    // accept several of them.
    void rowFileMatchesAsWholeName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("isModule");
        QTest::addColumn<bool>("matches");
        const QString fw = QStringLiteral("fw_3_1_0_v*.bin");
        QTest::newRow("firmware") << "fw_3_1_0_v1.30.bin" << fw << false << true;
        QTest::newRow("prefixed firmware") << "xfw_3_1_0_v1.30.bin" << fw << false << false;
        // Device 13 ends in the same digit as device 3; the number has to be compared whole, or
        // one device would receive the firmware of another.
        QTest::newRow("other device") << "fw_13_1_0_v1.30.bin" << fw << false << false;
        QTest::newRow("trailing suffix") << "fw_3_1_0_v1.30.bin.old" << fw << false << false;
        QTest::newRow("other cpu file") << "fw_3_1_0_v1.30.rpd" << fw << false << false;
        QTest::newRow("module") << "quellon"
                                << "quellon" << true << true;
        QTest::newRow("module version file") << "quellon.ver"
                                             << "quellon" << true << false;
        QTest::newRow("module translation") << "quellon.qm"
                                            << "quellon" << true << false;
        QTest::newRow("longer module name") << "myquellon"
                                            << "quellon" << true << false;
        // For a module the pattern is literal text. Treated as a wildcard, "*" would match any
        // name, so isModule decides how the same string is read.
        QTest::newRow("module name is no wildcard") << "anything"
                                                    << "*" << true << false;
    }

    void rowFileMatchesAsWholeName()
    {
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        QFETCH(bool, isModule);
        QFETCH(bool, matches);
        QCOMPARE(TUpdateFiles::MatchesRowFile(name, pattern, isModule), matches);
    }

    // A plain name is a single path component: no separator, not empty and neither "." nor "..".
    // Such a name cannot lead out of the folder it is joined to.
    void plainFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("name") << "quellon" << true;
        QTest::newRow("with extension") << "liborvixdiaglib.so" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("climbing") << "../quellon" << false;
        QTest::newRow("subfolder") << "bin/quellon" << false;
        QTest::newRow("absolute") << "/usr/bin/quellon" << false;
        // On Unix a backslash is an ordinary character in a file name, yet it must be refused here
        // as a separator is.
        QTest::newRow("backslash") << "..\\quellon" << false;
    }

    void plainFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(TUpdateFiles::IsPlainFileName(name), plain);
    }

    // Only the exact 32 digest bytes count. The hex form has 64 characters, the line feed makes 33
    // bytes and the cut one has 31, and none of them may be trimmed or converted into a match.
    void signatureMustBeTheRawDigest_data()
    {
        const QByteArray content("firmware image");
        QTest::addColumn<bool>("writeFile");
        QTest::addColumn<bool>("writeSignature");
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<bool>("valid");
        QTest::newRow("raw digest") << true << true << Sha(content) << true;
        QTest::newRow("hex text") << true << true << Sha(content).toHex() << false;
        QTest::newRow("digest and line feed") << true << true << Sha(content) + "\n" << false;
        QTest::newRow("short") << true << true << Sha(content).left(31) << false;
        QTest::newRow("other content") << true << true << Sha("other") << false;
        QTest::newRow("no signature") << true << false << QByteArray() << false;
        // FileSha256 gives an empty result for a file it cannot read, which would equal an empty
        // signature. A bare comparison of the two would therefore accept a file that is not there.
        QTest::newRow("unreadable file, empty signature") << false << true << QByteArray() << false;
    }

    void signatureMustBeTheRawDigest()
    {
        QFETCH(bool, writeFile);
        QFETCH(bool, writeSignature);
        QFETCH(QByteArray, signature);
        QFETCH(bool, valid);
        TTempDir dir;
        const QString path = dir.FilePath(QStringLiteral("fw_3_1_0_v1.bin"));
        if (writeFile)
            dir.Write(QStringLiteral("fw_3_1_0_v1.bin"), "firmware image");
        if (writeSignature)
            dir.Write(QStringLiteral("fw_3_1_0_v1.bin.sha256"), signature);
        QCOMPARE(TUpdateFiles::HasValidSignature(path), valid);
        // This overload takes the content from memory and the path of the signature file itself,
        // while the one above takes the path of the signed file and finds the signature beside it.
        // Both must agree for every row.
        QCOMPARE(
            TUpdateFiles::HasValidSignature(QByteArray(writeFile ? "firmware image" : ""), path + ".sha256"), valid);
    }

    void digestOfFileReadInPieces()
    {
        TTempDir dir;
        QByteArray content;
        // 20000 is no multiple of the usual block sizes: in blocks of 4096 bytes, for example,
        // four full ones are followed by 3616 bytes. A digest that dropped the short last piece or
        // hashed stale buffer bytes would differ.
        for (int i = 0; i < 20000; ++i)
            content.append(char(i * 7));
        const QString path = dir.Write(QStringLiteral("big.bin"), content);
        QCOMPARE(TUpdateFiles::FileSha256(path), Sha(content));
        QVERIFY(TUpdateFiles::FileSha256(dir.FilePath(QStringLiteral("absent"))).isEmpty());
    }

    void copyLeavesOutDatabaseFirmwareAndBackup()
    {
        TTempDir source, destination;
        source.Write(QStringLiteral("quellon"), "new program");
        source.Write(QStringLiteral("sub/deep/file.txt"), "deep");
        source.Write(QStringLiteral("base/plant/object.json"), "{}");
        source.Write(QStringLiteral("firmware/fw_3_1_0_v1.bin"), "fw");
        source.Write(QStringLiteral("update.old/quellon"), "older");
        // The destination already holds a file of this name, so the copy must replace existing
        // files and not just add new ones.
        destination.Write(QStringLiteral("quellon"), "old program");

        QVERIFY(CopyDir(source.Path(), destination.Path()));
        QCOMPARE(ReadFile(destination.FilePath(QStringLiteral("quellon"))), QByteArray("new program"));
        QCOMPARE(ReadFile(destination.FilePath(QStringLiteral("sub/deep/file.txt"))), QByteArray("deep"));
        // The three folders themselves must exist in the destination, but with nothing in them.
        // Their contents in the source are there to show that they are skipped.
        for (const QString& left : {QStringLiteral("base"), QStringLiteral("firmware"), QStringLiteral("update.old")}) {
            const QDir folder(destination.FilePath(left));
            QVERIFY2(folder.exists(), qPrintable(left));
            // Hidden entries are counted too, so a copied dot file would also be noticed.
            QVERIFY2(folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), qPrintable(left));
        }
        QVERIFY(!CopyDir(source.FilePath(QStringLiteral("absent")), destination.Path()));
    }

    void copyIntoAFolderNotYetThere()
    {
        TTempDir source;
        source.Write(QStringLiteral("quellon"), "program");
        // The destination lies inside the source and does not exist yet. CopyDir has to create it,
        // and it must not descend into it, or the copy would keep copying itself.
        const QString backup = source.FilePath(QStringLiteral("update.old"));
        QVERIFY(CopyDir(source.Path(), backup));
        QCOMPARE(ReadFile(backup + "/quellon"), QByteArray("program"));
    }

    void archiveUnpacksIntoItsOwnPrivateDirectory()
    {
        TTempDir dir;
        const QString zipPath = dir.FilePath(QStringLiteral("update.zip"));
        {
            // The inner block ends the writer's life before the archive is opened for reading.
            QZipWriter writer(zipPath);
            writer.addDirectory(QStringLiteral("pkg"));
            writer.addFile(QStringLiteral("pkg/quellon"), QByteArray("program"));
            // The leading "./" must be dropped: the entry list further down expects the bare name.
            writer.addFile(QStringLiteral("./fw_3_1_0_v1.30.bin"), QByteArray("image"));
            writer.close();
        }
        // Declared outside the block so that the path is still known after both archives are
        // destroyed; the last check requires the directory to be gone by then.
        QString firstDir;
        {
            TUpdateArchive first;
            TUpdateArchive second;
            QVERIFY(first.Extract(zipPath));
            QVERIFY(second.Extract(zipPath));
            firstDir = first.Dir();
            QVERIFY(!firstDir.isEmpty());
            // Both objects are alive and hold the same zip, so equal directories would mean that
            // one extraction writes over the other.
            QVERIFY(first.Dir() != second.Dir());
            QVERIFY(!firstDir.contains(QStringLiteral("/firmware")));
            // Masks out the bits that would let the group read or others read or enter the
            // directory; none may be set.
            QCOMPARE(QFileInfo(firstDir).permissions() & (QFile::ReadOther | QFile::ReadGroup | QFile::ExeOther),
                QFile::Permissions());
            QCOMPARE(ReadFile(firstDir + "/pkg/quellon"), QByteArray("program"));
            QCOMPARE(ReadFile(firstDir + "/fw_3_1_0_v1.30.bin"), QByteArray("image"));
            // Directory entries are filtered out, and the files are expected in the order in which
            // they were added.
            QStringList paths;
            for (const TUpdateArchive::TEntry& entry : first.Entries()) {
                if (entry.IsFile)
                    paths << entry.Path;
            }
            QCOMPARE(paths, QStringList({"pkg/quellon", "fw_3_1_0_v1.30.bin"}));
        }
        QVERIFY(!QFileInfo::exists(firstDir));
    }

    void archiveWithUnsafeEntryIsRefused_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("link");
        // A random name shared by the rows, so that a file left in /tmp by something else cannot
        // upset the final check.
        const QString escape = QStringLiteral("updater_escape_") + QUuid::createUuid().toString(QUuid::Id128);
        QTest::newRow("absolute path") << "/tmp/" + escape << false;
        QTest::newRow("leading parent") << "../" + escape << false;
        // The first ".." only cancels "pkg" and the second one climbs out, so a check of the start
        // of the path alone would miss it.
        QTest::newRow("parent inside") << "pkg/../../" + escape << false;
        QTest::newRow("backslash parent") << "pkg\\..\\..\\" + escape << false;
        QTest::newRow("link") << "pkg/link" << true;
    }

    void archiveWithUnsafeEntryIsRefused()
    {
        QFETCH(QString, entry);
        QFETCH(bool, link);
        TTempDir dir;
        const QString zipPath = dir.FilePath(QStringLiteral("evil.zip"));
        {
            QZipWriter writer(zipPath);
            // A harmless entry comes first, so an extraction that judged entries one at a time
            // would already have written a file before it met the bad one.
            writer.addFile(QStringLiteral("pkg/quellon"), QByteArray("program"));
            if (link)
                writer.addSymLink(entry, QStringLiteral("/etc/passwd"));
            else
                writer.addFile(entry, QByteArray("escaped"));
            writer.close();
        }
        // A private temporary directory shows whatever an extraction leaves behind.
        const QString sandbox = dir.FilePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(sandbox));
        // Qt takes its temporary directory on Unix from TMPDIR, so the variable is pointed at the
        // sandbox during the extraction.
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", sandbox.toUtf8());
        TUpdateArchive archive;
        // The result is stored and checked only after TMPDIR is restored: a failing QVERIFY
        // returns at once and would leave the changed variable to the tests that follow.
        const bool extracted = archive.Extract(zipPath);
        // A null array means the variable was not set at all, which differs from set but empty, so
        // it is removed again instead of being set to nothing.
        if (oldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmp);
        QVERIFY(!extracted);
        QVERIFY(archive.Dir().isEmpty());
        QVERIFY(archive.Entries().isEmpty());
        // The archive object still exists here, so the clean-up must have happened in the failed
        // Extract and not in the destructor.
        QVERIFY(QDir(sandbox).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/") + QFileInfo(entry).fileName()));
    }

    // Data that fails its CRC, two entries of one name (the second got the first's data), an
    // entry larger than the bound and a damaged directory all refuse the whole archive.
    void archiveWithUntrustworthyEntryIsRefused_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("wrong CRC") << "crc";
        QTest::newRow("one name twice") << "duplicate";
        QTest::newRow("size beyond the bound") << "size";
        QTest::newRow("damaged directory record") << "record";
    }

    void archiveWithUntrustworthyEntryIsRefused()
    {
        QFETCH(QString, fault);
        TTempDir dir;
        const QString zipPath = dir.FilePath(QStringLiteral("bad.zip"));
        {
            QZipWriter writer(zipPath);
            writer.addFile(QStringLiteral("pkg/quellon"), QByteArray(4000, 'p'));
            writer.addFile(QStringLiteral("pkg/lib.so"), QByteArray(4000, 'l'));
            // This fault is made with the writer; the other three are patched into the finished
            // zip below.
            if (fault == "duplicate")
                writer.addFile(QStringLiteral("pkg/quellon"), QByteArray("other program"));
            writer.close();
        }
        QFile file(zipPath);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray data = file.readAll();
        // The central directory follows the file data, so the last signature belongs to the record
        // of the last entry added. Its length is given explicitly because the bytes are binary.
        // For the patched faults that entry is pkg/lib.so, which leaves pkg/quellon intact.
        const qsizetype record = data.lastIndexOf(QByteArray("PK\x01\x02", 4));
        QVERIFY(record > 0);
        // Offsets in a central directory record: 16 the CRC, 24 the unpacked size.
        if (fault == "crc")
            qToLittleEndian<quint32>(0x12345678, data.data() + record + 16);
        else if (fault == "size")
            qToLittleEndian<quint32>(0x7FFFFFFF, data.data() + record + 24);
        else if (fault == "record")
            data[record + 3] = 'X';
        // Reading left the position at the end. The patches keep the length, so writing from the
        // start replaces the whole file with no old bytes left over.
        file.seek(0);
        file.write(data);
        file.close();

        TUpdateArchive archive;
        QVERIFY(!archive.Extract(zipPath));
        QVERIFY(archive.Dir().isEmpty());
        QVERIFY(archive.Entries().isEmpty());
        // Besides leaving no directory and no entries, a refusal must give a reason.
        QVERIFY(!archive.ErrorText().isEmpty());
    }

    void fileThatIsNoArchiveIsRefused()
    {
        TTempDir dir;
        TUpdateArchive archive;
        QVERIFY(!archive.Extract(dir.Write(QStringLiteral("not.zip"), "plain text, not a zip archive")));
        QVERIFY(archive.Dir().isEmpty());
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc output is included afterwards
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestUpdateFiles)
#include "tst_updatefiles.moc"
