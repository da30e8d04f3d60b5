/*
 * Pins the lookup functions and tables of constants.h to exact values, so that a changed word,
 * caption, index or blank shows up as a failure. Test codes are checked twice: by sample rows for
 * their texts, and by a sweep over a whole range of codes that holds FindTestType against
 * IsUserTestType. The tests share no state and need no application object, so their order does not
 * matter.
 */
#include "constants.h"

#include <QtTest>

class TestConstants : public QObject
{
    Q_OBJECT
private slots:
    void fileWords_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("caption");
        QTest::newRow("turns ratio") << 1 << "turnsratio"
                                     << "Коэффициент трансформации";
        QTest::newRow("no-load") << 5 << "lossesandnoloadcurrent"
                                 << "Ток и потери холостого хода";
        QTest::newRow("high scc") << 12 << "shortcircuitvoltagehighscc"
                                  << "Напряжение короткого замыкания при больших токах КЗ";
        QTest::newRow("complex") << 20 << "complex"
                                 << "Комплексное испытание";
        QTest::newRow("user") << 21 << "user"
                              << "Измерение по параметрам пользователя";
        // 256 and 264 share the file word of code 21 but have captions of their own; 265 below is
        // already unknown.
        QTest::newRow("source mode 256") << 256 << "user"
                                         << "Переменное напряжение";
        QTest::newRow("source mode 264") << 264 << "user"
                                         << "Переменный ток(все источники последовательно)";
        // A code without a type gives "unknown" and an empty caption, not an error. 6 and 13 each
        // follow a known code, and 0 lies before the first.
        QTest::newRow("no code 6") << 6 << "unknown"
                                   << "";
        QTest::newRow("zero") << 0 << "unknown"
                              << "";
        QTest::newRow("13") << 13 << "unknown"
                            << "";
        QTest::newRow("265") << 265 << "unknown"
                             << "";
    }
    void fileWords()
    {
        QFETCH(int, code);
        QFETCH(QString, word);
        QFETCH(QString, caption);
        QCOMPARE(TestModeFileWord(code), word);
        QCOMPARE(TestTypeCaption(code), caption);
    }

    // Every code from 0 to 300 has at most one row; user types, and only they, run the user window.
    void testTypeRowsAgreeWithTheirCodes()
    {
        // The sweep runs beyond 264, so it also visits the gaps and the codes after the source
        // modes.
        for (int code = 0; code <= 300; ++code) {
            const TTestTypeInfo* row = FindTestType(code);
            if (!row) {
                QVERIFY(!IsUserTestType(code));
                continue;
            }
            QCOMPARE(row->Code, code);
            QVERIFY(row->Caption && *row->Caption);
            // Comparing two booleans checks both directions: a user code without the user window
            // fails, and so does any other code that has it.
            QCOMPARE(row->HasResultWin && row->ResultWin == TResultWinKind::User, IsUserTestType(code));
        }
        QVERIFY(!FindTestType(TDevice::Test_Complex)->HasResultWin);
        QCOMPARE(FindTestType(TDevice::Test_DRM)->ResultWin, TResultWinKind::DRM);
    }

    void channelNames()
    {
        QCOMPARE(WindingChannelName(0), QString("HVA (Ж)"));
        QCOMPARE(WindingChannelName(5), QString("LVc (К)"));
        // Valid channels are 0 to 5; an index on either side gives an empty name.
        QVERIFY(WindingChannelName(6).isEmpty());
        QVERIFY(WindingChannelName(-1).isEmpty());
    }

    void quantityNamesArePaddedTo36()
    {
        for (const QString& name : CalculatedQuantityNames)
            QCOMPARE(name.size(), 36);
        // This name has 24 characters, so 12 of its 36 are padding. The size counts QString
        // characters, not UTF-8 bytes.
        QCOMPARE(CalculatedQuantityNames[3].trimmed(), QString("Сопротивление R (DC), Ом"));
    }

    void textsAreExact()
    {
        QCOMPARE(VibrationLoadHint,
            QString("Для диагностики Контроль прессовки обмоток\nтребуется два различных замера:\n"
                    "Под нагрузкой (больше 50% от номинального тока)\n"
                    "и Холостой Ход (10% и меньше от номинального тока) !"));
        QCOMPARE(ReportImageSize, QString("width = \"630\" height=\"340\" >\n"));
        QCOMPARE(SpinBoxStyle,
            QString("QSpinBox { border: 1px solid lightGray; padding: 1px; }QSpinBox::down-button { "
                    "subcontrol-position: left; min-width: 28px; min-height: 28px; } QSpinBox::up-button { "
                    "subcontrol-position: right; min-width: 28px; min-height: 28px; } "));
        // The order is part of the check: 10 follows 3, and 5 comes before 4. The parentheses keep
        // the macro from splitting the list at its commas.
        QCOMPARE(ComplexReportOrder, (QList<int>{1, 2, 3, 10, 5, 4, 8, 7}));
    }

    void terminalTables()
    {
        QCOMPARE(TerminalNames2W[1][2][2], QString("2W"));
        QVERIFY(TerminalNames2W[0][0][1].isEmpty());
        QCOMPARE(TerminalNamesAuto3W[0][1][1], QString("Bm"));
        QCOMPARE(TerminalNames3W[2][0][2], QString("Y1"));
    }

    void powerSourceModes()
    {
        // A mode cannot be computed from its index: 256 + 4 gives 260 here, but index 14 holds
        // 263, not 270.
        QCOMPARE(PowerSourceModes[4].TestMode, 260);
        QCOMPARE(PowerSourceModes[4].MaxCurrent, 2.0);
        QCOMPARE(PowerSourceModes[14].TestMode, 263);
        QCOMPARE(PowerSourceModes[14].SinglePhase, 0);
        QCOMPARE(PowerSourceModes[10].Name, QString("Повышенное напр. 1 фаза (до 340В, 16А)"));
    }
};

QTEST_APPLESS_MAIN(TestConstants)
#include "tst_constants.moc"
