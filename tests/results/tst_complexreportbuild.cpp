// Complex reports on a database of the demonstration transformer: the sections, their order and
// header, the vibration rules, the selection window, and a complex report node saved as PDF.
#include "complexreport.h"
#include "complexreportlevel.h"
#include "constants.h"
#include "databaselevel.h"
#include "databaseseams.h"
#include "dblevel.h"
#include "dbtestkit.h"
#include "filedialogdriver.h"
#include "measurementfiles.h"
#include "measurementlevel.h"
#include "measurementsettingsstruct.h"
#include "modaldriver.h"
#include "objectlevel.h"
#include "reportdemo.h"
#include "reportfixture.h"
#include "reportwin.h"
#include "resultsservices.h"
#include "resultstable.h"
#include "selectreportwin.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testsscheduler.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTextBrowser>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
// Separates the levels of a display path. A full path also begins with it, so
// TDemoDatabase::Object() puts it before the product name as well as between the levels.
const QString Sep = QStringLiteral(" \u00BB ");
// Serves as the folder name, as the last step of the display path and as the text searched for in
// reports. Tests that count it expect exactly one occurrence, so it must not turn up inside other
// report text.
const QString ObjectName = QStringLiteral("Т-1");
// Base moment of the demo data. Vibration is dated one day later, FRSL two days and the saved
// report three, so the order by date is fixed and does not depend on the clock.
const QDateTime First(QDate(2026, 3, 5), QTime(9, 0));

// The proposed report file without the moment of the save in its name ("rep_complex_<date>_<time>.odt"
// gives "rep_complex.odt"): the type of report it names is what these tests look at.
QString WithoutMoment(const QString& fileName)
{
    QString name = fileName;
    // Removes the date and time stamp plus an optional counter, but only right before a lower-case
    // extension, which the lookahead leaves in place: "rep_complex_20260305_090000_2.odt" becomes
    // "rep_complex.odt". A name without such a stamp comes back unchanged.
    name.remove(QRegularExpression(QStringLiteral("_\\d{8}_\\d{6}(_\\d+)?(?=\\.[a-z]+$)")));
    return name;
}

// A vibration diagnosis standing in for the result windows' one.
struct TFakeVibrationReport : TVibrationDiagReport {
    bool Build(
        QString& html, TReportWin*, TMeasurementLevel* first, TMeasurementLevel* second, bool complexPart) override
    {
        ++Calls;
        // The order is kept as passed, because vibrationRules checks that the older measurement
        // arrives first.
        Pair = {first, second};
        ComplexPart = complexPart;
        // The text is filled in even when Succeeds is false, so a caller has to go by the returned
        // value and not by whether html is empty.
        html = QStringLiteral("<html><body><p>Диагностика прессовки</p></body></html>");
        return Succeeds;
    }
    bool Succeeds = true;
    int Calls = 0;
    bool ComplexPart = false;
    QPair<TMeasurementLevel*, TMeasurementLevel*> Pair;
};

// Answers every window a complex report opens while it lives, and keeps what the operator saw:
// messages are answered with their first button; the report frame with Cancel, or with OK and
// then the file dialog with a path and filter (an empty path cancels the dialog). Each modal
// window is answered from inside its own loop, once it has been shown.
class TReportAnswerer : public QObject
{
public:
    // Must exist before the call that opens the windows, since that call blocks inside their modal
    // loops. The filter alone decides between Cancel and OK in the report frame. A non-empty
    // filter with an empty path presses OK and then cancels the file dialog, which records the
    // proposed name without saving anything.
    explicit TReportAnswerer(const QString& savePath = QString(), const QString& filter = QString())
        : SavePath(savePath)
        , Filter(filter)
    {
        // A filter on the application object sees the events of every widget, so windows created
        // deep inside the report code are caught without a pointer to them.
        qApp->installEventFilter(this);
    }
    ~TReportAnswerer() override { qApp->removeEventFilter(this); }

