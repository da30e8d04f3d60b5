/*
 * Exercises the functions that give a channel its role, tell DC test modes apart, and set up, fill
 * and clear the live data table. The table tests share one path: Settings() makes the measurement
 * settings, SetupDataTable() builds a bare QTableWidget from them, and FillDataTable() writes a
 * record whose cells are read back as text. A table is set up before it is filled.
 * UserSettings.Format and AppLocale are globals that outlive a test, so init() and cleanup() put
 * them back around every data row.
 */
#include "appconfigstruct.h"
#include "datatable.h"
#include "measurementdatastruct.h"
#include "measurementsettingsstruct.h"
#include "usersettingsstruct.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QtTest>

// The live data tab: channel roles, decoration and the value formats.
class TestDataTable : public QObject
{
    Q_OBJECT

    static TMeasurementSettingsStruct Settings(int testMode, int hvlv, int phase)
    {
        TMeasurementSettingsStruct settings;
        settings.TestMode = testMode;
        settings.HVLVTest = hvlv;
        settings.Phase = phase;
        return settings;
    }

    // The cell must already have an item, because item() returns null for a cell without one. Grey
    // means exactly 150, 150, 150 on a brush that paints; an item whose foreground was never set
    // has a NoBrush brush and does not count.
    static bool IsGrey(const QTableWidget& table, int row, int column)
    {
        return table.item(row, column)->foreground().color() == QColor(150, 150, 150)
            && table.item(row, column)->foreground().style() != Qt::NoBrush;
    }

private slots:
    void init()
    {
        UserSettings.Format = 0;
        // The expected texts are written with the Russian decimal comma. Without
        // OmitGroupSeparator, 230500 would be printed with a separator between its thousands and
        // would not match "230500,000".
        AppLocale = QLocale(QLocale::Russian, QLocale::Russia);
        AppLocale.setNumberOptions(QLocale::OmitGroupSeparator);
    }

    // Runs even after a failed check, so a format set by one row cannot reach the next.
    void cleanup()
    {
        UserSettings.Format = 0;
        ResetAppLocale();
    }

    void roles_data()
    {
        QTest::addColumn<int>("hvlv");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("roles"); // one digit per channel 0..5
        QTest::newRow("HV, all phases") << 0 << 0 << "111222";
        // Channel 0 has role 1 and channel 3 has role 2; the channels of the other two phases have
        // role 0. With the LV side selected, the roles 1 and 2 change places.
        QTest::newRow("HV, phase A") << 0 << 1 << "100200";
        QTest::newRow("HV, phase B") << 0 << 2 << "010020";
        QTest::newRow("HV, phase C") << 0 << 3 << "001002";
        QTest::newRow("LV, all phases") << 1 << 0 << "222111";
        QTest::newRow("LV, phase A") << 1 << 1 << "200100";
        QTest::newRow("LV, phase C") << 1 << 3 << "002001";
        // A side or phase outside the known values turns all six channels off instead of falling
        // back to a default.
        QTest::newRow("unknown side") << 2 << 0 << "000000";
        QTest::newRow("unknown phase") << 0 << 4 << "000000";
    }

    void roles()
    {
        QFETCH(int, hvlv);
        QFETCH(int, phase);
        QFETCH(QString, roles);
        const TMeasurementSettingsStruct settings = Settings(5, hvlv, phase);
        QString got;
        for (int channel = 0; channel < 6; ++channel)
            got += QString::number(ChannelRole(&settings, channel));
        QCOMPARE(got, roles);
        // Channel numbers just past either end of 0..5 must also give role 0, whatever the
        // settings of the row.
        QCOMPARE(ChannelRole(&settings, 6), 0);
        QCOMPARE(ChannelRole(&settings, -1), 0);
    }

