// The frame shared by all reports: numbers, header, titles, row templates, picture names, and
// building and showing a report from the templates of the program directory.
#include "constants.h"
#include "modaldriver.h"
#include "plantlevel.h"
#include "reportdemo.h"
#include "reportfixture.h"
#include "reportgenerator.h"
#include "reportwin.h"
#include "templatewin.h"

#include <QMessageBox>
#include <QtTest>

// The tests share the program directory filled in initTestCase. The one that removes a template
// copies the set back at its end, so the order of the tests does not matter as long as it runs
// through. Value and title functions are checked directly, the rest through a filled
// TResultsTable.
class TestReportGenerator : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests: the expected numbers have a decimal point, and BuildReport reads
    // its templates from the program directory.
    void initTestCase()
    {
        UsePlainLocale();
        QVERIFY(CopyRealTemplates());
    }

    void formatResultValue_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("trim");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // The limits themselves still print as numbers: 1000.0 for code 6 and -90.0 for code 57.
        // Only a value beyond them, such as 1000.5 or -95.0, becomes the infinity sign.
        QTest::newRow("resistance at its limit") << 6 << false << 1000.0 << "1000.000000";
        QTest::newRow("resistance above its limit") << 6 << false << 1000.5 << "∞";
        QTest::newRow("difference below -90") << 57 << false << -95.0 << "∞";
        QTest::newRow("difference at -90") << 57 << false << -90.0 << "-90.000";
        // Trimming drops trailing zeros but leaves one decimal, so 20.0 does not become 20. Code 5
        // has no decimals at all, and the trim flag changes nothing there.
        QTest::newRow("trimmed keeps one decimal") << 35 << true << 20.0 << "20.0";
        QTest::newRow("trimmed") << 1 << true << 2.5 << "2.5";
        QTest::newRow("group never trimmed") << 5 << true << 11.0 << "11";
        QTest::newRow("progress rounds") << 22 << false << 3.7 << "4";
        QTest::newRow("ratio four decimals") << 4 << false << 1.0 << "1.0000";
        QTest::newRow("angle two decimals") << 3 << false << 1.5 << "1.50";
        QTest::newRow("percent") << int(ReportFormat_Percent) << false << 5.0 << "5.0";
        QTest::newRow("milliseconds trimmed") << int(ReportFormat_Millis) << true << 12.3 << "12.3";
        QTest::newRow("other codes three decimals") << 0 << false << 0.8333 << "0.833";
    }
    void formatResultValue()
    {
        QFETCH(int, code);
        QFETCH(bool, trim);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatResultValue(code, trim, value), text);
    }

    void pictureNamesCountInAComplexReport()
    {
        // A counter still at 0 gives the bare name; after two steps the prefix is 2_, which keeps
        // the sections of a complex report from sharing a picture file.
        TResultsTable table;
        QCOMPARE(table.PictureName(QStringLiteral("drm1")), QStringLiteral("drm1.png"));
        table.NextPictureNumber();
        table.NextPictureNumber();
        QCOMPARE(table.PictureName(QStringLiteral("drm1")), QStringLiteral("2_drm1.png"));
    }

    void headerNamesPlantsAndEscapesDataTexts()
    {
        // Plant names are joined from the outermost level inwards, with a comma between them.
        TPlantLevel outer(nullptr, QString(), QStringLiteral("Сети <Юг> & Co"));
        auto inner = new TPlantLevel(&outer, QString(), QStringLiteral("ПС Северная"));
        outer.AppendChild(inner);
        // The name holds a placeholder of its own. Its opening brace must come out as a character
        // code, or the later replacement of {DATE} would put the date into the object's name.
        auto object = new TObjectLevel(inner, QString(), QStringLiteral("Т-2 <!-- скрыто {DATE}"));
        inner->AppendChild(object);
        object->Brand = QStringLiteral("ТМ <100>");
        object->FactoryNumber = QStringLiteral("7 & 8");
        TMeasurementSettingsStruct settings;
        settings.TestMode = 1;
        TTestsScheduler program(nullptr, object, 0);
        TTestStep* step = program.AddStep(TTestStep::StepKind_Measured);
        // An average count of 1 makes the step count as measured; its Add_DateTime is the date
        // that the header prints in both {DATE} places.
        step->Results().Averages = 1;
        step->Add_DateTime = QDateTime(QDate(2024, 3, 5), QTime(14, 7));
        TResultsTable table;
        table.Fill(object, &program, &settings);
        QString html = QStringLiteral("{TEST}|{PLANT}|{OBJECT}|{DATE}|{DATE}");
        table.FillReportHeader(html, 0);
        // The expected date is formatted with the same locale object, so the check does not depend
        // on the short date format.
        const QString date = AppLocale.toString(step->Add_DateTime, QLocale::ShortFormat);
        QCOMPARE(html,
            QStringLiteral("Коэффициент трансформации ВН-НН|Сети &lt;Юг&gt; &amp; Co, ПС Северная|"
                           "Т-2 &lt;!-- скрыто &#123;DATE}<br>Марка: ТМ &lt;100&gt;<br>Заводской номер: 7 &amp; 8|")
                + date + QLatin1Char('|') + date);
    }

    void headerWithoutPlantAndDemagnetizationTitle()
    {
        TReportProgram p(10);
        p.Add({{ResultParam_MagnetisationStart, 0, 50}});
        QString html = QStringLiteral("{TEST}|{PLANT}|{OBJECT}");
        p.Fill().FillReportHeader(html, 0);
        QCOMPARE(html, QStringLiteral("Размагничивание||Т-1"));
    }

    void tapTexts_data()
    {
        QTest::addColumn<int>("testMode");
        QTest::addColumn<int>("windings");
        QTest::addColumn<int>("ltcChange");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("position");
        const QString head = QStringLiteral("Поло&shy;же&shy;ние ");
        // The transformer: on-load changer on HV, no-load changer on LV.
        QTest::newRow("winding resistance of HV") << 3 << 0 << 1 << head + "РПН"
                                                  << "7";
        QTest::newRow("winding resistance of LV") << 3 << 2 << 2 << head + "ПБВ"
                                                  << "7";
        // The three positions differ so that the source of each number shows. The switched changer
        // takes Add_LTC_Pos, 7; the other keeps its fixed setting, LTCPos 4 for on-load or PBVPos
        // 3 for no-load. Switching the on-load one thus gives 7 / 3, the no-load one 4 / 7, none 4
        // / 3.
        QTest::newRow("turns ratio HV-LV, on-load switched") << 1 << 0 << 1 << head + "РПН / ПБВ"
                                                             << "7 / 3";
        QTest::newRow("turns ratio HV-LV, no-load switched") << 1 << 0 << 2 << head + "РПН / ПБВ"
                                                             << "4 / 7";
        QTest::newRow("turns ratio HV-LV, none switched") << 1 << 0 << 0 << head + "РПН / ПБВ"
                                                          << "4 / 3";
        // A winding pair that is not known yields empty texts, as does a test type without tap
        // positions.
        QTest::newRow("turns ratio of an unknown pair") << 1 << 5 << 1 << QString() << QString();
        QTest::newRow("vector group tests one winding") << 2 << 0 << 1 << head + "РПН"
                                                        << "7";
        QTest::newRow("user measurement") << 256 << 0 << 1 << QString() << QString();
    }
    void tapTexts()
    {
        QFETCH(int, testMode);
        QFETCH(int, windings);
        QFETCH(int, ltcChange);
        QFETCH(QString, column);
        QFETCH(QString, position);
        TObjectParams object;
        object.OLTC = 0;
        object.NLTC = 2;
        TTestStep step;
        step.TestMode = testMode;
        step.Windings = windings;
        step.LTCChange = ltcChange;
        step.Add_LTC_Pos = 7;
        step.LTCPos = 4;
        step.PBVPos = 3;
        QCOMPARE(ReportTapColumnTitle(&step, &object), column);
        QCOMPARE(ReportTapPositionText(&step, &object), position);
        QCOMPARE(ReportTapColumnTitle(&step, nullptr), QString());
    }

    void windingTitle_data()
    {
        QTest::addColumn<int>("testMode");
        QTest::addColumn<int>("windings");
        QTest::addColumn<int>("arrangement");
        QTest::addColumn<QString>("title");
        // The same winding number reads differently by test type: 2 is the LV winding for a
        // resistance test, but the pair MV-LV for a short-circuit test.
        QTest::newRow("resistance of LV") << 3 << 2 << 3 << "НН";
        QTest::newRow("ratio HV-MV") << 1 << 1 << 3 << "ВН-СН";
        QTest::newRow("ratio MV-LV") << 4 << 2 << 3 << "СН-НН";
        // Arrangement 4 turns pair 0 into the one with the second LV winding.
        QTest::newRow("ratio to the second LV of a split winding") << 12 << 0 << 4 << "ВН-НН2";
        QTest::newRow("cooling has none") << 11 << 0 << 2 << "";
    }
    void windingTitle()
    {
        QFETCH(int, testMode);
        QFETCH(int, windings);
        QFETCH(int, arrangement);
        QFETCH(QString, title);
        TObjectParams object;
        object.Windings = arrangement;
        TMeasurementSettingsStruct settings;
        settings.TestMode = testMode;
        settings.Windings = windings;
        QCOMPARE(ReportWindingTitle(&settings, &object), title);
    }

    void rowTemplates_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("row");
        // The match ignores case and spans lines, but ends at the first closing tag, so the second
        // row is not swallowed.
        QTest::newRow("capitals, several lines")
            << "<table><TR Class=\"ROW_X\">\n<td>{V01}</td>\n</TR><tr class=\"ROW_X\">second</tr></table>"
            << "<TR Class=\"ROW_X\">\n<td>{V01}</td>\n</TR>";
        // The nested form "(.*?|\n)*" gives up on a long row; the lazy one keeps it.
        const QString cells = QStringLiteral("<td>{V01}</td>\n").repeated(20000);
        QTest::newRow("a long row") << "<table><tr class=\"ROW_X\">" + cells + "</tr></table>"
                                    << "<tr class=\"ROW_X\">" + cells + "</tr>";
    }
    void rowTemplates()
    {
        QFETCH(QString, html);
        QFETCH(QString, row);
        // rows works on html itself: Insert changes the string without being given it again, so
        // html must live as long as rows. Inserted rows take the template's place in the order of
        // the calls.
        TReportRows rows(html, QStringLiteral("ROW_X"));
        QVERIFY(rows.Found());
        QCOMPARE(rows.Template(), row);
        rows.Insert(QStringLiteral("<tr>1</tr>"));
        rows.Insert(QStringLiteral("<tr>2</tr>"));
        QVERIFY(html.startsWith(QStringLiteral("<table><tr>1</tr><tr>2</tr>")));
        // The second ROW_X row of the first case legitimately remains; in the long case no
        // template row may be left.
        QVERIFY(!html.contains(QStringLiteral("ROW_X\">")) || html.contains(QStringLiteral("second")));
    }

    void buildReportAddsItsChartsToTheWindow()
    {
        TReportProgram p(8);
        FillReportDemoProgram(8, &p.Scheduler, &p.Settings, &p.Object, 4);
        p.Fill();
        // With the picture count at 2, chart and reference must both be named 2_drm1.png;
        // differing names would leave the report without its picture.
        p.Table->PictureCount = 2;
        TTemplateWin frame(nullptr);
        auto window = new TReportWin(frame.ui.widgetBase);
        frame.SetContent(window);
        // Text already in the string has to stay in front, since a complex report is put together
        // by appending sections.
        QString out = QStringLiteral("before");
        QVERIFY(p.Table->BuildReport(out, window, 0, true));
        QCOMPARE(window->ImageNames, QStringList{QStringLiteral("2_drm1.png")});
        QVERIFY(out.startsWith(QStringLiteral("before<!DOCTYPE html>")));
        QVERIFY(out.contains(QStringLiteral("<img src=\"2_drm1.png\" ")));
        QVERIFY(!out.contains(QStringLiteral("{OBJECT}")) && !out.contains(QStringLiteral("{V11}")));
        QVERIFY(out.contains(QStringLiteral("1►2")));
        QVERIFY(frame.ui.toolButton_Ok->isEnabled());
    }

    void missingTemplateIsNamedToTheOperator()
    {
        const QString name = QStringLiteral("report_drm.html");
        QVERIFY(QFile::remove(QDir(TestProgramDir()).filePath(name)));
        TReportProgram p(8);
        FillReportDemoProgram(8, &p.Scheduler, &p.Settings, &p.Object, 2);
        p.Fill();
        QString out = QStringLiteral("kept");
        QVERIFY(!p.Table->BuildReport(out, nullptr, 0, false));
        QCOMPARE(out, QStringLiteral("kept"));

        QString shown;
        // The handler is set up before ShowReport, because the message box is modal and has to be
        // accepted while that call is still running.
        WhenModalOf<QMessageBox>([&shown](QMessageBox* box) {
            shown = box->text();
            box->accept();
        });
        p.Table->ShowReport(nullptr);
        QVERIFY(shown.contains(name));
        // Puts the removed template back for the tests that follow.
        QVERIFY(CopyRealTemplates());
    }

    void typeWithoutReportBuildsNothing()
    {
        // Type 11 has no report: the call answers false and adds nothing to the text.
        TReportProgram p(11);
        p.Fill();
        QString out;
        QVERIFY(!p.Table->BuildReport(out, nullptr, 11, false));
        QVERIFY(out.isEmpty());
    }
};

QTEST_MAIN(TestReportGenerator)
#include "tst_reportgenerator.moc"