    // Plain text of the report frame shown last. It stays empty when no frame was opened, which
    // missingComplexTemplateIsNamed relies on.
    QString Report;
    QStringList Messages;
    // File name the save dialog offered, without its moment. It stays empty when no file dialog
    // was opened.
    QString ProposedFile;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The widget check has to come before the static_cast, because the filter also receives
        // events of objects that are not widgets.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto window = static_cast<QWidget*>(watched);
            if (window->isWindow() && window->isModal()) {
                // The answer waits for the next turn of the event loop, when the window's own loop
                // is running; closing it during its Show event would come too early. Having this
                // as context drops the call if the answerer is gone, and the QPointer covers a
                // window deleted in the meantime.
                QTimer::singleShot(0, this, [this, shown = QPointer<QWidget>(window)] {
                    if (shown && shown->isVisible())
                        Answer(shown);
                });
            }
        }
        // The event is passed on and not swallowed, so the window is shown as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    // Can be entered again while it is still running: the OK click in the report frame opens the
    // file dialog, whose Show event schedules another Answer inside that dialog's loop. The outer
    // click returns only after the dialog is closed. Modal windows of other kinds are left open
    // for whoever expects them.
    void Answer(QWidget* modal)
    {
        if (auto box = qobject_cast<QMessageBox*>(modal)) {
            Messages.append(box->text());
            box->buttons().first()->click();
        } else if (auto dialog = qobject_cast<QFileDialog*>(modal)) {
            // Read before the dialog is answered, while it still holds the proposed name and not
            // SavePath. value(0) gives an empty string if nothing is selected.
            ProposedFile = WithoutMoment(QFileInfo(dialog->selectedFiles().value(0)).fileName());
            if (SavePath.isEmpty())
                dialog->reject();
            else
                ChooseFile(dialog, SavePath, Filter);
        } else if (auto frame = qobject_cast<TTemplateWin*>(modal)) {
            // The text is taken before a button is clicked, since the click may close the frame
            // and take its contents with it.
            if (auto window = frame->findChild<TReportWin*>())
                Report = window->textBrowser->toPlainText();
            if (Filter.isEmpty())
                frame->ui.toolButton_Cancel->click();
            else
                frame->ui.toolButton_Ok->click();
        }
    }

    QString SavePath;
    QString Filter;
};

// A plant with one transformer, written to disk and then opened as a database. The constructor
// only writes files; the tree exists after Open(). A test that needs more files adds them between
// the two, as complexReportNodeSavedAsPdf does. Object() and the measurement lookups find nothing
// before that.
class TDemoDatabase
{
public:
    TDemoDatabase()
    {
        Env.WritePlant(QStringLiteral("Plant"));
        // An empty directory name marks a failed write, and Open() then returns false.
        ObjectDir = WriteReportDemoObject(Env.Path(QStringLiteral("Plant")), ObjectName, First);
        // Vibration measurements and an FRSL test of their own.
        Env.WriteTest(
            QStringLiteral("Plant/") + ObjectName + QStringLiteral("/vibration"), QStringLiteral("Вибрация"), 7, First);
        // Three measurements one minute apart, at 09:00, 09:01 and 09:02 on 6 March 2026. The
        // distinct times give Measurements(7) a definite order, and three is one more than a
        // vibration report accepts.
        for (int n = 0; n < 3; ++n) {
            const QDateTime date = First.addDays(1).addSecs(60 * n);
            Env.WriteMeasurement(QStringLiteral("Plant/") + ObjectName + QStringLiteral("/vibration"), date,
                QStringLiteral("vibration"), TDbFixture::VibrationFile(12, n == 0 ? 5 : 80, date));
        }
        // The FRSL measurement is a copy of the demo short-circuit measurement with its test mode
        // changed to 9, so its contents stay readable without a generator of its own.
        const QString scTest = SanitizeName(ReportDemoTestName(TDevice::Test_ShortCircuitVoltage));
        const QDir scDir(ObjectDir + QLatin1Char('/') + scTest);
        const QString scFile = scDir.entryList({QStringLiteral("measurement_*.json")}).value(0);
        QJsonObject frsl = Env.ReadJson(
            QStringLiteral("Plant/") + ObjectName + QLatin1Char('/') + scTest + QLatin1Char('/') + scFile);
        // toObject() returns copies, so the change has to be written back from the inside out:
        // MEAS into SETTINGS, then SETTINGS into the file's object. Without either insert the copy
        // would keep the short-circuit mode.
        QJsonObject settings = frsl.value(QStringLiteral("SETTINGS")).toObject();
        QJsonObject meas = settings.value(QStringLiteral("MEAS")).toObject();
        meas.insert(QStringLiteral("TestMode"), 9);
        settings.insert(QStringLiteral("MEAS"), meas);
        frsl.insert(QStringLiteral("SETTINGS"), settings);
        Env.WriteTest(
            QStringLiteral("Plant/") + ObjectName + QStringLiteral("/frsl"), QStringLiteral("FRSL"), 9, First);
        Env.WriteMeasurement(QStringLiteral("Plant/") + ObjectName + QStringLiteral("/frsl"), First.addDays(2),
            QStringLiteral("frsl"), frsl);
    }
    // The order matters: Object() looks in the tree that Env.Open() loads, and its result confirms
    // that the transformer was found there.
    bool Open() { return !ObjectDir.isEmpty() && Env.Open() && Object(); }
    TObjectLevel* Object() const
    {
        // Gives null when no database is open, when the path leads nowhere, or when the level
        // found is not an object, so callers can test a single pointer.
        return DatabaseRoot ? dynamic_cast<TObjectLevel*>(DatabaseRoot->FindByDisplayPath(
                   Sep + ProductName + Sep + QStringLiteral("Plant") + Sep + ObjectName))
                            : nullptr;
    }
    // The measurements of one type, oldest first.
    QList<TMeasurementLevel*> Measurements(int type) const
    {
        QList<TMeasurementLevel*> found;
        TObjectLevel* object = Object();
        // The null checks sit in the loop conditions: a missing object gives an empty list, and a
        // child that is not a test, such as a complex report node, is passed over.
        for (int i = 0; object && i < object->ChildCount(); ++i) {
            auto test = dynamic_cast<TTestLevel*>(object->Child(i));
            for (int j = 0; test && j < test->ChildCount(); ++j) {
                // The measurement's own mode decides, not the type of the test that holds it.
                if (auto m = dynamic_cast<TMeasurementLevel*>(test->Child(j)); m && m->TestMode == type)
                    found.append(m);
            }
        }
        // Sorting by date makes the result independent of the order in which the tree lists its
        // children. Tests index into this list and count on the oldest being first.
        std::sort(found.begin(), found.end(), [](auto a, auto b) { return a->DateTime < b->DateTime; });
        return found;
    }
    // The oldest measurement of the type, or null when there is none, because value(0) of an empty
    // pointer list is a null pointer.
    TMeasurementLevel* Measurement(int type) const { return Measurements(type).value(0); }

