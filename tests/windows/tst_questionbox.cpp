/*
 * Checks yes/no questions from two sides: one test answers a box by button text and inspects its
 * flags and tracking, the other presses Enter and looks at which answer results. Each case of the
 * Enter test is a function that brings up its question and turns the outcome into a bool, true
 * meaning Yes. An open question blocks its caller, so a TModalScript holding the reply is set up
 * before the asking call and finished after it. The asking functions depend on the database,
 * program directory and norms file the test prepares first.
 */
#include "appconfigstruct.h"
#include "constants.h"
#include "databaseenv.h"
#include "databaselevel.h"
#include "databasewin.h"
#include "messagebox.h"
#include "modaldriver.h"
#include "objectlevel.h"
#include "questionbox.h"
#include "resultwinparts.h"
#include "selectreportwin.h"
#include "setupappdevicewin.h"
#include "templatewin.h"
#include "tempprogramdir.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {
// Asks one question as its window does; true when the window went on as "Да" has it.
using TAsk = std::function<bool()>;

// The database row under the product's root with this text, made current.
bool SelectPlant(TDatabaseWin& win, const QString& text)
{
    // Searches only the direct children of the first top-level row; a deeper row with the same
    // text is not found.
    QTreeView* view = win.findChild<QTreeView*>(QStringLiteral("treeViewDB"));
    QAbstractItemModel* model = view->model();
    const QModelIndex root = model->index(0, 0);
    view->expand(root);
    for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex index = model->index(row, 0, root);
        if (index.data().toString() == text) {
            view->setCurrentIndex(index);
            return true;
        }
    }
    // Without a match DeletePlant never presses delete. Its false would look like a "Нет", and
    // only the missing question text then fails the test.
    return false;
}

bool CloseWithResultsNotSaved()
{
    TUnsavedRun run;
    run.Stored();
    return run.MayClose();
}

bool MeasureAgainWithResultsNotSaved()
{
    TUnsavedRun run;
    run.Stored();
    return run.MayStartAgain();
}

// The vibration window's question before it saves a measurement unfit for the diagnosis.
bool SaveDoubtfulMeasurement()
{
    // Asked directly, with no window around it. This is the one row of the Enter test that expects
    // true.
    return QuestionBox(QStringLiteral("Внимание!"), QStringLiteral("Сохранить замер ?"), TYesAnswer::KeepsData)
        == QMessageBox::Yes;
}

bool DeletePlant()
{
    TDatabaseWin win(nullptr, nullptr, 4, false);
    return SelectPlant(win, QStringLiteral("Plant B")) && win.DelButtonClicked();
}

// The click returns no answer, so the answer is read from the disk: the template's file being gone
// counts as "Да". The file must therefore exist beforehand, or the result would be true without
// any deletion.
bool DeleteNormsTemplate()
{
    TSetupAppDeviceWin page;
    page.findChild<QToolButton*>(QStringLiteral("toolButton_Del"))->click();
    return !QFile::exists(QDir(ProgramDir()).filePath(QStringLiteral("norms_program.json")));
}

bool CancelUnsavedComplexReport()
{
    TTemplateWin frame(nullptr);
    // The frame shows itself as it is built; the test acts in it here.
    const TModalClaim ownFrame([&frame](QWidget* modal) { return modal == &frame; });
    auto* page = new TSelectReportWin(frame.ui.widgetBase);
    frame.SetContent(page);
    const QString t1 = QStringLiteral(" \u00BB ") + ProductName + QStringLiteral(" \u00BB Plant A \u00BB T1");
    page->SetReport(dynamic_cast<TObjectLevel*>(DatabaseRoot->FindByDisplayPath(t1)),
        std::vector<int>(ComplexReportOrder.begin(), ComplexReportOrder.end()), nullptr);
    page->findChild<QLineEdit*>(QStringLiteral("lineEdit_Name"))->setText(QStringLiteral("Отчёт T1"));
    bool closed = false;
    // The lambda runs inside the call that emits rejected, so a cancel that goes through during
    // the click below has already set the flag when it is returned.
    QObject::connect(&frame, &QDialog::rejected, [&closed] { closed = true; });
    frame.findChild<QToolButton*>(QStringLiteral("toolButton_Cancel"))->click();
    return closed;
}

// A question answered by Enter, pressed where the keyboard would send it; its text is kept.
TModalExpectation PressEnter(QStringList* texts)
{
    return {QStringLiteral("a question"), [](QWidget* modal) { return qobject_cast<QMessageBox*>(modal) != nullptr; },
        [texts](QWidget* modal) {
            auto* box = static_cast<QMessageBox*>(modal);
            texts->append(box->text());
            // The key goes to the box itself when no child of it has the focus.
            QWidget* focus = box->focusWidget();
            QTest::keyClick(focus ? focus : box, Qt::Key_Return);
            // A box Enter did not close would keep the asking call blocked. The extra text makes
            // the test's comparison fail, and done(0) ends the box with a value that is neither
            // Yes nor No.
            if (box->isVisible()) {
                texts->append(QStringLiteral("Enter left the question open"));
                box->done(0);
            }
        }};
}
} // namespace

