/*
 * Runs the save dialog of a stepped measurement against small hand-built programs and checks what
 * it shows, what it writes back and which file results. A case usually builds a program and its
 * settings, loads both into a page with SetSteps, edits cells or norms as a user would, then reads
 * them back with GetSteps into the same objects. The last cases go through SaveSteppedMeasurement,
 * with scripted clicks answering its dialog. Locale and last-entered temperatures are globals, so
 * they are set again before each case.
 */
#include "appconfigstruct.h"
#include "constants.h"
#include "databaseenv.h"
#include "databaselevel.h"
#include "measurementfiles.h"
#include "measurementlevel.h"
#include "modaldriver.h"
#include "normsstructfile.h"
#include "normtemplates.h"
#include "savemeasurementparamswin.h"
#include "steppedsave.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testsscheduler.h"
#include "teststep.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {
// Display paths begin with this separator as well as being joined by it, as the lookup in the save
// test shows.
const QString Sep = QStringLiteral(" \u00BB ");
}

// The save dialog of a stepped measurement and the save it guards.
class TestSaveMeasurementParams : public QObject
{
    Q_OBJECT

    // Reserved entries, then measured steps with results at the given times and positions.
    static void BuildProgram(TTestsScheduler& program, int testMode, const QList<QDateTime>& times)
    {
        // Because of those entries the first measured step is GetStep(3) and the second
        // GetStep(4), indices the read-back checks rely on.
        program.ClearSteps(); // keeps the three reserved entries
        // Starting below zero makes the rows carry -2, -1, 0 and so on, so signed positions are
        // covered by every program with results.
        int position = -2;
        for (const QDateTime& time : times) {
            TTestStep* step = program.AddStep(TTestStep::StepKind_Measured);
            step->TestMode = testMode;
            step->Results().Averages = 1;
            step->Add_DateTime = time;
            // The three temperatures differ from one another, so a value landing in the wrong
            // column or field changes a comparison.
            step->Add_TempAir = 21.5;
            step->Add_TempObj = 30;
            step->Add_TempRef = 75;
            step->Add_LTC_Pos = position++;
            step->Add_Prev_OLTC_Pos = 4;
        }
        // A measured step without results is not a row.
        program.AddStep(TTestStep::StepKind_Measured);
        program.AddStep(TTestStep::StepKind_FinalStop);
    }

    // TestMode picks the measurement type. LTCChange of 1 makes the position column visible for
    // the types that have one, under the on-load heading.
    static TMeasurementSettingsStruct Settings(int testMode)
    {
        TMeasurementSettingsStruct settings;
        settings.TestMode = testMode;
        settings.LTCChange = 1;
        return settings;
    }

    // Columns run: 0 time, 1 air, 2 object and 3 reference temperature, 4 position, 5 previous
    // position. The cell must exist, since item() returns null for an empty slot and the result is
    // dereferenced unchecked.
    static QString Cell(const TSaveMeasurementParamsWin& page, int row, int column)
    {
        return page.tableWidgetAdd->item(row, column)->text();
    }

    // Setting text from code ignores the item's editable flag and does no validation, so text that
    // is not a number can be planted. Decimals need the comma of the locale chosen in init().
    static void SetCell(TSaveMeasurementParamsWin& page, int row, int column, const QString& text)
    {
        page.tableWidgetAdd->item(row, column)->setText(text);
    }

    // The strings carry no zone, so they are read as local time, and a malformed one gives an
    // invalid QDateTime instead of an error.
    static QDateTime At(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }

    // Parent of every page. Pages live on the stack of a test function and so detach from it
    // before cleanup() runs; resetting it while one is alive would make Qt delete a stack object.
    std::unique_ptr<QWidget> Host;

private slots:
    // Qt Test calls this before each test function and again before each data row, so rows cannot
    // influence one another.
    void init()
    {
        Host = std::make_unique<QWidget>();
        // Russian formatting gives the decimal comma that the cell checks expect, such as "21,5"
        // for 21.5.
        AppLocale = QLocale(QLocale::Russian, QLocale::Russia);
        AppLocale.setNumberOptions(QLocale::OmitGroupSeparator);
        LastTempAir = LastTempObj = LastTempRef = 20.0;
    }