    TDatabaseEnv Env;
    QString ObjectDir;
};

// The threads of this process as the kernel lists them, those still on their way out included.
int ProcessThreads()
{
    // Linux lists one directory per thread of the process here. Where the path does not exist the
    // count is 0, so a comparison of two counts still holds.
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}
} // namespace

// The selection window of a complex report over the demo database, in its frame.
struct TSelectionRig {
    // Declared before Frame and so destroyed after it: the window inside the frame was given a
    // pointer to an object of this database.
    TDemoDatabase Db;
    TTemplateWin Frame{nullptr};
    TSelectReportWin* Window = nullptr;
    QLineEdit* Name = nullptr;
    QTableWidget* Methods = nullptr;
    QTableWidget* Meas = nullptr;

    // Must return true before the pointers above are used. The three widgets are found by object
    // name, so a renamed widget gives null and fails here instead of crashing a test later.
    bool Open()
    {
        if (!Db.Open())
            return false;
        Window = new TSelectReportWin(Frame.ui.widgetBase);
        Frame.SetContent(Window);
        const std::vector<int> order(ComplexReportOrder.begin(), ComplexReportOrder.end());
        Window->SetReport(Db.Object(), order, nullptr);
        Name = Window->findChild<QLineEdit*>(QStringLiteral("lineEdit_Name"));
        Methods = Window->findChild<QTableWidget*>(QStringLiteral("tableWidget_Method"));
        Meas = Window->findChild<QTableWidget*>(QStringLiteral("tableWidget_Meas1"));
        return Name && Methods && Meas;
    }
};

// A test that needs a database makes its own TDemoDatabase, so files deleted in one test do not
// affect another. The report templates, the file filter and the vibration hook are shared by the
// whole process; a test that changes one of them has to put it back or rely on init().
class TestComplexReportBuild : public QObject
{
    Q_OBJECT

    int ThreadsAtStart = 0;

private slots:
    void initTestCase()
    {
        // Taken before anything else runs, as the baseline that cleanupTestCase waits to get back
        // to.
        ThreadsAtStart = ProcessThreads();
        // Test mode sends QStandardPaths to separate locations, so the settings and data of the
        // user running the tests are left alone.
        QStandardPaths::setTestModeEnabled(true);
        UsePlainLocale();
        QVERIFY(CopyRealTemplates());
    }

    // Painting the reports' charts fills large areas in the global thread pool. Its threads end
    // only when the application object goes, just before the leak check stops the process to
    // scan it; one still leaving then, on a busy machine, crashed the check. They are ended here
    // and awaited until the kernel no longer lists them.
    void cleanupTestCase()
    {
        QThreadPool::globalInstance()->waitForDone();
        // The condition is polled for up to two minutes. It accepts fewer threads than at the
        // start, since one counted then may have ended as well.
        QTRY_VERIFY_WITH_TIMEOUT(ProcessThreads() <= ThreadsAtStart, 120000);
    }

    void init()
    {
        // Runs before each test function and each data row, so a filter remembered from one save
        // does not carry over to the next test.
        ReportFileFilter.clear();
        // The fake diagnosis lives on a test's stack, and a failed check returns from the test
        // before its own reset. Clearing the hook here keeps the next test from calling a
        // destroyed object.
        TResultsSeams::VibrationReports.Fill(nullptr);
    }

