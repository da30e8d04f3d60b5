/*
 * Checks the Russian texts made from the device's state and fault bits, and how they reach the
 * error label and the status window's seam. DeviceStateName() supplies the start of the line that
 * DeviceStatusLine() builds, while DeviceErrorsText() turns a bit mask into a header with one line
 * per known fault. Two tests change globals, AppLocale and DeviceLocker.Locked, and put them back
 * before their first check, because a failed check leaves the test function at once.
 */
#include "appconfigstruct.h"
#include "devicelocker.h"
#include "deviceseams.h"
#include "devicetexts.h"
#include "seamscope.h"
#include "statusstruct.h"
#include "windowsservices.h"

#include <QLabel>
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
        // The blank at the end is part of the name and shows up in the status line as "Измерение
        // вибрации :".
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
        // 0x201 has bits 0 and 9 set, giving two lines with the lowest bit first.
        QTest::newRow("two faults in bit order") << 0x201u << header + "\nИзмерительная плата\nАварийная кнопка";
        QTest::newRow("the last known bit") << 0x1000000u << header + "\nПроверьте подключение кабеля LV к прибору";
        QTest::newRow("grounding") << 0x80000u << header + "\nВНИМАНИЕ! Необходимо заземлить корпус прибора";
        // With no known bit set, the whole mask follows the header's colon in hex, without a line
        // break.
        QTest::newRow("unknown bits only") << 0x2000000u << header + "0x2000000";
        QTest::newRow("the top bit") << 0x80000000u << header + "0x80000000";
        // Bit 2 is known and bit 31 is not: the known fault is listed and the hex form is left
        // out.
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
            // One known bit gives the header and one line. A bit without a text would give the
            // header and hex on a single line, so the size would be 1.
            QCOMPARE(lines.size(), 2);
            QVERIFY(!lines.at(1).isEmpty());
        }
        // The mask has bits 0 to 24 set. Each fault line brings its own line break in front, hence
        // 25 breaks for 25 faults.
        QCOMPARE(DeviceErrorsText(0x1ffffffu).count(QLatin1Char('\n')), 25);
    }

    void statusLines_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("averages");
        QTest::addColumn<QString>("line");
        // With nothing done, the line is the bare state name, without colon or count.
        QTest::newRow("nothing done yet") << 2 << 0 << 1 << "Измерение";
        QTest::newRow("single measurements") << 2 << 5 << 1 << "Измерение:\tИзмерений: 5";
        QTest::newRow("no averaging asked") << 2 << 5 << 0 << "Измерение:\tИзмерений: 5";
        QTest::newRow("averaging") << 8 << 3 << 10 << "Измерение вибрации :\tУсреднений: 3 / 10";
        // Only 0 and 1 averages select the plain count; any other number, even a negative one,
        // gives the "done / asked" form.
        QTest::newRow("negative averages count as many") << 2 << 4 << -1 << "Измерение:\tУсреднений: 4 / -1";
        QTest::newRow("unknown state") << 42 << 2 << 5 << ":\tУсреднений: 2 / 5";
    }

    void statusLines()
    {
        QFETCH(int, state);
        QFETCH(int, done);
        QFETCH(int, averages);
        QFETCH(QString, line);
        TStatusStruct status;
        status.Status = state;
        QCOMPARE(DeviceStatusLine(status, done, averages), line);
    }

    void sourcesLineShowsTheReadingsInTheLocale()
    {
        const QLocale saved = AppLocale;
        AppLocale = QLocale(QLocale::Russian, QLocale::Russia);
        AppLocale.setNumberOptions(QLocale::OmitGroupSeparator);
        TStatusStruct status;
        // State 1 shows the source readings in place of the counts, so the 7 and 10 passed below
        // must not appear in the line.
        status.Status = 1;
        status.Src1I = 1.24;
        status.Src1U = 2;
        status.Src2I = 3.04;
        status.Src2U = 4;
        status.Src3I = 5;
        // Readings are rounded to one decimal, not cut off: 6.96 becomes 7,0 and 1.24 becomes 1,2.
        status.Src3U = 6.96;
        const QString line = DeviceStatusLine(status, 7, 10);
        AppLocale = saved;
        QCOMPARE(line,
            QStringLiteral("Включение источников:   И1:  I, А = 1,2  U, В = 2,0     И2:  I, А = 3,0  U, В = 4,0     "
                           "И3:  I, А = 5,0  U, В = 7,0"));
    }

    void errorLabel_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("visible");
        // Ends with a line break, so fault texts start on their own line; it stays even when there
        // are none.
        const QString lock = QStringLiteral("Измерения заблокированы пользователем\n");
        QTest::newRow("no faults") << false << QString() << QString() << false;
        QTest::newRow("faults") << false << "Ошибки"
                                << "Ошибки" << true;
        QTest::newRow("locked without faults") << true << QString() << lock << true;
        QTest::newRow("locked with faults") << true << "Ошибки" << lock + "Ошибки" << true;
    }

    void errorLabel()
    {
        QFETCH(bool, locked);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(bool, visible);
        QWidget window;
        auto* label = new QLabel(QStringLiteral("Ошибка"), &window);
        // A child is visible only when its window is shown. The label starts out visible with a
        // text of its own, so the "no faults" row proves that SetErrorLabelText() both empties and
        // hides it.
        window.show();
        DeviceLocker.Locked = locked;
        SetErrorLabelText(label, text);
        DeviceLocker.Locked = false;
        QCOMPARE(label->text(), shown);
        QCOMPARE(label->isVisible(), visible);
    }

    void statusWindowGetsTheTexts()
    {
        TSeamScope seams;
        // With the seams emptied first, a filled FaultTexts can only come from
        // InstallWindowsServices().
        seams.EmptyAll();
        InstallWindowsServices();
        QVERIFY(TDeviceSeams::FaultTexts.IsFilled());
        QCOMPARE(TDeviceSeams::FaultTexts.Get()->DeviceErrorsText(0x200u), DeviceErrorsText(0x200u));
    }
};

QTEST_MAIN(TestDeviceTexts)
#include "tst_devicetexts.moc"
