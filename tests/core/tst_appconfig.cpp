/*
 * Exercises the records that keep the program's configuration, user settings and device identity
 * as JSON, and the helpers that build on them: the database folder, the number locale and the
 * ordering of calculation codes. Each test fills a fresh record from a JSON object or a file in a
 * temporary folder and compares its fields. File access is called through the TSavedJSONParameters
 * base by qualified name, because the configuration's own LoadFromFile and Load refuse. Functions
 * ending in _data supply the rows that the test of the same name runs through.
 */
#include "appconfigstruct.h"
#include "devicestruct.h"
#include "tempprogramdir.h"
#include "usersettingsstruct.h"

#include <QJsonArray>
#include <QtTest>

class TestAppConfig : public QObject
{
    Q_OBJECT
private slots:
    void configDefaultsAndReplacements_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("dbPath");
        QTest::addColumn<int>("pCount");
        QTest::addColumn<int>("serial");
        // A stored PCount of 6 is kept, while the empty texts give way to the defaults and the
        // absent Serial becomes 11.
        QTest::newRow("empty texts") << QByteArray("{\"Url\":\"\",\"DBPath\":\"\",\"PCount\":6}")
                                     << TAppConfigStruct::DefaultUrl << TAppConfigStruct::DefaultDBPath << 6 << 11;
        // Loading turns an absent PCount into 4, not the 8 of a record never loaded, and a stored
        // Serial of 0 counts as not set.
        QTest::newRow("no PCount, zero serial")
            << QByteArray("{\"Url\":\"http://10.0.0.5/api/v1/\",\"DBPath\":\"/data/db\",\"Serial\":0}")
            << "http://10.0.0.5/api/v1/" << "/data/db" << 4 << 11;
        QTest::newRow("broken file") << QByteArray("{") << TAppConfigStruct::DefaultUrl
                                     << TAppConfigStruct::DefaultDBPath << 4 << 11;
    }
    void configDefaultsAndReplacements()
    {
        QFETCH(QByteArray, content);
        TTempDir dir;
        TAppConfigStruct config;
        // True is expected for the unparsable content too: a file that exists but is broken still
        // loads, as defaults.
        QVERIFY(config.TSavedJSONParameters::LoadFromFile(dir.Write("config.json", content)));
        QTEST(config.Url, "url");
        QTEST(config.DBPath, "dbPath");
        QTEST(config.PCount, "pCount");
        QTEST(config.Serial, "serial");
    }

    // A missing file, unlike a broken one, makes the load fail and leaves the record untouched:
    // the texts stay empty instead of taking the defaults.
    void configWithoutFileKeepsInitialValues()
    {
        TAppConfigStruct config;
        QVERIFY(!config.TSavedJSONParameters::LoadFromFile("/nonexistent/config.json"));
        QVERIFY(config.Url.isEmpty());
        QVERIFY(config.DBPath.isEmpty());
        QCOMPARE(config.PCount, 8);
        QCOMPARE(config.Serial, 11);
        // The records' own file operations are switched off.
        QVERIFY(!config.LoadFromFile("/nonexistent/config.json"));
        QVERIFY(!config.Load());
    }

    void configRoundTrip()
    {
        TTempDir dir;
        TAppConfigStruct config;
        config.EmulateHardware = 1;
        config.Url = "http://127.0.0.1:8080/api/v1/";
        config.IsRemoteDB = true;
        config.DBPath = "/srv/db";
        config.PCount = 5;
        QVERIFY(config.TSavedJSONParameters::SaveToFile(dir.FilePath("config.json")));
        // QJsonObject returns its keys sorted, so the expected list must be alphabetical, and a
        // newly saved field has to be added here.
        QCOMPARE(dir.ReadJson("config.json").keys(),
                 (QStringList{"DBPath", "DeviceVersion", "EmulateHardware", "HttpPassword", "HttpUser", "IsRemoteDB",
                              "PCount", "Serial", "ShowJSONTraffic", "Url"}));
        TAppConfigStruct loaded;
        QVERIFY(loaded.TSavedJSONParameters::LoadFromFile(dir.FilePath("config.json")));
        QCOMPARE(loaded.EmulateHardware, 1);
        QCOMPARE(loaded.Url, config.Url);
        QCOMPARE(loaded.IsRemoteDB, true);
        QCOMPARE(loaded.PCount, 5);
    }

    void httpCredentials()
    {
        TAppConfigStruct config;
        config.LoadFromJSON(QJsonObject{});
        QCOMPARE(config.HttpUser, QString("admin"));
        QCOMPARE(config.HttpPassword, QString("8093"));
        config.LoadFromJSON(QJsonObject{{"HttpUser", "operator"}, {"HttpPassword", "4711"}});
        QCOMPARE(config.HttpUser, QString("operator"));
        QCOMPARE(config.HttpPassword, QString("4711"));
    }

    void databaseDir_data()
    {
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("usesPath");
        QTest::newRow("local") << false << "/srv/db" << false;
        QTest::newRow("remote absolute") << true << "/srv/db" << true;
        QTest::newRow("remote empty") << true << "" << false;
        // The default path is not absolute on this platform, so a remote database left at the
        // default falls back to the home folder.
        QTest::newRow("remote windows share") << true << TAppConfigStruct::DefaultDBPath << false;
        QTest::newRow("remote relative") << true << "db" << false;
    }
    void databaseDir()
    {
        QFETCH(bool, remote);
        QFETCH(QString, path);
        QFETCH(bool, usesPath);
        TAppConfigStruct config;
        config.IsRemoteDB = remote;
        config.DBPath = path;
        // DBPath counts only when the database is remote and the path absolute; otherwise the
        // folder is a fixed one under the user's home.
        const QString expected = usesPath ? path : QDir::home().filePath("Quellon");
        QCOMPARE(GetDatabaseDir(config).path(), expected);
    }

    void appLocaleHasNoGroupSeparators()
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // AppLocale follows the default locale only when reset, so each change of default needs
        // this call before formatting.
        ResetAppLocale();
        QCOMPARE(AppLocale.toString(230500.0, 'f', 3), QString("230500,000"));
        QLocale::setDefault(QLocale::c());
        ResetAppLocale();
        QCOMPARE(AppLocale.toString(230500.0, 'f', 3), QString("230500.000"));
    }

    void calcUserData_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QList<int>>("expected");
        // The same codes in hexadecimal: 65792 is 0x10100 and 66321 is 0x10311. The repeated 66321
        // is merged and the zeros do not sort to the front.
        QList<int> dupes{0x10100, 0x10311};
        QTest::newRow("duplicates sorted and merged")
            << QJsonValue(QJsonArray{66321, 65792, 66321, 0, 0}) << dupes;
        QTest::newRow("short array") << QJsonValue(QJsonArray{0x10022}) << QList<int>{0x10022};
        QJsonArray longArray;
        QList<int> first20;
        for (int i = 0; i < 25; ++i) {
            longArray.append(0x10000 + i);
            if (i < 20)
                first20.append(0x10000 + i);
        }
        // Of the codes 0x10000 to 0x10018 the first twenty stay, up to 0x10013; the array has no
        // room for more.
        QTest::newRow("longer than 20") << QJsonValue(longArray) << first20;
        QTest::newRow("not an array") << QJsonValue(5) << QList<int>{};
        // The text entry leaves no gap: 0x10005 moves up to the first slot.
        QTest::newRow("non-numbers") << QJsonValue(QJsonArray{"x", 0x10005}) << QList<int>{0x10005};
    }
    void calcUserData()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(QList<int>, expected);
        TUserSettingsStruct settings;
        settings.LoadFromJSON(QJsonObject{{"CALCUSERDATA", stored}});
        // Slots past the expected list must be 0, which also shows that loading clears the initial
        // codes, such as the 0x1311 in slot 1.
        for (int i = 0; i < 20; ++i)
            QCOMPARE(settings.CALCUSERDATA[i], expected.value(i, 0));
    }

    void absentEntriesFollowPresentOnes()
    {
        // Bit 0x10000 marks an entry as present. Sorting by plain value would put 0x22 first; here
        // 0x10100 and 0x10311 lead and the two without the bit follow.
        int codes[20] = {0x1300, 0x10311, 0x22, 0x10100};
        NormalizeCalcParams(codes);
        QCOMPARE(codes[0], 0x10100);
        QCOMPARE(codes[1], 0x10311);
        QVERIFY(!(codes[2] & 0x10000) && !(codes[3] & 0x10000));
    }

    void userSettingsRoundTripAndGeometry()
    {
        TTempDir dir;
        TUserSettingsStruct settings;
        QCOMPARE(settings.CALCUSERDATA[1], 0x1311);
        settings.SelectedObjectPath = "Острел/Метрология";
        // The length is given explicitly and 0xff is not valid UTF-8, so the bytes survive only if
        // the record encodes them for JSON.
        settings.WindowGeometry = QByteArray("\x01\x02\xff", 3);
        // The demonstration's mark lives only here: a save by the program must keep it.
        settings.ReportDemoWritten = true;
        QVERIFY(settings.TSavedJSONParameters::SaveToFile(dir.FilePath("u.json")));
        TUserSettingsStruct loaded;
        QVERIFY(loaded.TSavedJSONParameters::LoadFromFile(dir.FilePath("u.json")));
        QCOMPARE(loaded.SelectedObjectPath, settings.SelectedObjectPath);
        QCOMPARE(loaded.WindowGeometry, settings.WindowGeometry);
        QVERIFY(loaded.ReportDemoWritten);

        // A value of the wrong type is ignored: the geometry loaded before stays.
        loaded.LoadFromJSON(QJsonObject{{"WindowGeometry", 12}});
        QCOMPARE(loaded.WindowGeometry, settings.WindowGeometry);
    }

    void deviceIdentity()
    {
        TDeviceStruct device;
        device.LoadFromJSON(QJsonObject{{"STATUS", 1}});
        QCOMPARE(device.SERIAL, 0);
        QCOMPARE(device.HwrTypeR, 1);

        // The version is read from the key "Vera" here, yet saved as "VerA" below; loading has to
        // accept both spellings.
        device.LoadFromJSON(QJsonObject{{"DEVICE", QJsonObject{{"SERIAL", 1234}, {"Vera", 2.5}, {"VER", "1 2"}}}});
        QCOMPARE(device.SERIAL, 1234);
        QCOMPARE(device.VerA, 2.5);
        QCOMPARE(device.HwrTypeR, 0);

        device.VerA = 3.25;
        QJsonObject saved;
        device.SaveToJSON(saved);
        const QJsonObject inner = saved.value("DEVICE").toObject();
        // Counts the saved fields of the DEVICE object, so adding or dropping one changes this
        // number.
        QCOMPARE(inner.size(), 10);
        QVERIFY(inner.contains("VerA"));
        TDeviceStruct again;
        again.LoadFromJSON(saved);
        QCOMPARE(again.VerA, 3.25);

        // Emulation overwrites the identity just loaded; its serial 11 equals the configuration's
        // default.
        again.Emulate(true);
        QCOMPARE(again.DEVICETYPE, QString("Quellon"));
        QCOMPARE(again.VER, QString("0.98 7 2.48 2.48 2.48 42.00"));
        QCOMPARE(again.SERIAL, 11);
    }
};

// Runs on QCoreApplication, so no display is needed; nothing here may create a widget.
QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_appconfig.moc"