    void sectionsFollowTheTestOrder()
    {
        TDemoDatabase db;
        QVERIFY(db.Open());
        TMeasurementLevel* ratio = db.Measurement(1);
        TMeasurementLevel* resistance = db.Measurement(3);
        QVERIFY(ratio && resistance);
        // Chosen in the other order: the sections still follow the test types.
        TReportSelection selection;
        selection.insert(3, resistance);
        selection.insert(1, ratio);
        TReportAnswerer seen;
        // The answerer presses Cancel in the report frame, and true is still expected: the result
        // tells whether the report was built and shown, not whether it was saved.
        QVERIFY(BuildComplexReport(nullptr, db.Object(), &selection));
        QVERIFY(seen.Messages.isEmpty());
        const int title = seen.Report.indexOf(QStringLiteral("Комплексный отчёт по результатам испытаний"));
        const int object = seen.Report.indexOf(ObjectName);
        const int ratioSection = seen.Report.indexOf(QStringLiteral("КТ номинальный"));
        const int resistanceSection = seen.Report.indexOf(QStringLiteral("R привед., Ом"));
        // indexOf gives -1 for missing text. The title is checked against 0 and each later mark
        // must lie beyond the one before, so this single chain proves both presence and order.
        QVERIFY2(title >= 0 && object > title && ratioSection > object && resistanceSection > ratioSection,
            qPrintable(seen.Report));
        // The object is named once, at the top.
        QCOMPARE(seen.Report.count(ObjectName), 1);
        // The newest date of the chosen measurements is expected, whichever section it belongs to.
        const QString lastDate
            = AppLocale.toString(qMax(ratio->DateTime, resistance->DateTime).date(), QLocale::ShortFormat);
        QVERIFY(seen.Report.contains(QStringLiteral("Дата последнего измерения: ") + lastDate));
        QVERIFY(!seen.Report.contains(QStringLiteral("{")));
    }

    void everyReportOfTheDemonstrationTransformer()
    {
        TDemoDatabase db;
        QVERIFY(db.Open());
        TReportSelection selection;
        // Vibration is left out because it needs two measurements and a diagnosis, and init() has
        // emptied the diagnosis hook.
        for (const int type : ComplexReportOrder) {
            if (type != 7)
                selection.insert(type, db.Measurement(type == 2 ? 2 : type));
        }
        QCOMPARE(selection.size(), 7);
        TReportAnswerer seen;
        QVERIFY(BuildComplexReport(nullptr, db.Object(), &selection));
        QVERIFY2(seen.Messages.isEmpty(), qPrintable(seen.Messages.join('\n')));
        // One mark of each section, in the order of the test types.
        const QStringList marks = {QStringLiteral("КТ номинальный"), QStringLiteral("Группа паспортная"),
            QStringLiteral("R привед., Ом"), QStringLiteral("Намагниченность до"), QStringLiteral("P заводская, Вт"),
            QStringLiteral("Uк среднее"), QStringLiteral("Параметры привода")};
        int at = 0;
        for (const QString& mark : marks) {
            // Each search starts where the previous mark was found, so a mark that appears only
            // earlier counts as missing. With at never below 0, a result of -1 fails the check.
            const int found = seen.Report.indexOf(mark, at);
            QVERIFY2(found >= at, qPrintable(mark));
            at = found;
        }
        QVERIFY(!seen.Report.contains(QLatin1Char('{')));
    }

    // The common header comes from the first test; the sections keep neither the plant and
    // transformer nor their labels and empty paragraphs.
    void headerComesFromTheFirstTest()
    {
        TDemoDatabase db;
        QVERIFY(db.Open());
        TMeasurementLevel* ratio = db.Measurement(1);
        TReportSelection selection;
        // The resistance is inserted first on purpose: the first test in the header is the first
        // in report order, not the first one chosen.
        selection.insert(3, db.Measurement(3));
        selection.insert(1, ratio);
        TReportAnswerer seen;
        QVERIFY(BuildComplexReport(nullptr, db.Object(), &selection));
        TMeasurementSettingsStruct settings;
        TTestsScheduler program(nullptr, db.Object(), 0);
        // Loading the same file here gives the expected date independently of the report. It has
        // to come before GetFirstMeasurementTime(), since the scheduler gets its data from this
        // call.
        QVERIFY(LoadMeasurementFile(ratio, &settings, &program, nullptr, nullptr));
        const QString head = QStringLiteral("Первое испытание: ") + TestTypeCaption(1);
        const QString date = AppLocale.toString(program.GetFirstMeasurementTime(), QLocale::ShortFormat);
        const int at = seen.Report.indexOf(head);
        QVERIFY2(at >= 0 && at < seen.Report.indexOf(QStringLiteral("КТ номинальный")), qPrintable(seen.Report));
        QVERIFY2(seen.Report.contains(QStringLiteral("дата измерения: ") + date), qPrintable(seen.Report));
        QCOMPARE(seen.Report.count(QStringLiteral("Объект:")), 1);
    }

