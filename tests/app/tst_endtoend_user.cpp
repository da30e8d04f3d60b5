// End to end, in process and offscreen: the real main menu with every seam installed, the
// emulated unit and a fixture database. An operator opens a user-defined measurement from the
// main menu's button, chooses the verification set of calculated parameters, runs the source
// through the start dialog, saves the record with a comment and opens it again from the database.

#include "appconfigstruct.h"
#include "calcparams.h"
#include "calculatedparamwin.h"
#include "constants.h"
#include "databaselevel.h"
#include "databasewin.h"
#include "endtoendkit.h"
#include "gridtexts.h"
#include "mainmenuwin.h"
#include "measurementlevel.h"
#include "modaldriver.h"
#include "objectparams.h"
#include "resultwin_user.h"
#include "savemeasurementparamswin.h"
#include "setupwin_usermeasurement.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testsschedulerwin.h"
#include "usersettingsstruct.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <cmath>

namespace {
// The window polls the emulated unit on its real 1.2 s timer; the limit only keeps a broken run
// from hanging the test.
constexpr int RunLimitMs = 120000;

const QString PlantName = QStringLiteral("Подстанция Южная");
const QString ObjectName = QStringLiteral("Т-3");
const QString Comment = QStringLiteral("Проверка e2e");

// The verification set of the chooser, as the user settings keep it.
const QList<int> VerificationSet{
    0x11300, 0x11311, 0x11322, 0x11333, 0x11344, 0x11355, 0x11801, 0x11812, 0x11820, 0x11834, 0x11845, 0x11853};

TModalExpectation AnswerSetupPage(bool accept)
{
    return ExpectModalOf<TSetupWin_UserMeasurement>([accept](TSetupWin_UserMeasurement* page) {
        auto* frame = qobject_cast<TTemplateWin*>(page->window());
        (accept ? frame->ui.toolButton_Ok : frame->ui.toolButton_Cancel)->click();
    });
}

QList<int> StoredChoice(const QString& databaseDir)
{
    QFile file(QDir(databaseDir).filePath(UserSettingsFileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<int> codes;
    for (const QJsonValue& code : QJsonDocument::fromJson(file.readAll()).object().value("CALCUSERDATA").toArray())
        if (code.toInt() != 0)
            codes << code.toInt();
    return codes;
}
} // namespace

class TestEndToEndUser : public QObject
{
    Q_OBJECT

private slots:
    void userMeasurementFromTheMainMenu()
    {
        TEndToEndProgram program;
        QVERIFY(!program.AddSelectedTransformer(PlantName, ObjectName, NameplateJson(TObjectParams())).isEmpty());
        QVERIFY(program.Start());
        QVERIFY(!DatabaseRoot->CurrentTest);

        // ---- the user button: a new test, its window, then its settings page again ----
        TTestLevel* test = nullptr;
        QStringList liveData;  // the data table when saved
        QStringList liveCalc;  // the calculated table when saved
        QStringList calcTexts; // its parameter column right after the choice
        quint16 runId = 0;
        {
            TModalScript script(
                {AnswerSetupPage(true), ExpectModalOf<TResultWin_User>([&](TResultWin_User* window) {
                     TTemplateWin* frame = window->Frame;
                     test = window->Test;
                     // The unit's first status offers the start.
                     QVERIFY(QTest::qWaitFor([frame] { return frame->ui.toolButton_Start->isEnabled(); }, RunLimitMs));
                     window->toolButton_Menu->click(); // the chooser
                     calcTexts = GridTexts(window->tableWidget_Calc);
                     frame->ui.toolButton_Start->click(); // the start dialog
                     runId = test->M_ID;
                     // The unit measures for a few answers, then stops by itself; the window
                     // follows it once the start has settled.
                     QVERIFY(QTest::qWaitFor([window] { return window->Measuring; }, RunLimitMs));
                     QVERIFY(QTest::qWaitFor(
                         [window, frame] { return !window->Measuring && frame->ui.toolButton_Ok->isEnabled(); },
                         RunLimitMs));
                     QCOMPARE(window->Results.M_ID, runId);
                     liveData = GridTexts(window->tableWidget_Data);
                     liveCalc = GridTexts(window->tableWidget_Calc);
                     frame->ui.toolButton_Ok->click(); // save
                     QVERIFY(!frame->ui.toolButton_Ok->isEnabled());
                     frame->ui.toolButton_Cancel->click();
                 }),
                    ExpectModalOf<TCalculatedParamWin>([](TCalculatedParamWin* chooser) {
                        chooser->toolButton_AddMethrology->click();
                        chooser->Frame->ui.toolButton_Ok->click();
                    }),
                    ExpectModalOf<TTestsSchedulerWin>([](TTestsSchedulerWin* page) {
                        // The emulated unit has no panel button: the dialog offers one on screen.
                        auto* start = Find<QToolButton>(page, "toolButton_StartStop");
                        // The frame shows itself when made; the page put into it comes into view a moment later.
                        QVERIFY(start && QTest::qWaitFor([start] { return start->isVisible(); }, RunLimitMs));
                        start->click();
                    }),
                    ExpectModalOf<TSaveMeasurementParamsWin>([](TSaveMeasurementParamsWin* page) {
                        page->plainTextEdit_Comment->setPlainText(Comment);
                        page->FrameWin->ui.toolButton_Ok->click();
                    }),
                    AnswerSetupPage(false)});
            program.Frame->ui.toolButton_TestUser->click();
            script.Finish();
        }
        QVERIFY(test);
        QVERIFY(IsUserTestType(test->TestMode));
        QCOMPARE(DatabaseRoot->CurrentTest, test);
        QVERIFY(!MeasurementBusy);

        // The choice is the verification set, kept in the user settings file and shown.
        QCOMPARE(StoredChoice(program.Db.DatabaseDir()), VerificationSet);
        QCOMPARE(calcTexts.size(), VerificationSet.size());
        for (int row = 0; row < VerificationSet.size(); ++row)
            QCOMPARE(calcTexts[row].section(QLatin1Char('|'), 0, 0), CalcParamText(VerificationSet[row]));
        // Every parameter has a value of the record shown: the voltage phase differences are
        // those of the data table's phases (three decimals there).
        QCOMPARE(liveData.size(), 6);
        QCOMPARE(liveCalc.size(), VerificationSet.size());
        for (const QString& row : std::as_const(liveCalc))
            QVERIFY2(!row.endsWith(QLatin1Char('|')), qPrintable(row));
        const auto cell = [](const QString& row, int column) {
            return AppLocale.toDouble(row.section(QLatin1Char('|'), column, column));
        };
        const int pairs[6][2] = {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 3}};
        for (int k = 0; k < 6; ++k) {
            double expected = cell(liveData[pairs[k][1]], 2) - cell(liveData[pairs[k][0]], 2);
            if (expected < 0)
                expected += 360;
            QVERIFY2(std::fabs(cell(liveCalc[6 + k], 1) - expected) < 2e-3, qPrintable(liveCalc[6 + k]));
        }

        // ---- the file ----
        QCOMPARE(test->Children.size(), 1);
        auto* saved = dynamic_cast<TMeasurementLevel*>(test->Children.last());
        QVERIFY(saved);
        QCOMPARE(saved->Comment, Comment);
        QFile file(saved->Path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(json.value(QStringLiteral("Comment")).toString(), Comment);
        file.close();

        // ---- opened again from the database: the record as it was saved ----
        QStringList reopenedData;
        QStringList reopenedCalc;
        bool startOffered = true;
        {
            TModalScript script({OpenInBrowser(saved), ExpectModalOf<TResultWin_User>([&](TResultWin_User* shown) {
                                     QVERIFY(!shown->Live);
                                     startOffered = shown->Frame->ui.toolButton_Start->isEnabled();
                                     reopenedData = GridTexts(shown->tableWidget_Data);
                                     reopenedCalc = GridTexts(shown->tableWidget_Calc);
                                     shown->Frame->ui.toolButton_Cancel->click();
                                 }),
                ExpectModalOf<TDatabaseWin>([](TDatabaseWin* browser) { browser->reject(); })});
            program.Frame->ui.toolButton_ViewMeasurement->click();
            script.Finish();
        }
        QVERIFY(!startOffered);
        QCOMPARE(reopenedData, liveData);
        QCOMPARE(reopenedCalc, liveCalc);

        program.Keep(QStringLiteral("user"));
    }
};

QTEST_MAIN(TestEndToEndUser)
#include "tst_endtoend_user.moc"
