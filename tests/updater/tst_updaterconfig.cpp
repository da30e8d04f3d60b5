/*
 * Checks how the updater's JSON configuration becomes fixed tables of devices and boards. Tests
 * write JSON into a shared temporary directory, load it into a fresh config and compare the
 * records and counts. They cover complete input, values of the wrong type, files that yield no
 * devices and lists longer than the tables.
 */
#include "tempprogramdir.h"
#include "updaterconfig.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

class TestUpdaterConfig : public QObject
{
    Q_OBJECT

private:
    TTempDir Dir;

    // Drops the result of LoadFromFile on purpose of the callers' checks: they look only at the
    // config, which must be usable even after a failed load. Each call uses the same file name, so
    // a test should not expect an earlier file to remain.
    Updater::TAppConfigStruct Load(const QByteArray& json)
    {
        Updater::TAppConfigStruct config;
        config.LoadFromFile(Dir.Write(QStringLiteral("updater.json"), json));
        return config;
    }

private slots:
    void readsDevicesAndBoardsInOrder()
    {
        const auto config = Load(R"({"DeviceVersion": 200, "Devices": [
            {"Name": "Quellon", "IdDev": 3, "Boards": [
                {"Name": "Main", "Type": "QUELLON", "Ip": "10.0.0.2", "Main": true, "IdCPU": 0, "Port": 502,
                 "MBAddr": 1, "Path": "", "Folder": "", "File": ""},
                {"Name": "Program", "Type": "", "Path": "soft", "Folder": "pkg", "File": "quellon"}]},
            {"Name": "Second", "IdDev": 4}]})");
        QCOMPARE(config.DeviceVersion, 200);
        QCOMPARE(config.DeviceCount, 2);
        QCOMPARE(config.Devices[0].Name, QString("Quellon"));
        QCOMPARE(config.Devices[0].IdDev, 3);
        QCOMPARE(config.Devices[0].BoardCount, 2);
        const Updater::TBoardRecord& main = config.Devices[0].Boards[0];
        QCOMPARE(main.Name, QString("Main"));
        QCOMPARE(main.Type, QString("QUELLON"));
        QCOMPARE(main.Ip, QString("10.0.0.2"));
        QVERIFY(main.Main);
        QCOMPARE(main.Port, 502);
        QCOMPARE(main.MBAddr, 1);
        // The two boards differ in Path: empty here, "soft" in the next one, and that is what
        // makes a module.
        QVERIFY(!main.IsModule());
        const Updater::TBoardRecord& module = config.Devices[0].Boards[1];
        QVERIFY(module.IsModule());
        QCOMPARE(module.Folder, QString("pkg"));
        QCOMPARE(module.File, QString("quellon"));
        // A device without a "Boards" array has no boards.
        QCOMPARE(config.Devices[1].BoardCount, 0);
        // The device exists but has no board 0, so the lookup gives a null pointer, not an empty
        // record.
        QCOMPARE(config.Board(1, 0), nullptr);
    }

    // A value of the wrong type does not reject the board; the field falls back to false, 0 or
    // empty text. The number 1 is accepted as true, but the strings "true" and "502" are not
    // converted.
    void boardValuesAreReadTolerantly_data()
    {
        QTest::addColumn<QByteArray>("board");
        QTest::addColumn<bool>("main");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("ip");
        QTest::newRow("main as number 1") << QByteArray(R"({"Main": 1, "Port": 502, "Ip": "a"})") << true << 502 << "a";
        QTest::newRow("main as number 0") << QByteArray(R"({"Main": 0})") << false << 0 << "";
        QTest::newRow("main as string") << QByteArray(R"({"Main": "true"})") << false << 0 << "";
        QTest::newRow("no port, no ip") << QByteArray(R"({"Main": true})") << true << 0 << "";
        QTest::newRow("port as string") << QByteArray(R"({"Port": "502"})") << false << 0 << "";
    }

    void boardValuesAreReadTolerantly()
    {
        QFETCH(QByteArray, board);
        QFETCH(bool, main);
        QFETCH(int, port);
        QFETCH(QString, ip);
        // The row supplies one board object, which is spliced into a device around it.
        const auto config = Load(R"({"Devices": [{"Name": "D", "Boards": [)" + board + "]}]}");
        QCOMPARE(config.BoardCount(0), 1);
        QCOMPARE(config.Devices[0].Boards[0].Main, main);
        QCOMPARE(config.Devices[0].Boards[0].Port, port);
        QCOMPARE(config.Devices[0].Boards[0].Ip, ip);
    }

    // Three different failures with one outcome: valid JSON with an object where the array
    // belongs, valid JSON without the key, and text that cannot be parsed.
    void unusableFilesLeaveNoDevices_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("devices as object") << QByteArray(R"({"Devices": {"Name": "D"}})");
        QTest::newRow("no devices") << QByteArray(R"({"DeviceVersion": 200})");
        QTest::newRow("not json") << QByteArray("Devices: none");
    }

    void unusableFilesLeaveNoDevices()
    {
        QFETCH(QByteArray, json);
        QCOMPARE(Load(json).DeviceCount, 0);
    }

    void missingFileLeavesNoDevices()
    {
        Updater::TAppConfigStruct config;
        // Here the return value matters too: a file that does not exist must be reported as false.
        QVERIFY(!config.LoadFromFile(Dir.FilePath(QStringLiteral("absent.json"))));
        QCOMPARE(config.DeviceCount, 0);
    }

    // Twelve devices with thirteen boards each exceed both tables, which hold ten. The surplus
    // must be cut off without writing past the arrays.
    void countsAreBoundedToTheTables()
    {
        QJsonArray boards;
        for (int i = 0; i < 13; ++i)
            boards.append(QJsonObject{{"Name", QString("B%1").arg(i)}});
        QJsonArray devices;
        for (int i = 0; i < 12; ++i)
            devices.append(QJsonObject{{"Name", QString("D%1").arg(i)}, {"Boards", boards}});
        Updater::TAppConfigStruct config;
        config.LoadFromFile(Dir.WriteJson(QStringLiteral("many.json"), QJsonObject{{"Devices", devices}}));
        QCOMPARE(config.DeviceCount, Updater::TAppConfigStruct::MaxDevices);
        // Index 9 is the last slot; finding "D9" there shows that the first ten are kept in order
        // and the later ones dropped.
        QCOMPARE(config.Devices[9].Name, QString("D9"));
        QCOMPARE(config.BoardCount(9), Updater::TDeviceRecord::MaxBoards);
        QCOMPARE(config.Devices[9].Boards[9].Name, QString("B9"));
        // The file did contain a board 10 and a device 10, but one step past the tables the lookup
        // must give null.
        QCOMPARE(config.Board(9, 10), nullptr);
        QCOMPARE(config.Board(10, 0), nullptr);
    }
};

// No window is involved, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestUpdaterConfig)
#include "tst_updaterconfig.moc"