    void sectionsKeepNoEmptyHeaderParagraph()
    {
        TDemoDatabase db;
        QVERIFY(db.Open());
        for (const int type : ComplexReportOrder) {
            if (type == 7)
                continue;
            TMeasurementSettingsStruct settings;
            TTestsScheduler program(nullptr, db.Object(), 0);
            QVERIFY(LoadMeasurementFile(db.Measurement(type), &settings, &program, nullptr, nullptr));
            auto table = std::make_unique<TResultsTable>();
            table->Fill(db.Object(), &program, &settings);
            QString section;
            QVERIFY(table->BuildReport(section, nullptr, type, true));
            const QString name = TestTypeCaption(type);
            QVERIFY2(!section.contains(QStringLiteral("Объект:")), qPrintable(name));
            QVERIFY2(!section.contains(ObjectName), qPrintable(name));
            // The title is followed at once by the date: no paragraph is left where the names were.
            const QString title = QStringLiteral("</h1>\n");
            // The comparison starts just past the heading. The searched text is 6 characters long,
            // so a heading end found at 40 compares from 46, and any paragraph left in between
            // would fail.
            QVERIFY2(
                section.mid(section.indexOf(title) + title.size()).startsWith(QStringLiteral("<p>Дата измерения:")),
                qPrintable(name));
        }
    }

    // Without a test section read, the top still names the transformer and claims no test.
    void headerWithoutATestSection()
    {
        TDemoDatabase db;
        QVERIFY(db.Open());
        TFakeVibrationReport diagnosis;
        TResultsSeams::VibrationReports.Fill(&diagnosis);
        TMeasurementLevel* ratio = db.Measurement(1);
        // The file is deleted after Open(), so the measurement is still in the tree and can be
        // chosen, but its section cannot be read. Only the vibration section is left.
        QVERIFY(QFile::remove(ratio->Path));
        TReportSelection selection;
        const QList<TMeasurementLevel*> measured = db.Measurements(7);
        // The newer one goes in first: a plain insert into a multi-map puts the latest value ahead
        // of others with the same key, so the pair ends up oldest first.
        selection.insert(7, measured[1]);
        selection.insert(7, measured[0]);
        selection.insert(1, ratio);
        TReportAnswerer seen;
        QVERIFY(BuildComplexReport(nullptr, db.Object(), &selection));
        TResultsSeams::VibrationReports.Fill(nullptr);
        QCOMPARE(seen.Report.count(ObjectName), 1);
        QVERIFY2(!seen.Report.contains(QLatin1Char('{')), qPrintable(seen.Report));
        QVERIFY2(!seen.Report.contains(QStringLiteral("Первое испытание")), qPrintable(seen.Report));
        QVERIFY(seen.Report.contains(QStringLiteral("Диагностика прессовки")));
    }

    void oneMeasurementIsItsOwnReport()
    {
        TDemoDatabase db;
        QVERIFY(db.Open());
        TReportSelection selection;
        selection.insert(4, db.Measurement(4));
        // The "-" only makes the filter non-empty, so that OK is pressed. It is never used as a
        // filter, because the empty path cancels the file dialog.
        TReportAnswerer seen(QString(), QStringLiteral("-"));
        QVERIFY(BuildComplexReport(nullptr, db.Object(), &selection));
        // A single measurement gets the report of its own test type, with neither the common title
        // nor the complex file name.
        QVERIFY(!seen.Report.contains(QStringLiteral("Комплексный отчёт")));
        QVERIFY(seen.Report.contains(QStringLiteral("Uк среднее")));
        QCOMPARE(seen.ProposedFile, QStringLiteral("rep_shortcircuitvoltage.odt"));
    }

    void frslIsReportedInTheShortCircuitRow()
    {
        TDemoDatabase db;
        QVERIFY(db.Open());
        TReportSelection selection;
        // The key is the row of the selection and not the measurement's type: an FRSL measurement
        // of type 9 is entered under short circuit, 4.
        selection.insert(4, db.Measurement(9));
        selection.insert(10, db.Measurement(10));
        TReportAnswerer seen;
        QVERIFY(BuildComplexReport(nullptr, db.Object(), &selection));
        QVERIFY2(seen.Report.contains(QStringLiteral("FRSL тест в диапазоне частот от 25.0 до 100.0 Гц")),
            qPrintable(seen.Report));
        // Type 10 stands before type 4 here, so the sections do not follow the numeric order of
        // the selection's keys.
        QVERIFY(seen.Report.indexOf(QStringLiteral("Намагниченность до"))
            < seen.Report.indexOf(QStringLiteral("FRSL тест")));
    }

