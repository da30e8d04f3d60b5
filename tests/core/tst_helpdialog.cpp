/*
 * Exercises the PDF help viewer: opening a document, finding bookmarks, jumping to topics,
 * stepping through pages and history, and keeping the scroll position. Most tests build their own
 * TViewer on a fixture PDF, press its buttons or call the dialog directly, and read the resulting
 * page from the view's navigator. Topic jumps are delayed by a timer, so a test has to go through
 * WaitForTopicJump before it reads the page. The last test works on the viewer shared by the whole
 * process and expects that nothing has opened it earlier.
 */
#include "appconfigstruct.h"
#include "constants.h"
#include "helpdialog.h"
#include "modaldriver.h"
#include "templatewin.h"
#include "tempprogramdir.h"

#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

const QString FixtureDir = QStringLiteral(HELP_FIXTURE_DIR);
const QString WithBookmarks = FixtureDir + QStringLiteral("/bookmarks.pdf");
const QString WithoutBookmarks = FixtureDir + QStringLiteral("/plain.pdf");

// File-level because a Qt message handler is a plain function and cannot carry a list of its own.
QStringList LogLines;

void CollectLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    LogLines << message;
}

// Collects the debug log while it lives.
struct TLogCapture {
    // Put back by the destructor, so messages go their usual way again after the block. Captures
    // share LogLines and each one empties it at the start, so two must not overlap.
    QtMessageHandler Previous;
    TLogCapture()
    {
        LogLines.clear();
        Previous = qInstallMessageHandler(CollectLog);
    }
    ~TLogCapture() { qInstallMessageHandler(Previous); }
};

// A help viewer inside its own frame, as OpenHelpDialog builds it.
struct TViewer {
    // Owns the window; Help is a plain pointer to the content handed to this frame, and TViewer
    // never deletes it itself.
    std::unique_ptr<TTemplateWin> Frame;
    THelpDialog* Help = nullptr;
    explicit TViewer(const QString& path)
    {
        Frame = std::make_unique<TTemplateWin>();
        Help = new THelpDialog(Frame->ui.widgetBase, path);
        Frame->SetContent(Help);
    }
    QPdfPageNavigator* Navigator() const { return Help->ui.pdfView_Help->pageNavigator(); }
};

// Waits for the viewer's topic jump, made when the timer of its wait runs out; true once it has
// been made (also when it had been before this call).
bool WaitForTopicJump(THelpDialog* help)
{
    QTimer* timer = help->TopicTimer();
    // An idle timer means the jump is over or was never asked for; waiting for its signal would
    // then use up the full 30 seconds and report a failure.
    if (!timer->isActive())
        return true;
    QSignalSpy jumped(timer, &QTimer::timeout);
    // wait() runs the event loop and returns after the timeout's directly connected handlers have
    // finished, so the page can be read at once.
    return jumped.wait(30000);
}

QString Title(const QModelIndex& index)
{
    // An invalid index yields an empty variant and so an empty title, which the no-match rows of
    // findBookmark compare with.
    return index.data(Qt::DisplayRole).toString();
}

} // namespace

class TestHelpDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips every test of the class, so absent fixtures do not show up
        // as failures.
        if (!QFile::exists(WithBookmarks) || !QFile::exists(WithoutBookmarks))
            QSKIP("the PDF fixtures could not be drawn (python3 with reportlab is missing)");
    }

    void formAndFrame()
    {
        TViewer viewer(WithBookmarks);
        THelpDialog* help = viewer.Help;
        QCOMPARE(viewer.Frame->windowTitle(), QStringLiteral("Помощь"));
        // isHidden() reports the button's own state, so these checks hold whether or not the
        // window is on the screen.
        QVERIFY(help->ui.toolButton_ZoomIn->isHidden());
        QVERIFY(help->ui.toolButton_Zoom100->isHidden());
        QVERIFY(help->ui.toolButton_ZoomOut->isHidden());
        QVERIFY(!help->ui.toolButton_Back->isEnabled());
        QVERIFY(!help->ui.toolButton_Forward->isEnabled());
        QVERIFY(help->ui.toolButton_Bookmarks->isEnabled());
        QVERIFY(help->ui.treeView_Bookmarks->isHidden());
        QCOMPARE(help->ui.pdfView_Help->zoomMode(), QPdfView::ZoomMode::FitToWidth);
        QCOMPARE(help->ui.pdfView_Help->pageMode(), QPdfView::PageMode::MultiPage);
        QCOMPARE(help->Document()->status(), QPdfDocument::Status::Ready);
        // Page numbers in the navigator count from zero, so the pages of this fixture are 0 to 5.
        QCOMPARE(help->Document()->pageCount(), 6);
        // The viewer's frame: only Cancel of the frame's own buttons, no help in help.
        QVERIFY(!viewer.Frame->ui.toolButton_Database->isEnabled());
        QVERIFY(!viewer.Frame->ui.toolButton_Help->isEnabled());
        QVERIFY(!viewer.Frame->ui.toolButton_Status->isEnabled());
        QVERIFY(viewer.Frame->ui.toolButton_Cancel->isEnabled());
        QSignalSpy rejected(viewer.Frame.get(), &QDialog::rejected);
        viewer.Frame->ui.toolButton_Cancel->click();
        QCOMPARE(rejected.count(), 1);
    }

    void findBookmark_data()
    {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("found");
        // Topics come without the chapter number, so matching part of a title is enough. Title 2.1
        // contains these words too, but its parent, chapter 2, is visited first and wins.
        QTest::newRow("chapter before its section") << "Измерение сопротивления"
                                                    << "2 Измерение сопротивления";
        QTest::newRow("section") << "обмоток"
                                 << "2.1 Измерение сопротивления обмоток";
        // "3 Настройки меню" matches as well. A search level by level would meet that chapter
        // before section 1.1; depth first finishes chapter 1 with its sections before it moves on.
        QTest::newRow("depth first, not level by level") << "меню"
                                                         << "1.1 Главное меню";
        QTest::newRow("letter case matters") << "измерение сопротивления"
                                             << "";
        QTest::newRow("no match") << "Осциллограф"
                                  << "";
    }
    void findBookmark()
    {
        QFETCH(QString, topic);
        QFETCH(QString, found);
        TViewer viewer(WithBookmarks);
        // The invalid index stands for the root of the model, so the search covers the whole tree.
        const QModelIndex index = viewer.Help->FindBookmark(viewer.Help->BookmarkModel(), topic, QModelIndex());
        QCOMPARE(index.isValid(), !found.isEmpty());
        QCOMPARE(Title(index), found);
    }

    void topicJumpWaitsHalfASecond()
    {
        TViewer viewer(WithBookmarks);
        viewer.Help->JumpToTopic("обмоток");
        const QTimer* timer = viewer.Help->TopicTimer();
        QVERIFY(timer->isActive());
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), 500);
        // No event loop has run since the request, so the view is still on its first page.
        QCOMPARE(viewer.Navigator()->currentPage(), 0);
        QVERIFY(WaitForTopicJump(viewer.Help));
        QCOMPARE(viewer.Navigator()->currentPage(), 3);
        QCOMPARE(Title(viewer.Help->ui.treeView_Bookmarks->currentIndex()),
            QStringLiteral("2.1 Измерение сопротивления обмоток"));
        // A topic that matches nothing leaves the viewer where it was.
        viewer.Help->JumpToTopic("главное меню");
        // The small first letter makes this topic miss "1.1 Главное меню". The timer starts all
        // the same, so it has to run out before an unchanged page proves anything.
        QVERIFY(timer->isActive());
        QVERIFY(WaitForTopicJump(viewer.Help));
        QCOMPARE(viewer.Navigator()->currentPage(), 3);
    }

    void pageButtonsStopAtTheEnds()
    {
        TViewer viewer(WithBookmarks);
        QPdfPageNavigator* navigator = viewer.Navigator();
        THelpDialog* help = viewer.Help;
        // On the first page this button must do nothing and leave no history entry, which is why
        // Back stays disabled.
        help->ui.toolButton_PrevPage->click();
        QCOMPARE(navigator->currentPage(), 0);
        QVERIFY(!help->ui.toolButton_Back->isEnabled());
        help->ui.toolButton_NextPage->click();
        QCOMPARE(navigator->currentPage(), 1);
        QCOMPARE(navigator->currentLocation(), QPointF(0, 0));
        QVERIFY(help->ui.toolButton_Back->isEnabled());
        // Four clicks lead from page 1 to page 5; the other six must be ignored at the end of the
        // document.
        for (int i = 0; i < 10; ++i)
            help->ui.toolButton_NextPage->click();
        QCOMPARE(navigator->currentPage(), 5);
        help->ui.toolButton_PrevPage->click();
        QCOMPARE(navigator->currentPage(), 4);
        // History steps.
        help->ui.toolButton_Back->click();
        // Back follows the visits, not the page numbers: they were 0, 1, 2, 3, 4, 5, 4, so one
        // step back from the final 4 is 5, where the previous-page button would go to 3.
        QCOMPARE(navigator->currentPage(), 5);
        QVERIFY(help->ui.toolButton_Forward->isEnabled());
        help->ui.toolButton_Forward->click();
        QCOMPARE(navigator->currentPage(), 4);
    }

    void contentsToggleAndClick()
    {
        TViewer viewer(WithBookmarks);
        THelpDialog* help = viewer.Help;
        QTreeView* tree = help->ui.treeView_Bookmarks;
        help->ui.toolButton_Bookmarks->click();
        QVERIFY(!tree->isHidden());
        const QModelIndex chapter = help->FindBookmark(help->BookmarkModel(), "3 Настройки меню", QModelIndex());
        QVERIFY(chapter.isValid());
        // visualRect() gives a usable rectangle only for a row that is laid out and in view, so
        // the window must be exposed and the row scrolled to before the click is aimed.
        QVERIFY(QTest::qWaitForWindowExposed(viewer.Frame.get()));
        tree->scrollTo(chapter);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(chapter).center());
        QCOMPARE(viewer.Navigator()->currentPage(), 4);
        QCOMPARE(tree->currentIndex(), chapter);
        // An invalid index, as from a search without a match, must leave the page alone.
        help->bookmarkSelected(QModelIndex()); // nothing happens
        QCOMPARE(viewer.Navigator()->currentPage(), 4);
        help->ui.toolButton_Bookmarks->click();
        QVERIFY(tree->isHidden());
    }

    void documentWithoutBookmarks()
    {
        TViewer viewer(WithoutBookmarks);
        THelpDialog* help = viewer.Help;
        QCOMPARE(help->Document()->status(), QPdfDocument::Status::Ready);
        QVERIFY(!help->ui.toolButton_Bookmarks->isEnabled());
        // Called directly because a disabled button ignores clicks; the method itself must also
        // refuse to show an empty tree.
        help->ToggleContents();
        QVERIFY(help->ui.treeView_Bookmarks->isHidden());
        help->JumpToTopic("меню");
        // This is true as well when no timer was started, so the check that matters is the page
        // staying at 0.
        QVERIFY(WaitForTopicJump(help));
        QCOMPARE(viewer.Navigator()->currentPage(), 0);
    }

    void missingOrBrokenManual()
    {
        TTempDir dir;
        // The working directory belongs to the whole process, so it is kept here and put back
        // after the first case.
        const QString previousDir = QDir::currentPath();
        QDir::setCurrent(dir.Path()); // the manual's bare name finds nothing here
        {
            // A path that does not exist falls back to the manual beside the program, else to nothing.
            const QString besideProgram = QDir(ProgramDir()).filePath(ManualFileName);
            // Must come before the viewer, which reports on its file while it is being built. It
            // also outlives the viewer, being destroyed after it.
            TLogCapture log;
            TViewer viewer(dir.FilePath("none.pdf"));
            // Whether a manual lies beside the program depends on where the test runs, so either
            // outcome is accepted and checked.
            if (QFile::exists(besideProgram)) {
                QVERIFY(LogLines.contains(QStringLiteral("Найден файл справки:") + besideProgram));
                QCOMPARE(viewer.Help->Document()->status(), QPdfDocument::Status::Ready);
            } else {
                QVERIFY(LogLines.contains(QStringLiteral("Файл справки не найден.")));
                QVERIFY(!viewer.Help->ui.toolButton_Bookmarks->isEnabled());
                // Null means that nothing was loaded, as opposed to a load that failed.
                QCOMPARE(viewer.Help->Document()->status(), QPdfDocument::Status::Null);
            }
        }
        QDir::setCurrent(previousDir);
        {
            const QString broken = dir.Write("broken.pdf", "this is not a PDF");
            TLogCapture log;
            TViewer viewer(broken);
            // The file exists, so it is reported as found; only reading it as a PDF fails, which
            // shows in the "error " line checked next.
            QVERIFY(LogLines.contains(QStringLiteral("Найден файл справки:") + broken));
            QVERIFY(std::any_of(
                LogLines.begin(), LogLines.end(), [](const QString& line) { return line.startsWith("error "); }));
            QVERIFY(!viewer.Help->ui.toolButton_Bookmarks->isEnabled());
            viewer.Help->ToggleContents();
            QVERIFY(viewer.Help->ui.treeView_Bookmarks->isHidden());
        }
        {
            TLogCapture log;
            TViewer viewer(WithBookmarks);
            // Only local files can be opened; any other URL must leave a refusal in the log.
            viewer.Help->OpenDocument(QUrl("http://127.0.0.1/manual.pdf"));
            QVERIFY(LogLines.contains(QStringLiteral("http://127.0.0.1/manual.pdf is not a valid local file")));
        }
    }

    void scrollPositionSurvivesAResize()
    {
        // The viewer alone, so that the test decides its size.
        THelpDialog help(nullptr, WithBookmarks);
        help.resize(900, 500);
        help.show();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        QScrollBar* bar = help.ui.pdfView_Help->verticalScrollBar();
        // The pages are laid out after the window appears, so the range needs time to grow. Above
        // 1000, one step of the integer bar is less than 0.001 of the range, well inside the 0.01
        // allowed at the end.
        QTRY_VERIFY(bar->maximum() > 1000);
        bar->setValue(bar->maximum() / 2);
        // Compared as a fraction because the range changes with the width: 1500 of 3000 should
        // become about 1000 if the maximum falls to 2000.
        const double before = double(bar->value()) / bar->maximum();
        const int oldMaximum = bar->maximum();
        help.resize(600, 500); // fit to width: the pages get lower, the range shrinks
        // The new range has to be awaited first, as right after resize() the bar may still hold
        // its old values and the comparison would prove nothing. A ScrollFraction of -1.0 then
        // tells that no fraction is left to restore.
        QTRY_VERIFY(bar->maximum() != oldMaximum);
        // The fraction is put back once the view has settled at its new range.
        QTRY_COMPARE_WITH_TIMEOUT(help.ScrollFraction, -1.0, 30000);
        QVERIFY(qAbs(double(bar->value()) / bar->maximum() - before) < 0.01);
    }

    void checkWithMine()
    {
        TViewer viewer(WithBookmarks);
        // The null title ends the list, which is passed without a length. "Старая глава" is the
        // one title here that the document lacks.
        const THelpDialog::THD_bm_list expected[]
            = {{"Общие сведения"}, {"Главное меню"}, {"Измерение сопротивления"}, {"Старая глава"}, {nullptr}};
        TLogCapture log;
        viewer.Help->CheckWithMine(expected, THelpDialog::THD_bm_mode_default);
        // Titles are collected depth first and without their numbers, so "2.1 Измерение
        // сопротивления обмоток" loses its "2.1". The empty entry at the end belongs to the
        // expected result.
        QCOMPARE(viewer.Help->BookmarkTitles,
            QStringList({"Общие сведения", "Главное меню", "Измерение сопротивления", "Измерение сопротивления обмоток",
                "Настройки меню", "Приложение А", ""}));
        QCOMPARE(LogLines.value(0), QStringLiteral("список закладок:"));
        // One message carries both differences: first the expected titles missing from the
        // document, then the document's titles missing from the list. The empty title counts among
        // the latter and accounts for the blank line at the end.
        QCOMPARE(LogLines.last(),
            QStringLiteral("Закладки удаленные(старые):\nСтарая глава\n"
                           "Закладки неизвестные(новые):\n"
                           "Измерение сопротивления обмоток\nНастройки меню\nПриложение А\n\n"));
    }

    // The process-wide viewer: created once, kept, and reused by every later request.
    void openHelpDialogKeepsOneViewer()
    {
        // Holds only while no earlier test has opened the shared viewer, so a new test that calls
        // OpenHelpDialog or ShowHelp has to come after this one.
        QVERIFY(!HelpFrame);
        // Starts at -1, which no page can be, so a callback that never ran fails the check below.
        int firstPage = -1;
        // OpenHelpDialog returns only once its frame is closed, so the checks for the open window
        // are set up beforehand. The callback ends with Cancel, which gives the Rejected result.
        WhenModal([&](QWidget* modal) {
            QCOMPARE(modal, static_cast<QWidget*>(HelpFrame.data()));
            QVERIFY(WaitForTopicJump(HelpDialog));
            firstPage = HelpDialog->ui.pdfView_Help->pageNavigator()->currentPage();
            HelpFrame->ui.toolButton_Cancel->click();
        });
        QCOMPARE(OpenHelpDialog("Главное меню", WithBookmarks, nullptr, THelpDialog::THD_bm_mode_default),
            int(QDialog::Rejected));
        QCOMPARE(firstPage, 1);
        QVERIFY(HelpFrame && HelpDialog);
        // A QPointer turns null when its object is deleted, so a rebuilt viewer that landed at the
        // same address could not pass for the old one.
        QPointer<THelpDialog> viewer = HelpDialog;

        // A page without topic opens where the last visit ended.
        int pageWithoutTopic = -1;
        WhenModal([&](QWidget*) {
            // No jump is on its way; the view settles at its page once shown again.
            QVERIFY(!HelpDialog->TopicTimer()->isActive());
            QTRY_COMPARE_WITH_TIMEOUT(HelpDialog->ui.pdfView_Help->pageNavigator()->currentPage(), 1, 30000);
            pageWithoutTopic = HelpDialog->ui.pdfView_Help->pageNavigator()->currentPage();
            HelpFrame->reject();
        });
        ShowHelp(QString());
        QCOMPARE(pageWithoutTopic, 1);
        QCOMPARE(HelpDialog, viewer);

        // The frame's Help button asks with the page's topic.
        TTemplateWin frame;
        auto page = new QWidget(frame.ui.widgetBase);
        // The frame takes the help topic from this text; the chapter it names starts on page 4, as
        // in contentsToggleAndClick.
        page->setWhatsThis("Настройки меню");
        frame.SetContent(page);
        int pageFromButton = -1;
        WhenModal(
            [&](QWidget* modal) {
                QCOMPARE(modal, static_cast<QWidget*>(HelpFrame.data()));
                QVERIFY(WaitForTopicJump(HelpDialog));
                pageFromButton = HelpDialog->ui.pdfView_Help->pageNavigator()->currentPage();
                QTest::keyClick(modal, Qt::Key_Escape);
            },
            5000, &frame);
        // click() comes back only after the help window has closed, so the page has been recorded
        // by the next line.
        frame.ui.toolButton_Help->click();
        QCOMPARE(pageFromButton, 4);
        // The same viewer must survive all three ways of closing used here: Cancel, reject() and
        // Escape.
        QCOMPARE(HelpDialog, viewer);
    }
};

QTEST_MAIN(TestHelpDialog)
#include "tst_helpdialog.moc"