    // Runs after failed cases too, so the changed locale does not outlive the case.
    void cleanup()
    {
        Host.reset();
        ResetAppLocale();
    }

    void columnsPerType_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("shown"); // one digit per column 1..5
        // Read from the left: 11010 shows columns 1, 2 and 4 and hides 3 and 5.
        QTest::newRow("turns ratio") << 1 << "11010";
        QTest::newRow("vector group") << 2 << "11000";
        QTest::newRow("winding resistance") << 3 << "11110";
        QTest::newRow("DRM") << 8 << "11011";
        QTest::newRow("FRSL") << 9 << "11010";
        QTest::newRow("demagnetization") << 10 << "11000";
        QTest::newRow("cooling") << 11 << "11000";
    }

    void columnsPerType()
    {
        QFETCH(int, mode);
        QFETCH(QString, shown);
        TTestsScheduler program(nullptr, nullptr, 0);
        BuildProgram(program, mode, {At("2026-03-02T09:05:07"), At("2026-03-02T09:06:00")});
        TMeasurementSettingsStruct settings = Settings(mode);
        TSaveMeasurementParamsWin page(Host.get());
        page.SetSteps(&program, QString(), &settings, nullptr);
        // BuildProgram added four steps here, two with results, one without and a final stop; only
        // the two with results become rows.
        QCOMPARE(page.tableWidgetAdd->rowCount(), 2);
        QString got;
        for (int column = 1; column <= 5; ++column)
            got += page.tableWidgetAdd->isColumnHidden(column) ? '0' : '1';
        QCOMPARE(got, shown);
        // The time cell shows the clock time without the date and, as checked below, cannot be
        // edited.
        QCOMPARE(Cell(page, 0, 0), QStringLiteral("09:05:07"));
        QCOMPARE(Cell(page, 0, 1), QStringLiteral("21,5"));
        QVERIFY(!(page.tableWidgetAdd->item(0, 0)->flags() & Qt::ItemIsEditable));
        // The last SetSteps argument, the norms of the test, was null, so there is nothing to
        // copy.
        QVERIFY(!page.pushButton_Copy->isEnabled());
    }

    void changerWordAndSignedPositions_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("adjust");
        QTest::addColumn<QString>("header");
        QTest::newRow("on-load") << 1 << 0 << "Положение\nРПН";
        // LTCChange is decided first: adjust bit 0 alone would give the on-load word, yet the
        // value 2 yields the off-circuit one.
        QTest::newRow("off-circuit before the adjust bits") << 2 << 1 << "Положение\nПБВ";
        // The value 3 has both bits set and bit 0 wins; the next row, 2, has only bit 1.
        QTest::newRow("adjust bit 0") << 0 << 3 << "Положение\nРПН";
        QTest::newRow("adjust bit 1") << 0 << 2 << "Положение\nПБВ";
        QTest::newRow("no changer") << 0 << 0 << "";
    }

    void changerWordAndSignedPositions()
    {
        QFETCH(int, change);
        QFETCH(int, adjust);
        QFETCH(QString, header);
        TTestsScheduler program(nullptr, nullptr, 0);
        BuildProgram(program, 1, {At("2026-03-02T09:05:07")});
        TMeasurementSettingsStruct settings = Settings(1);
        settings.LTCChange = change;
        settings.LTCAdjust = adjust;
        TSaveMeasurementParamsWin page(Host.get());
        page.SetSteps(&program, QString(), &settings, nullptr);
        QCOMPARE(page.tableWidgetAdd->isColumnHidden(4), header.isEmpty());
        if (!header.isEmpty())
            QCOMPARE(page.tableWidgetAdd->horizontalHeaderItem(4)->text(), header);
        // The position is written to its cell even in the "no changer" row, where the column is
        // hidden.
        QCOMPARE(Cell(page, 0, 4), QStringLiteral("-2"));
    }

    void headerCopiesTheCurrentRowDown()
    {
        TTestsScheduler program(nullptr, nullptr, 0);
        BuildProgram(program, 3, {At("2026-03-02T09:05:07"), At("2026-03-02T09:06:00"), At("2026-03-02T09:07:00")});
        TMeasurementSettingsStruct settings = Settings(3);
        TSaveMeasurementParamsWin page(Host.get());
        page.SetSteps(&program, QString(), &settings, nullptr);
        SetCell(page, 2, 2, QStringLiteral("41,5"));
        // The copy takes its value from the current row, so the edited row 2 has to be made
        // current before the header is clicked.
        page.tableWidgetAdd->setCurrentCell(2, 2);
        page.onSectionClicked(4); // not a temperature: nothing
        page.onSectionClicked(0);
        QCOMPARE(Cell(page, 0, 4), QStringLiteral("-2"));
        QCOMPARE(Cell(page, 1, 4), QStringLiteral("-1"));
        // Emitting the header's own signal checks that it is connected to the slot, which the two
        // direct calls above do not.
        page.tableWidgetAdd->horizontalHeader()->sectionClicked(2);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(Cell(page, row, 2), QStringLiteral("41,5"));
        QCOMPARE(Cell(page, 0, 1), QStringLiteral("21,5"));
    }

    // Every row must convert before anything is written; a hidden column keeps the stored value
    // and the last entered temperature.
    void readsAreAllOrNothing()
    {
        TTestsScheduler program(nullptr, nullptr, 0);
        BuildProgram(program, 1, {At("2026-03-02T09:05:07"), At("2026-03-02T09:06:00")});
        TMeasurementSettingsStruct settings = Settings(1);
        TSaveMeasurementParamsWin page(Host.get());
        page.SetSteps(&program, QStringLiteral("старый"), &settings, nullptr);
        QCOMPARE(page.plainTextEdit_Comment->toPlainText(), QStringLiteral("старый"));
        SetCell(page, 0, 1, QStringLiteral("17,5"));
        // Row 0 is valid and row 1 is not, so a reader that wrote row by row would already have
        // stored 17.5 before failing.
        SetCell(page, 1, 1, QStringLiteral("abc"));
        page.plainTextEdit_Comment->setPlainText(QStringLiteral("новый"));
        // A marker value: the failed read must leave the caller's comment alone although the edit
        // box holds new text.
        QString comment = QStringLiteral("untouched");
        QVERIFY(!page.GetSteps(&program, &comment, &settings));
        QCOMPARE(comment, QStringLiteral("untouched"));
        QCOMPARE(program.GetStep(3)->Add_TempAir, 21.5);
        QCOMPARE(LastTempAir, 20.0);

        SetCell(page, 1, 1, QStringLiteral("18,5"));
        SetCell(page, 1, 4, QStringLiteral("-7"));
        QVERIFY(page.GetSteps(&program, &comment, &settings));
        QCOMPARE(comment, QStringLiteral("новый"));
        QCOMPARE(program.GetStep(3)->Add_TempAir, 17.5);
        QCOMPARE(program.GetStep(4)->Add_TempAir, 18.5);
        QCOMPARE(program.GetStep(4)->Add_LTC_Pos, -7);
        // The reference temperature and the previous position were hidden: kept.
        QCOMPARE(program.GetStep(4)->Add_TempRef, 75.0);
        QCOMPARE(program.GetStep(4)->Add_Prev_OLTC_Pos, 4);
        // With 17.5 in the first row and 18.5 in the second, the last row decides the remembered
        // temperature.
        QCOMPARE(LastTempAir, 18.5);
        QCOMPARE(LastTempObj, 30.0);
        // Step 4 holds 75 in its hidden reference column, but the remembered value stays at the 20
        // set in init().
        QCOMPARE(LastTempRef, 20.0);
    }

    void singleResultWithoutSettings()
    {
        TMeasurementResultsAddStruct result;
        result.Add_TempAir = 12;
        result.Add_Prev_OLTC_Pos = 9;
        TSaveMeasurementParamsWin page(Host.get());
        // Without settings there is no measurement type to go by: the norms frame disappears, the
        // position column stays and the previous position is hidden, so its 9 must survive the
        // read.
        page.SetResult(&result, QString(), nullptr, nullptr);
        QVERIFY(page.frame_Norms->isHidden());
        QVERIFY(page.tableWidgetAdd->isColumnHidden(5));
        QVERIFY(!page.tableWidgetAdd->isColumnHidden(4));
        // An empty cell counts as a failed conversion, not as zero, and the stored 12 remains.
        SetCell(page, 0, 1, QString());
        QVERIFY(!page.GetResult(&result, nullptr, nullptr));
        QCOMPARE(result.Add_TempAir, 12.0);
        SetCell(page, 0, 1, QStringLiteral("13,5"));
        QVERIFY(page.GetResult(&result, nullptr, nullptr));
        QCOMPARE(result.Add_TempAir, 13.5);
        QCOMPARE(result.Add_Prev_OLTC_Pos, 9);
    }

    void normsCombo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("normsMode");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<int>("storedMode");
        QTest::newRow("none") << QString() << 0 << 0 << QString() << 0;
        QTest::newRow("hand-entered") << "Заданные пользователем" << 1 << 1 << "Заданные пользователем" << 1;
        // The name matches no template, so the combo falls back to index 1 and reading back
        // replaces the name with the hand-entered one.
        QTest::newRow("a template that is gone stays as hand-entered")
            << "Удалённый шаблон" << 1 << 1 << "Заданные пользователем" << 1;
    }

    void normsCombo()
    {
        QFETCH(QString, name);
        QFETCH(int, normsMode);
        QFETCH(int, index);
        QFETCH(QString, storedName);
        QFETCH(int, storedMode);
        TDatabaseEnv env;
        TTestsScheduler program(nullptr, nullptr, 0);
        BuildProgram(program, 1, {At("2026-03-02T09:05:07")});
        TMeasurementSettingsStruct settings = Settings(1);
        settings.Name = name;
        // The cast reaches the TestMode of the norms base; settings.TestMode without it is the
        // measurement type. A norms mode of 0 goes with having no norms.
        static_cast<TNormsStruct&>(settings).TestMode = normsMode;
        settings.TurnsRatio_Calculated = 0.7;
        TSaveMeasurementParamsWin page(Host.get());
        page.SetSteps(&program, QString(), &settings, nullptr);
        QVERIFY(!page.frame_Norms->isHidden());
        QCOMPARE(page.comboBox_Norms->currentIndex(), index);
        QCOMPARE(page.doubleSpinBox_Norms0->isEnabled(), index > 0);
        // The stored limit is shown even when index 0 disables the box, and the read below returns
        // it unchanged in every row.
        QCOMPARE(page.doubleSpinBox_Norms0->value(), 0.7);
        QVERIFY(page.label_Norms2->isHidden());
        QVERIFY(page.GetSteps(&program, nullptr, &settings));
        QCOMPARE(settings.Name, storedName);
        QCOMPARE(static_cast<TNormsStruct&>(settings).TestMode, storedMode);
        QCOMPARE(settings.TurnsRatio_Calculated, 0.7);
    }

    void editingANormMakesItHandEnteredAndCopyShowsTheTests()
    {
        TDatabaseEnv env;
        TTestsScheduler program(nullptr, nullptr, 0);
        BuildProgram(program, 1, {At("2026-03-02T09:05:07")});
        TMeasurementSettingsStruct settings = Settings(1);
        TMeasurementSettingsStruct test = Settings(1);
        test.Name = QStringLiteral("Заданные пользователем");
        static_cast<TNormsStruct&>(test).TestMode = 1;
        test.TurnsRatio_Calculated = 1.5;
        TSaveMeasurementParamsWin page(Host.get());
        // The fourth argument supplies the norms of the test. They only enable the copy button;
        // the page opens with those of the measurement, hence index 0.
        page.SetSteps(&program, QString(), &settings, &test);
        QCOMPARE(page.comboBox_Norms->currentIndex(), 0);
        QVERIFY(page.pushButton_Copy->isEnabled());
        page.pushButton_Copy->click();
        QCOMPARE(page.comboBox_Norms->currentIndex(), 1);
        QCOMPARE(page.doubleSpinBox_Norms0->value(), 1.5);
        // The copy already moved the combo to index 1, so the check below shows that an edit keeps
        // it there.
        page.doubleSpinBox_Norms0->setValue(2.5);
        QCOMPARE(page.comboBox_Norms->currentIndex(), 1);
        QVERIFY(page.GetSteps(&program, nullptr, &settings));
        QCOMPARE(settings.TurnsRatio_Calculated, 2.5);
        QCOMPARE(settings.Name, QStringLiteral("Заданные пользователем"));
    }

    // The save: a file named by the first result's time, the last child of its test, and a
    // second save of the same program a new file.
    void saveWritesANewMeasurementEachTime()
    {
        TDatabaseEnv env;
        // The sample tree has to be on disk before Open(), and the tree has to be open before a
        // node can be looked up.
        env.WriteSampleTree();
        QVERIFY(env.Open());
        // The cast gives null both when the path is not found and when the node is of another
        // type, and QVERIFY then ends the case.
        auto* test = dynamic_cast<TTestLevel*>(DatabaseRoot->FindByDisplayPath(Sep + ProductName + Sep
            + QStringLiteral("Plant A") + Sep + QStringLiteral("T1") + Sep + QStringLiteral("Ratio")));
        QVERIFY(test);
        TTestsScheduler program(nullptr, nullptr, 0);
        BuildProgram(program, 1, {At("2026-03-02T09:05:07"), At("2026-03-02T09:06:00")});
        TMeasurementSettingsStruct settings = Settings(1);

        // Cancelled: nothing saved.
        TModalScript cancel({ExpectModalOf<TSaveMeasurementParamsWin>(
            [](TSaveMeasurementParamsWin* page) { page->FrameWin->ui.toolButton_Cancel->click(); })});
        QVERIFY(!SaveSteppedMeasurement(Host.get(), &program, &settings, test));
        cancel.Finish();

        // Shared by both saves, so that they differ only in what the first one left behind.
        const auto confirm = [](TSaveMeasurementParamsWin* page) {
            page->plainTextEdit_Comment->setPlainText(QStringLiteral("Проверка"));
            page->comboBox_Norms->setCurrentIndex(1);
            page->doubleSpinBox_Norms0->setValue(0.3);
            page->FrameWin->ui.toolButton_Ok->click();
        };
        TModalScript first({ExpectModalOf<TSaveMeasurementParamsWin>(confirm)});
        TMeasurementLevel* node = SaveSteppedMeasurement(Host.get(), &program, &settings, test);
        first.Finish();
        QVERIFY(node);
        // The first result's time, 09:05:07 on 2 March 2026, becomes 20260302_090507, followed by
        // a suffix for the measurement type.
        QCOMPARE(QFileInfo(node->Path).fileName(), QStringLiteral("measurement_20260302_090507_turnsratio.json"));
        QCOMPARE(test->Children.last(), node);
        QCOMPARE(node->Comment, QStringLiteral("Проверка"));
        QCOMPARE(test->DateTime, At("2026-03-02T09:05:07"));
        // Loading into fresh objects checks what reached the file, not what the node in memory
        // holds.
        TMeasurementSettingsStruct stored;
        QString comment;
        QVERIFY(LoadMeasurementFile(node->Path, &stored, nullptr, &comment, nullptr));
        QCOMPARE(comment, QStringLiteral("Проверка"));
        QCOMPARE(stored.Name, QStringLiteral("Заданные пользователем"));
        QCOMPARE(stored.TurnsRatio_Calculated, 0.3);

        TModalScript second({ExpectModalOf<TSaveMeasurementParamsWin>(confirm)});
        TMeasurementLevel* again = SaveSteppedMeasurement(Host.get(), &program, &settings, test);
        second.Finish();
        QVERIFY(again);
        // The name for 09:05:07 is taken, so the time in it moves on by one second to 090508; the
        // second result's 09:06:00 plays no part.
        QCOMPARE(QFileInfo(again->Path).fileName(), QStringLiteral("measurement_20260302_090508_turnsratio.json"));
        QVERIFY(QFileInfo::exists(node->Path));
        QCOMPARE(test->Children.last(), again);
    }

    // With no times the program holds only a measured step without results and the final stop. No
    // modal script is prepared, so the save must return null without opening its dialog.
    void nothingToSaveWithoutResults()
    {
        TTestsScheduler program(nullptr, nullptr, 0);
        BuildProgram(program, 1, {});
        TMeasurementSettingsStruct settings = Settings(1);
        TTestLevel* none = nullptr;
        QVERIFY(!SaveSteppedMeasurement(Host.get(), &program, &settings, none));
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestSaveMeasurementParams)
#include "tst_savemeasurementparams.moc"