    void vibrationRules_data()
    {
        QTest::addColumn<int>("vibrations");
        QTest::addColumn<bool>("withRatio");
        QTest::addColumn<int>("hook"); // 0 none, 1 succeeding, 2 failing
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("three refused") << 3 << true << 1 << false << VibrationLoadHint << QString();
        QTest::newRow("one refused") << 1 << true << 1 << false << VibrationLoadHint << QString();
        QTest::newRow("two alone are the vibration report")
            << 2 << false << 1 << true << QString() << "rep_vibration.odt";
        QTest::newRow("two with another section") << 2 << true << 1 << true << QString() << "rep_complex.odt";
        // Leaving out the vibration section does not stop the report. The other section is shown,
        // and the proposed name stays that of a complex report because two kinds of test were
        // chosen.
        QTest::newRow("no diagnosis: section named")
            << 2 << true << 0 << true << "В отчёт не вошли:\nКонтроль прессовки обмоток: диагностика недоступна"
            << "rep_complex.odt";
        // The diagnosis tells the operator why itself; the report adds no second message.
        QTest::newRow("failed diagnosis abandons the report") << 2 << true << 2 << false << QString() << QString();
    }
    void vibrationRules()
    {
        QFETCH(int, vibrations);
        QFETCH(bool, withRatio);
        QFETCH(int, hook);
        QFETCH(bool, shown);
        QFETCH(QString, message);
        QFETCH(QString, proposed);
        TDemoDatabase db;
        QVERIFY(db.Open());
        TFakeVibrationReport diagnosis;
        // Hook 2 installs a diagnosis that fails, while hook 0 leaves the seam empty as init() set
        // it. These are different cases: a failure abandons the report, a missing diagnosis only
        // drops its section.
        diagnosis.Succeeds = hook == 1;
        if (hook != 0)
            TResultsSeams::VibrationReports.Fill(&diagnosis);
        TReportSelection selection;
        const QList<TMeasurementLevel*> measured = db.Measurements(7);
        // Guards the indexing below, which goes up to measured[2].
        QCOMPARE(measured.size(), 3);
        for (int n = 0; n < vibrations; ++n)
            selection.insert(selection.upperBound(7), 7, measured[n]);
        if (withRatio)
            selection.insert(1, db.Measurement(1));
        TReportAnswerer seen(QString(), QStringLiteral("-"));
        QCOMPARE(BuildComplexReport(nullptr, db.Object(), &selection), shown);
        QCOMPARE(seen.Messages, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(seen.ProposedFile, proposed);
        if (hook == 1 && vibrations == 2) {
            QCOMPARE(diagnosis.Calls, 1);
            QCOMPARE(diagnosis.Pair, qMakePair(measured[0], measured[1]));
            // Alone, the two measurements form a report of their own and the flag is false; beside
            // a ratio section it is true.
            QCOMPARE(diagnosis.ComplexPart, withRatio);
            QVERIFY(seen.Report.contains(QStringLiteral("Диагностика прессовки")));
        }
        TResultsSeams::VibrationReports.Fill(nullptr);
    }

    void unreadableMeasurementIsNamed()
    {
        TDemoDatabase db;
        QVERIFY(db.Open());
        TMeasurementLevel* ratio = db.Measurement(1);
        TMeasurementLevel* resistance = db.Measurement(3);
        // Deleting the file after Open() leaves a node that can be chosen but not read. The report
        // is expected to go on with the ratio section and name the resistance in one message.
        QVERIFY(QFile::remove(resistance->Path));
        TReportSelection selection;
        selection.insert(1, ratio);
        selection.insert(3, resistance);
        TReportAnswerer seen;
        QVERIFY(BuildComplexReport(nullptr, db.Object(), &selection));
        QCOMPARE(seen.Messages.size(), 1);
        QVERIFY2(seen.Messages.first().contains(TestTypeCaption(3))
                && seen.Messages.first().contains(QStringLiteral("не читается")),
            qPrintable(seen.Messages.first()));
        QVERIFY(seen.Report.contains(QStringLiteral("КТ номинальный")));
    }

    void missingComplexTemplateIsNamed()
    {
        TDemoDatabase db;
        QVERIFY(db.Open());
        // The template is deleted from the program directory all tests share, hence the copy made
        // again at the end.
        QVERIFY(QFile::remove(QDir(TestProgramDir()).filePath(QStringLiteral("report_complex.html"))));
        TReportSelection selection;
        // Two measurements are needed: one alone would be reported as its own test, without the
        // complex title.
        selection.insert(1, db.Measurement(1));
        selection.insert(3, db.Measurement(3));
        {
            TReportAnswerer seen;
            QVERIFY(!BuildComplexReport(nullptr, db.Object(), &selection));
            QCOMPARE(seen.Messages.size(), 1);
            QVERIFY(seen.Messages.first().contains(QStringLiteral("report_complex.html")));
            // Empty text shows that the report frame was never opened, so the operator sees the
            // message and nothing else.
            QVERIFY(seen.Report.isEmpty());
        }
        QVERIFY(CopyRealTemplates());
    }

    void captionOfAMeasurement()
    {
        TDBLevel parent(nullptr, QString(), QString());
        // Built by hand without a database or a file on disk, so the caption can draw only on what
        // the node itself holds: its date and its comment.
        TMeasurementLevel measurement(&parent, QStringLiteral("measurement_20240305_140700_drm.json"), 8,
            QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
        measurement.Comment = QStringLiteral("Tap 5");
        QCOMPARE(MeasurementCaption(&measurement), QStringLiteral("05.03.2024 14:07 (Tap 5)"));
        measurement.Comment.clear();
        QCOMPARE(MeasurementCaption(&measurement), QStringLiteral("05.03.2024 14:07"));
        QCOMPARE(MeasurementCaption(nullptr), QString());
    }

    void selectionWindow()
    {
        TSelectionRig rig;
        QVERIFY(rig.Open());
        TSelectReportWin* window = rig.Window;
        QLineEdit* name = rig.Name;
        QTableWidget* methods = rig.Methods;
        QTableWidget* meas = rig.Meas;
        QCOMPARE(name->text(), QStringLiteral("Комплексный отчёт"));
        QCOMPARE(methods->rowCount(), 9); // vibration takes two rows
        QCOMPARE(methods->item(0, 0)->text(), TestTypeCaption(1));
        QCOMPARE(meas->rowCount(), 1);

        // The vector group row offers turns-ratio measurements too.
        methods->setCurrentCell(1, 0);
        // setCurrentCell does not emit the click signal of the table, so the handler is called
        // directly. It fills the measurement table for the chosen row.
        window->on_MethodCellClicked(1, 0);
        QCOMPARE(meas->rowCount(), 2);
        meas->setCurrentCell(0, 1);
        window->on_MeasCellClicked(0, 1);
        QVERIFY(window->CurrentMethodMeasurement());
        QVERIFY(methods->cellWidget(1, 3)->isEnabled());

        // The short-circuit row offers the FRSL measurement.
        const int scRow = 5;
        // Confirms that row 5 really is the short-circuit row before it is used. The test type is
        // kept in the user data of the first column.
        QCOMPARE(methods->item(scRow, 0)->data(Qt::UserRole).toInt(), 4);
        methods->setCurrentCell(scRow, 0);
        window->on_MethodCellClicked(scRow, 0);
        QCOMPARE(meas->rowCount(), 2);

        TReportSelection selection;
        QVERIFY(window->GetSelection(&selection));
        // Opening the short-circuit row chose nothing, so only the earlier pick counts. It is
        // stored under the type of its row, 2.
        QCOMPARE(selection.size(), 1);
        QCOMPARE(selection.firstKey(), 2);

        // Another vector group row, then the first one cleared: nothing chosen is refused.
        static_cast<QToolButton*>(methods->cellWidget(1, 1))->click();
        // The button in column 1 adds a row of the same type directly below, at index 2. The one
        // in column 3 clears the choice of its row.
        QCOMPARE(methods->rowCount(), 10);
        QCOMPARE(methods->item(2, 0)->data(Qt::UserRole).toInt(), 2);
        static_cast<QToolButton*>(methods->cellWidget(1, 3))->click();
        QVERIFY(!window->GetSelection(&selection));
        QStringList texts;
        // Set up before onOkPressed(), which blocks until the message box is answered.
        WhenModalOf<QMessageBox>([&texts](QMessageBox* box) {
            texts.append(box->text());
            box->buttons().first()->click();
        });
        window->onOkPressed();
        QCOMPARE(texts, QStringList{QStringLiteral("Не выбрано ни одного измерения для комплексного отчёта!")});
    }

    // A report name that is empty once the blanks around it are gone is refused with the name
    // check's message and the window stays; a name is kept without the blanks around it.
    void blankReportNameIsRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept"); // empty: refused
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blanks") << "   "
                                << "";
        QTest::newRow("tabs") << "\t\t"
                              << "";
        // No-break spaces are not ASCII blanks, so this row fails if the check strips only
        // ordinary spaces and tabs.
        QTest::newRow("no-break spaces") << "\u00A0 \u00A0"
                                         << "";
        QTest::newRow("blanks around a name") << "  Для заказчика\t "
                                              << "Для заказчика";
    }

    void blankReportNameIsRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        TSelectionRig rig;
        QVERIFY(rig.Open());
        TDemoDatabase& db = rig.Db;
        TTemplateWin& frame = rig.Frame;
        TSelectReportWin* window = rig.Window;
        QLineEdit* name = rig.Name;
        QTableWidget* methods = rig.Methods;
        QTableWidget* meas = rig.Meas;
        // One measurement chosen: the name is all that could be refused.
        methods->setCurrentCell(1, 0);
        window->on_MethodCellClicked(1, 0);
        meas->setCurrentCell(0, 1);
        window->on_MeasCellClicked(0, 1);
        name->setText(typed);
        // Tells whether the frame closed with acceptance: 0 means the window stayed open for a
        // correction, 1 that the name was taken.
        QSignalSpy accepted(&frame, &QDialog::accepted);
        QStringList texts;
        QList<TModalExpectation> expected;
        if (kept.isEmpty())
            expected << ExpectMessage(&texts);
        {
            TModalScript script(expected);
            // Clicking the frame's own button covers the whole way from the frame to the window's
            // check, unlike selectionWindow, which calls the handler directly.
            frame.findChild<QToolButton*>(QStringLiteral("toolButton_Ok"))->click();
            script.Finish();
        }
        if (kept.isEmpty()) {
            QCOMPARE(texts, QStringList{QStringLiteral("Некорректное наименование !")});
            QCOMPARE(accepted.count(), 0);
            return;
        }
        QCOMPARE(accepted.count(), 1);
        // Starts with an empty name, so the name compared below can only have come from
        // GetReport().
        TComplexReportLevel report(db.Object(), QString(), QString());
        QVERIFY(window->GetReport(&report));
        QCOMPARE(report.LevelName, kept);
    }