    void dcModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("dc");
        for (int mode : {3, 8, 10, 11, 258, 259, 261, 263})
            QTest::newRow(qPrintable(QString::number(mode))) << mode << true;
        // Most of these are neighbours of the DC modes: 9 lies between 8 and 10, and 260 between
        // 259 and 261. A plain range check in IsDCTestMode() would fail here.
        for (int mode : {1, 2, 4, 5, 6, 7, 9, 12, 257, 260, 262})
            QTest::newRow(qPrintable(QString::number(mode))) << mode << false;
    }

    void dcModes()
    {
        QFETCH(int, mode);
        QFETCH(bool, dc);
        QCOMPARE(IsDCTestMode(mode), dc);
    }

    void headersFollowTheUnitFormat_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("voltage");
        QTest::addColumn<QString>("current");
        QTest::newRow("volts") << 0 << "Напряжение\n(U), В"
                               << "Ток \n(I), А";
        QTest::newRow("millivolts") << 1 << "Напряжение\n(U), мВ"
                                    << "Ток \n(I), мА";
    }

    void headersFollowTheUnitFormat()
    {
        QFETCH(int, format);
        QFETCH(QString, voltage);
        QFETCH(QString, current);
        // Must come before SetupDataTable(), which writes the units into the header texts.
        UserSettings.Format = format;
        QTableWidget table;
        const TMeasurementSettingsStruct settings = Settings(5, 0, 0);
        SetupDataTable(&table, &settings);
        QCOMPARE(table.rowCount(), 6);
        QCOMPARE(table.columnCount(), 6);
        QCOMPARE(table.horizontalHeaderItem(0)->text(), QStringLiteral("Канал"));
        QCOMPARE(table.horizontalHeaderItem(1)->text(), voltage);
        QCOMPARE(table.horizontalHeaderItem(3)->text(), current);
        QCOMPARE(table.horizontalHeaderItem(5)->text(), QStringLiteral("Частота,\nГц"));
        // Rows follow the channel numbers: 0 to 2 are the HV channels and 3 to 5 the LV ones, so
        // row 5 is the third LV channel.
        QCOMPARE(table.item(1, 0)->text(), QStringLiteral("HVB (З)"));
        QCOMPARE(table.item(5, 0)->text(), QStringLiteral("LVc (К)"));
        QVERIFY(!table.item(1, 5)); // the frequency is shown once
        // isHidden() is used because the table is never shown: isVisible() would be false here
        // even for a header nobody had hidden.
        QVERIFY(table.verticalHeader()->isHidden());
        QCOMPARE(table.editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    void singlePhaseGreysTheOtherChannels()
    {
        QTableWidget table;
        const TMeasurementSettingsStruct settings = Settings(5, 0, 2);
        SetupDataTable(&table, &settings);
        for (int row = 0; row < 6; ++row) {
            // Phase 2 on the HV side gives the roles "010020", so only channels 1 and 4 are in
            // use.
            const bool used = row == 1 || row == 4;
            QCOMPARE(IsGrey(table, row, 0), !used);
            QCOMPARE(IsGrey(table, row, 1), !used);
            QCOMPARE(IsGrey(table, row, 3), !used);
            // AC: the phase columns are never grey, also on an unused channel.
            QVERIFY(!IsGrey(table, row, 2));
            QVERIFY(!IsGrey(table, row, 4));
        }
        QVERIFY(!IsGrey(table, 0, 5));
        QVERIFY(!table.item(1, 0)->icon().isNull());
    }

    void dcTestLeavesPhasesAndFrequencyEmptyAndGrey()
    {
        QTableWidget table;
        const TMeasurementSettingsStruct settings = Settings(3, 0, 0);
        SetupDataTable(&table, &settings);
        TMeasurementDataStruct data;
        data.counter = 1;
        // The phases 30 and 40 and the frequency below are deliberately not zero: empty cells then
        // prove that a DC mode suppresses them, not that there was nothing to show.
        data.Channels[0] = {1000, 30, 2000, 40};
        data.FREQ = 50;
        FillDataTable(&table, 3, &data);
        // With format 0 the delivered value is divided by 1000 and shown with six decimals: 1000
        // becomes 1,000000.
        QCOMPARE(table.item(0, 1)->text(), QStringLiteral("1,000000"));
        QCOMPARE(table.item(0, 3)->text(), QStringLiteral("2,000000"));
        for (int row = 0; row < 6; ++row) {
            // The cells still need an item, with an empty text, since IsGrey() reads its brush.
            QCOMPARE(table.item(row, 2)->text(), QString());
            QCOMPARE(table.item(row, 4)->text(), QString());
            QVERIFY(IsGrey(table, row, 2));
            QVERIFY(IsGrey(table, row, 4));
        }
        QCOMPARE(table.item(0, 5)->text(), QString());
        QVERIFY(IsGrey(table, 0, 5));
    }

    void valueFormats_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("voltage");
        QTest::newRow("volts") << 0 << "230,500000";
        // The same reading of 230500 appears as 230,500000 in volts, but undivided and with three
        // decimals in millivolts.
        QTest::newRow("millivolts as delivered") << 1 << "230500,000";
    }

    void valueFormats()
    {
        QFETCH(int, format);
        QFETCH(QString, voltage);
        UserSettings.Format = format;
        QTableWidget table;
        const TMeasurementSettingsStruct settings = Settings(2, 0, 0);
        SetupDataTable(&table, &settings);
        TMeasurementDataStruct data;
        data.counter = 3;
        // The record's channel 2 lands in row 2. The order is voltage, its phase, current, its
        // phase, matching columns 1 to 4; the phases keep three decimals in both formats.
        data.Channels[2] = {230500, -120.5, 10, 15.25};
        data.FREQ = 49.987;
        FillDataTable(&table, 2, &data);
        QCOMPARE(table.item(2, 1)->text(), voltage);
        QCOMPARE(table.item(2, 2)->text(), QStringLiteral("-120,500"));
        QCOMPARE(table.item(2, 4)->text(), QStringLiteral("15,250"));
        // The frequency belongs to the whole record, so it is in row 0 although only channel 2 was
        // given values.
        QCOMPARE(table.item(0, 5)->text(), QStringLiteral("49,987"));
    }

    void emptyRecordLeavesTheTableAndClearEmptiesIt()
    {
        QTableWidget table;
        const TMeasurementSettingsStruct settings = Settings(2, 0, 0);
        SetupDataTable(&table, &settings);
        TMeasurementDataStruct data;
        data.counter = 1;
        data.Channels[0].UA = 5000;
        data.FREQ = 50;
        FillDataTable(&table, 2, &data);
        // Its counter is left at the default, unlike the record above. If this record were
        // written, the cell would change from 5,000000 to 7,000000; the null record after it must
        // leave the cell alone too.
        TMeasurementDataStruct empty;
        empty.Channels[0].UA = 7000;
        FillDataTable(&table, 2, &empty);
        FillDataTable(&table, 2, nullptr);
        QCOMPARE(table.item(0, 1)->text(), QStringLiteral("5,000000"));
        // Clearing removes the values but keeps the channel column. Copies of a QIcon share their
        // cache key, so equal keys show that the icon was not replaced.
        const QIcon icon = table.item(0, 0)->icon();
        ClearDataTable(&table);
        QCOMPARE(table.item(0, 1)->text(), QString());
        QCOMPARE(table.item(0, 5)->text(), QString());
        QCOMPARE(table.item(0, 0)->text(), QStringLiteral("HVA (Ж)"));
        QCOMPARE(table.item(0, 0)->icon().cacheKey(), icon.cacheKey());
    }
};

QTEST_MAIN(TestDataTable)
#include "tst_datatable.moc"
