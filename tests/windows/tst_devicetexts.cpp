#include "deviceseams.h"
#include "devicetexts.h"
#include "seamscope.h"
#include "windowsservices.h"

#include <QtTest>

class TestDeviceTexts : public QObject
{
    Q_OBJECT

private slots:
    void stateNames_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0 << "Остановлено";
        QTest::newRow("1") << 1 << "Включение источников";
        QTest::newRow("2") << 2 << "Измерение";
        QTest::newRow("3") << 3 << "Отключение источников";
        QTest::newRow("4") << 4 << "Режим ожидания с включенными источниками";
        QTest::newRow("5") << 5 << "Калибровка";
        QTest::newRow("6") << 6 << "Старт";
        QTest::newRow("7") << 7 << "Остановка";
        QTest::newRow("8 keeps its blank") << 8 << "Измерение вибрации ";
        QTest::newRow("unknown") << 9 << "";
        QTest::newRow("negative") << -1 << "";
    }

    void stateNames()
    {
        QFETCH(int, state);
        QFETCH(QString, name);
        QCOMPARE(DeviceStateName(state), name);
    }

    void faultLists_data()
    {
        const QString header = QStringLiteral("Ошибки в работе и неисправности прибора:");
        QTest::addColumn<unsigned>("errors");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0u << QString();
        QTest::newRow("two faults in bit order") << 0x201u << header + "\nИзмерительная плата\nАварийная кнопка";
        QTest::newRow("the last known bit") << 0x1000000u << header + "\nПроверьте подключение кабеля LV к прибору";
        QTest::newRow("grounding") << 0x80000u << header + "\nВНИМАНИЕ! Необходимо заземлить корпус прибора";
        QTest::newRow("unknown bits only") << 0x2000000u << header + "0x2000000";
        QTest::newRow("the top bit") << 0x80000000u << header + "0x80000000";
        QTest::newRow("unknown bits beside a known one") << 0x80000004u << header + "\nИсточник 2";
    }

    void faultLists()
    {
        QFETCH(unsigned, errors);
        QFETCH(QString, text);
        QCOMPARE(DeviceErrorsText(errors), text);
    }

    void everyBitHasItsLine()
    {
        for (int bit = 0; bit < 25; ++bit) {
            const QStringList lines = DeviceErrorsText(1u << bit).split(QLatin1Char('\n'));
            QCOMPARE(lines.size(), 2);
            QVERIFY(!lines.at(1).isEmpty());
        }
        QCOMPARE(DeviceErrorsText(0x1ffffffu).count(QLatin1Char('\n')), 25);
    }

    void statusWindowGetsTheTexts()
    {
        TSeamScope seams;
        seams.EmptyAll();
        InstallWindowsServices();
        QVERIFY(TDeviceSeams::FaultTexts.IsFilled());
        QCOMPARE(TDeviceSeams::FaultTexts.Get()->DeviceErrorsText(0x200u), DeviceErrorsText(0x200u));
    }
};

QTEST_MAIN(TestDeviceTexts)
#include "tst_devicetexts.moc"