    void complexReportNodeSavedAsPdf()
    {
        // A missing tool fails the test instead of skipping it, so the PDF check cannot drop out
        // unnoticed.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QFAIL("pdftotext is missing: run scripts/install-deps");
        TDemoDatabase db;
        // Gives a measurement's path relative to the transformer's folder, as "<test
        // folder>/<measurement file>", the form in which the saved report refers to its
        // measurements.
        const auto relative = [&db](int type) {
            const QString test = SanitizeName(ReportDemoTestName(type));
            const QString file = QDir(db.ObjectDir + QLatin1Char('/') + test)
                                     .entryList({QStringLiteral("measurement_*.json")})
                                     .value(0);
            return test + QLatin1Char('/') + file;
        };
        // Written before Open(), because the report node has to be on disk when the tree is
        // loaded.
        db.Env.WriteReport(QStringLiteral("Plant/") + ObjectName, First.addDays(3),
            TDbFixture::ReportFile(QStringLiteral("Отчёт для заказчика"),
                {{1, relative(TDevice::Test_TurnsRatio)}, {8, relative(TDevice::Test_DRM)}}, First.addDays(3)));
        InstallResultsServices();
        QVERIFY(TDatabaseSeams::Reports.IsFilled());
        QVERIFY(db.Open());
        TComplexReportLevel* node = nullptr;
        for (int i = 0; i < db.Object()->ChildCount() && !node; ++i)
            node = dynamic_cast<TComplexReportLevel*>(db.Object()->Child(i));
        QVERIFY(node);
        // Both relative paths were matched to measurements of the tree.
        QCOMPARE(node->Selection.size(), 2);
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("complex.pdf"));
        TReportAnswerer seen(pdf, QStringLiteral("Документ PDF (*.pdf)"));
        QVERIFY(node->View());
        // The proposed name still ends in .odt, since it is read before the answerer picks the PDF
        // path and filter.
        QCOMPARE(seen.ProposedFile, QStringLiteral("rep_complex.odt"));
        QProcess process;
        // The "-" sends the extracted text to standard output. Reading it back proves that the PDF
        // holds real text, which the file's existence alone would not.
        process.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY2(process.waitForFinished(60000) && process.exitCode() == 0,
            qPrintable(QStringLiteral("pdftotext exit %1: %2, file size %3")
                           .arg(process.exitCode())
                           .arg(QString::fromLocal8Bit(process.readAllStandardError()))
                           .arg(QFileInfo(pdf).size())));
        const QString text = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY2(text.contains(QStringLiteral("Комплексный отчёт по результатам испытаний")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Коэффициент трансформации")));
        QVERIFY(text.contains(QStringLiteral("Параметры привода")));
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the private slots in the
// order they are declared. The .moc include after it is required because the Q_OBJECT class is
// defined in a source file.
QTEST_MAIN(TestComplexReportBuild)
#include "tst_complexreportbuild.moc"