// Lets a TAsk travel through the test's data table as a QVariant; the macro has to stand at global
// scope, outside the namespace above.
Q_DECLARE_METATYPE(TAsk)

// The result windows' question: its answer, its buttons, and that the remote channel can see it;
// and the answer Enter gives to the program's yes/no questions, each asked by its own window.
class TestQuestionBox : public QObject
{
    Q_OBJECT

private slots:
    void answers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("expected");
        QTest::newRow("Да") << "Да" << int(QMessageBox::Yes);
        QTest::newRow("Нет") << "Нет" << int(QMessageBox::No);
    }

    void answers()
    {
        QFETCH(QString, button);
        QFETCH(int, expected);
        QStringList texts;
        bool trackedWhileOpen = false;
        Qt::WindowFlags flags;
        QStringList buttons;
        TModalScript script({ExpectModal([&](QWidget* modal) {
            auto box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            // Recorded here because the box is open only while QuestionBox runs; the checks follow
            // once it has returned.
            trackedWhileOpen = CurrentMessageBox == box;
            flags = box->windowFlags();
            for (auto b : box->buttons())
                buttons << b->text();
            // Comes last, since answering ends the question whose flags and buttons were read
            // above.
            AnswerMessage(&texts, button)(modal);
        })});
        const int result
            = QuestionBox(QStringLiteral("Внимание!"), QStringLiteral("Сохранить замер ?"), TYesAnswer::KeepsData);
        script.Finish();
        QCOMPARE(result, expected);
        QCOMPARE(texts, QStringList{QStringLiteral("Сохранить замер ?")});
        QVERIFY(trackedWhileOpen);
        QVERIFY(CurrentMessageBox.isNull());
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(!flags.testFlag(Qt::BypassWindowManagerHint));
        // Compares the whole type field: Qt::Tool is several bits, and testFlag would also accept
        // a type that contains them, such as Qt::SplashScreen.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        // Button order depends on the platform's style, so the texts are compared sorted.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет")}));
    }

    // Enter answers "Нет" where "Да" throws the operator's data away, and keeps "Да" where it
    // loses nothing.
    void enterGivesTheAnswerThatKeepsTheData_data()
    {
        QTest::addColumn<TAsk>("ask");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("yes");
        QTest::newRow("closing a result window with results not saved")
            << TAsk(CloseWithResultsNotSaved) << "Результаты измерения не сохранены. Закрыть окно?" << false;
        QTest::newRow("measuring again with results not saved")
            << TAsk(MeasureAgainWithResultsNotSaved) << "Результаты измерения не сохранены. Начать измерение заново?"
            << false;
        QTest::newRow("closing a complex report not saved")
            << TAsk(CancelUnsavedComplexReport) << "Комплексный отчёт не сохранён. Закрыть окно?" << false;
        QTest::newRow("deleting from the database") << TAsk(DeletePlant) << "Удалить Plant B ?" << false;
        // The quoted name is the one in the NORMS object of the file the test writes.
        QTest::newRow("deleting a norms template") << TAsk(DeleteNormsTemplate) << "Удалить \"Program one\" ?" << false;
        QTest::newRow("saving a doubtful measurement") << TAsk(SaveDoubtfulMeasurement) << "Сохранить замер ?" << true;
    }
    void enterGivesTheAnswerThatKeepsTheData()
    {
        QFETCH(TAsk, ask);
        QFETCH(QString, question);
        QFETCH(bool, yes);
        TDatabaseEnv database;
        database.WriteSampleTree();
        QVERIFY(database.Open());
        TTempDir program;
        program.WriteJson(QStringLiteral("norms_program.json"),
            QJsonObject{{"DeviceVersion", 100}, {"NORMS", QJsonObject{{"Name", "Program one"}, {"TestMode", 3}}}});
        SetProgramDir(program.Path());
        // The program directory outlasts this test, so it is reset on every exit, failed checks
        // included. Declared after the temporary directory, the guard runs before that directory
        // is destroyed.
        const auto restore = qScopeGuard([] { SetProgramDir(QString()); });

        QStringList texts;
        bool answeredYes = false;
        {
            // Must exist before ask(), which does not return until its question is answered.
            TModalScript script({PressEnter(&texts)});
            answeredYes = ask();
            script.Finish();
        }
        // Exactly one entry is expected: a question never asked leaves the list empty, and one
        // Enter left open adds a second text.
        QCOMPARE(texts, QStringList{question});
        QCOMPARE(answeredYes, yes);
    }
};

QTEST_MAIN(TestQuestionBox)
#include "tst_questionbox.moc"
