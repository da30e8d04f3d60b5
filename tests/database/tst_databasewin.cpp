/*
 * Drives the database browser window through its buttons, slots and tree view, and checks the
 * outcome in the view, in the files on disk and in DatabaseRoot and UserSettings. A modal window
 * blocks the call that opens it, so the answer is always arranged before the click or slot call.
 * Archive file dialogs are answered by a stub that also records what was asked. Rows are addressed
 * by their display texts, from the program level down. DatabaseRoot and UserSettings outlive a
 * window, which is how some cases check what a second window takes over from the first.
 */
#include "databaselevel.h"
#include "databaseseams.h"
#include "databasewin.h"
#include "dbtestkit.h"
#include "editnamedialog.h"
#include "modaldriver.h"
#include "objectlevel.h"
#include "seamscope.h"
#include "testlevel.h"
#include "usersettingsstruct.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QtTest>

#include <private/qzipreader_p.h>

#include <memory>

namespace {
// This is the text of the row, with its second line. The directory of the same transformer is
// plain "T1", so file paths in the tests use that instead.
const QString T1 = QStringLiteral("T1\n    (main)");

// The row reached by the display texts, expanding the way there.
QModelIndex Row(TDatabaseWin& win, const QStringList& texts)
{
    QTreeView* view = win.ui.treeViewDB;
    QAbstractItemModel* model = view->model();
    QModelIndex parent;
    for (const QString& text : texts) {
        // Only the rows above the wanted one are expanded; the last row found keeps its state. The
        // invalid root has nothing to expand.
        if (parent.isValid())
            view->expand(parent);
        QModelIndex found;
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            if (index.data().toString() == text)
                found = index;
        }
        // An invalid index must not become the next parent, since it would stand for the top level
        // and the search would go on in the wrong place.
        if (!found.isValid())
            return QModelIndex();
        parent = found;
    }
    return parent;
}

// Makes the row current, which is what the window's buttons follow. Column 1 picks the date cell
// of the same row. If the path is not found, the current row stays as it was and the result is
// false.
bool Select(TDatabaseWin& win, const QStringList& texts, int column = 0)
{
    const QModelIndex index = Row(win, texts);
    if (!index.isValid())
        return false;
    win.ui.treeViewDB->setCurrentIndex(index.siblingAtColumn(column));
    return true;
}

// Display texts of the current row and its ancestors, top first.
QStringList CurrentTexts(TDatabaseWin& win)
{
    // The walk starts from column 0 because the current cell may be the date, whose text is not
    // part of the path. Without a current row the list stays empty.
    QStringList texts;
    for (QModelIndex index = win.ui.treeViewDB->currentIndex().siblingAtColumn(0); index.isValid();
         index = index.parent())
        texts.prepend(index.data().toString());
    return texts;
}

// Records the archive file dialogs and answers them with a fixed path (empty: cancelled).
class TFileDialogStub : public TFileDialog
{
public:
    // Proposed holds the name as the window passed it in, before the stub writes its answer over
    // it. Save tells a dialog for writing an archive from one for opening it.
    struct TCall {
        QString Title;
        QString Filter;
        QString Proposed;
        bool Save;
    };
    // The stub puts itself into the file dialog seam on construction, so it has to exist before
    // the click that asks for a file and must outlive that click.
    explicit TFileDialogStub(const QString& answer)
        : Answer(answer)
    {
        Seams.Fill<TFileDialog>(TDatabaseSeams::FileDialog, this);
    }
    bool GetFileName(QWidget*, const QString& title, const QString& filter, QString& name, bool save) override
    {
        // Recorded before the answer is looked at, so a cancelled dialog counts as a call too, and
        // name still holds the proposal.
        Calls.append({title, filter, name, save});
        if (Answer.isEmpty())
            return false;
        name = Answer;
        return true;
    }
    QList<TCall> Calls;

private:
    QString Answer;
    // Declared last, so it is destroyed first, while Answer and Calls still exist.
    TSeamScope Seams;
};

// The name dialog: the name typed, then OK.
TModalExpectation TypeNameAndOk(const QString& name)
{
    // The name is captured by value because the lambda runs later, when the dialog opens and the
    // argument may be gone. The OK button is searched from window(), the top-level widget, so it
    // is found even if it lies outside the dialog widget itself.
    return ExpectModalOf<TEditNameDialog>([name](TEditNameDialog* dialog) {
        dialog->findChild<QLineEdit*>("lineEdit_Name")->setText(name);
        dialog->window()->findChild<QAbstractButton*>("toolButton_Ok")->click();
    });
}

// The data rows fill this by position, so a change in the order of the fields silently changes the
// meaning of every row.
struct TButtons {
    bool Add, AddSameLevel, Edit, Del, Ok, Archive, Extract;
};
} // namespace
// addColumn and QFETCH need the type known to Qt's meta-type system. The macro specialises a Qt
// template and therefore has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(TButtons)

class TestDatabaseWin : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this before each test function and each data row, so a sort order stored by one
    // case does not shift the rows in the next.
    void init()
    {
        UserSettings.SortColumnDB = 0;
        UserSettings.SortOrderDB = 0;
    }

    void formAndTitleByMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("title");
        QTest::newRow("0") << 0 << "Архив информации";
        // The title of this mode ends in a blank, and the comparison is exact.
        QTest::newRow("1") << 1 << "Выберите ";
        QTest::newRow("2") << 2 << "Выберите испытание";
        QTest::newRow("3") << 3 << "Выберите объект или испытание";
        QTest::newRow("4") << 4 << "Архив информации";
    }
    void formAndTitleByMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, title);
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        TDatabaseWin win(nullptr, nullptr, mode, false);
        QCOMPARE(win.ui.label_Title->text(), title);
        QCOMPARE(win.windowTitle(), title);
        QCOMPARE(win.whatsThis(), QStringLiteral("Работа с базой данных"));
        // No row has been chosen yet, so all seven action buttons must be off. Cancel is not in
        // the list, as it needs no node.
        for (QToolButton* button : {win.ui.toolButton_Add, win.ui.toolButton_AddSameLevel, win.ui.toolButton_Edit,
                 win.ui.toolButton_Del, win.ui.toolButton_Archive, win.ui.toolButton_Extract, win.ui.toolButton_Ok}) {
            QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
            QCOMPARE(button->iconSize(), QSize(48, 48));
        }
        QCOMPARE(win.ui.toolButton_Ok->text(), QStringLiteral("Выбрать"));
        QCOMPARE(win.ui.toolButton_Cancel->text(), QStringLiteral("Отмена"));
        QCOMPARE(win.ui.treeViewDB->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
        QVERIFY(!win.ui.treeViewDB->expandsOnDoubleClick());
        QCOMPARE(win.ui.treeViewDB->header()->sectionSize(1), 200);
        // Transformers show their tests only where tests can be chosen.
        Select(win, {"Quellon", "Plant A", T1});
        QCOMPARE(win.ui.treeViewDB->model()->rowCount(Row(win, {"Quellon", "Plant A", T1})) > 0, mode != 1);
    }

    void buttonsFollowTheNode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<TButtons>("enabled");
        // The flags follow the fields of TButtons: here AddSameLevel, Archive and Extract are on,
        // and the other four are off.
        QTest::newRow("program level") << 4 << false << QStringList{"Quellon"}
                                       << TButtons{false, true, false, false, false, true, true};
        QTest::newRow("plant") << 4 << false << QStringList{"Quellon", "Plant A"}
                               << TButtons{true, true, true, true, false, true, true};
        QTest::newRow("transformer") << 4 << false << QStringList{"Quellon", "Plant A", T1}
                                     << TButtons{true, false, true, true, true, true, true};
        QTest::newRow("test") << 2 << false << QStringList{"Quellon", "Plant A", T1, "Ratio"}
                              << TButtons{false, false, true, true, true, true, true};
        // Of the actions on a transformer, read-only leaves choosing it and saving it to an
        // archive.
        QTest::newRow("read-only transformer") << 1 << true << QStringList{"Quellon", "Plant A", T1}
                                               << TButtons{false, false, false, false, true, true, false};
        // Mode 1 chooses transformers, so on a plant OK is off as well and only the archive button
        // remains.
        QTest::newRow("read-only plant") << 1 << true << QStringList{"Quellon", "Plant A"}
                                         << TButtons{false, false, false, false, false, true, false};
    }
    void buttonsFollowTheNode()
    {
        QFETCH(int, mode);
        QFETCH(bool, readOnly);
        QFETCH(QStringList, path);
        QFETCH(TButtons, enabled);
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        TDatabaseWin win(nullptr, nullptr, mode, readOnly);
        QVERIFY(Select(win, path));
        // Ties each button to its expected state and to the action bit whose text it shows. The
        // button named AddSameLevel stands for Action_AddSubdivision.
        const struct {
            QToolButton* Button;
            bool Enabled;
            unsigned Action;
        } expected[] = {{win.ui.toolButton_Add, enabled.Add, TDBLevel::Action_Add},
            {win.ui.toolButton_AddSameLevel, enabled.AddSameLevel, TDBLevel::Action_AddSubdivision},
            {win.ui.toolButton_Edit, enabled.Edit, TDBLevel::Action_Edit},
            {win.ui.toolButton_Del, enabled.Del, TDBLevel::Action_Delete},
            {win.ui.toolButton_Ok, enabled.Ok, TDBLevel::Action_Select},
            {win.ui.toolButton_Archive, enabled.Archive, TDBLevel::Action_Archive},
            {win.ui.toolButton_Extract, enabled.Extract, TDBLevel::Action_Restore}};
        TDBLevel* node = win.CurrentLevel();
        QVERIFY(node);
        for (const auto& e : expected) {
            QVERIFY2(e.Button->isEnabled() == e.Enabled, qPrintable(e.Button->objectName()));
            // A read-only browser shows no restore at all.
            const QString tip
                = readOnly && e.Action == TDBLevel::Action_Restore ? QString() : node->ActionText(e.Action);
            // Checked for disabled buttons too: the tip is the node's own text for the action,
            // whether or not the button can be pressed.
            QCOMPARE(e.Button->toolTip(), tip);
        }
    }

    void dateCellChoosesNothing()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        // An empty answer means cancelled, so a dialog opened by mistake would write nothing but
        // would still show up in Calls.
        TFileDialogStub files{QString()};
        TDatabaseWin win(nullptr, nullptr, 4, false);
        QVERIFY(Select(win, {"Quellon", "Plant A", T1, "Ratio"}, 1));
        // The buttons follow the row ...
        QVERIFY(win.ui.toolButton_Edit->isEnabled());
        QVERIFY(win.ui.toolButton_Ok->isEnabled());
        // ... but nothing acts on it, and the caller gets no node.
        QVERIFY(!win.CurrentLevel());
        // Both slots report false, the same result as when the operator refuses, so a caller
        // cannot tell the two apart by it.
        QVERIFY(!win.DelButtonClicked());
        QVERIFY(!win.EditButtonClicked());
        win.onArchive();
        win.onExtract();
        QVERIFY(files.Calls.isEmpty());
        QVERIFY(QFileInfo::exists(env.Path("Plant A/T1/Ratio")));
        win.ui.toolButton_Ok->click();
        QCOMPARE(win.result(), int(QDialog::Accepted));
        // An accepted dialog does not imply a choice: with the date cell current the result is
        // Accepted and the node null, so callers have to test the pointer.
        QVERIFY(!win.CurrentLevel());
    }

    void readOnlyBrowserChangesNothing()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        TFileDialogStub files{QString()};
        TDatabaseWin win(nullptr, nullptr, 1, true);
        QVERIFY(Select(win, {"Quellon", "Plant A", T1}));
        TDBLevel* node = win.CurrentLevel();
        // The node itself does offer restoring, so the refusals below come from the window's
        // read-only state and not from the node.
        QVERIFY(node && (node->Actions & TDBLevel::Action_Restore));

        // No action that changes the database runs, through the buttons or otherwise.
        {
            TModalScript noWindow({}); // not even a question
            for (QToolButton* button : {win.ui.toolButton_Add, win.ui.toolButton_Edit, win.ui.toolButton_Del,
                     win.ui.toolButton_AddSameLevel}) {
                // click() does nothing on a disabled button. Enabling it by hand lets the click
                // reach the handler, so the handler's own check is tested as well as the button
                // state.
                button->setEnabled(true);
                button->click();
            }
            QVERIFY(!win.DelButtonClicked());
            QVERIFY(!win.AddButtonClicked());
            QVERIFY(!win.EditButtonClicked());
            // The way in below the buttons and their slots has to refuse too, since it can be
            // called directly.
            QVERIFY(!win.RunAction(TDBLevel::Action_Delete));
        }
        QVERIFY(QFileInfo::exists(env.Path("Plant A/T1/Ratio")));
        // The same node pointer as before: the refused actions neither moved the current row nor
        // rebuilt the tree.
        QCOMPARE(win.CurrentLevel(), node);

        // No restore: neither the button nor the slot asks for an archive.
        win.ui.toolButton_Extract->setEnabled(true);
        win.ui.toolButton_Extract->click();
        win.onExtract();
        QVERIFY(files.Calls.isEmpty());

        // Saving an archive changes nothing in the database and stays offered.
        QVERIFY(win.ui.toolButton_Archive->isEnabled());
        win.ui.toolButton_Archive->click();
        // The stub cancels, so no archive is written here; the case looks only at what the dialog
        // was asked.
        QCOMPARE(files.Calls.size(), 1);
        QVERIFY(files.Calls[0].Save);
        QCOMPARE(files.Calls[0].Title, QStringLiteral("Сохранить в архив"));
        QCOMPARE(files.Calls[0].Filter, QStringLiteral("Архив базы данных (*.zip)"));
        // The proposed name is "base_", eight digits, an underscore, six digits and ".zip";
        // "base_20240110_100000.zip" would match.
        QVERIFY(
            QRegularExpression(QStringLiteral("^base_\\d{8}_\\d{6}\\.zip$")).match(files.Calls[0].Proposed).hasMatch());

        // Choosing still works.
        win.ui.toolButton_Ok->click();
        QCOMPARE(win.result(), int(QDialog::Accepted));
        QVERIFY(dynamic_cast<TObjectLevel*>(win.CurrentLevel()));
    }

    void deleteAsksThenRemovesTheTestAndTheTrailIsFoundAgain()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        const QString testDir = env.Path("Plant A/T1/Ratio");
        // Kept outside the block so that it survives the first window and can be compared with
        // where the second one opens.
        QStringList trail;
        {
            TDatabaseWin win(nullptr, nullptr, 4, false);
            QVERIFY(Select(win, {"Quellon", "Plant A", T1, "Ratio"}));

            QString title;
            QString text;
            QStringList buttons;
            // Arranged before the delete call, which does not return until the box is answered.
            // Capturing by reference works because the lambda runs during that call, while the
            // locals are alive.
            WhenModal([&](QWidget* modal) {
                auto box = qobject_cast<QMessageBox*>(modal);
                QVERIFY(box);
                title = box->windowTitle();
                text = box->text();
                for (QAbstractButton* button : box->buttons())
                    buttons << button->text();
                // AnswerMessage returns a callable, run here directly on the box once its texts
                // are copied. The null pointer means that no text is collected.
                AnswerMessage(nullptr, QStringLiteral("Нет"))(modal);
            });
            QVERIFY(!win.DelButtonClicked());
            QCOMPARE(title, QStringLiteral("Потверждение"));
            QCOMPARE(text, QStringLiteral("Удалить Ratio ?"));
            // Sorted so that the comparison does not depend on the order in which the box lists
            // its buttons.
            buttons.sort();
            // The extra parentheses keep the macro from taking the comma inside the braces as one
            // between its arguments.
            QCOMPARE(buttons, (QStringList{"Да", "Нет"}));
            QVERIFY(QFileInfo::exists(testDir));

            WhenModal(AnswerMessage(nullptr, QStringLiteral("Да")));
            win.ui.toolButton_Del->click();
            QVERIFY(!QFileInfo::exists(testDir));
            QVERIFY(!Row(win, {"Quellon", "Plant A", T1, "Ratio"}).isValid());
            QVERIFY(Row(win, {"Quellon", "Plant A", T1, "DRM"}).isValid());
            // The view moved on to another row; that is where the next browser starts.
            trail = CurrentTexts(win);
            QVERIFY(!trail.isEmpty());
            QVERIFY(!trail.contains("Ratio"));
            // Already equal while the window is open, so the trail is stored when the current row
            // changes and does not wait for the window to close.
            QCOMPARE(DatabaseRoot->BrowserTrail, trail);
            win.reject();
        }
        TDatabaseWin again(nullptr, nullptr, 4, false);
        QCOMPARE(CurrentTexts(again), trail);
        // Finding the row is not enough: at least one of the two buttons must be on, which shows
        // that the restored row also drives the buttons.
        QVERIFY(again.ui.toolButton_Edit->isEnabled() || again.ui.toolButton_Archive->isEnabled());
    }

    void deleteNamesTheMeasurementAsTheTreeShowsIt()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        const QStringList ratio{"Quellon", "Plant A", T1, "Ratio"};
        TDatabaseWin win(nullptr, nullptr, 4, false);
        QVERIFY(Select(win, ratio + QStringList{"Измерение 2"}));

        QStringList texts;
        RunModalSteps({AnswerMessage(&texts, QStringLiteral("Нет"))});
        win.ui.toolButton_Del->click();
        QCOMPARE(texts, QStringList{"Удалить Измерение 2 ?"});
        // The file name is built from the measurement's time and type. 10 January is the second of
        // the three sample dates, hence "Измерение 2".
        const QString second = env.Path("Plant A/T1/Ratio/"
            + TDbFixture::MeasurementFileName(QDateTime::fromString("2024-01-10T10:00:00", Qt::ISODate), "turnsratio"));
        QVERIFY(QFileInfo::exists(second));

        RunModalSteps({AnswerMessage(&texts, QStringLiteral("Да"))});
        win.ui.toolButton_Del->click();
        QVERIFY(!QFileInfo::exists(second));
        // The measurements after it move up a number, in the tree and in the next question.
        QVERIFY(Select(win, ratio + QStringList{"Измерение 2\n    (second)"}));
        RunModalSteps({AnswerMessage(&texts, QStringLiteral("Нет"))});
        win.ui.toolButton_Del->click();
        // The same list was handed to all three steps, so only its last entry belongs to this
        // question. The comment line of the row is left out of the question.
        QCOMPARE(texts.last(), QStringLiteral("Удалить Измерение 2 ?"));
    }

    // A name that is empty once the blanks around it are gone is refused with the name check's
    // message, for a new subdivision and a renamed plant; the next name is taken.
    void blankPlantNameIsRefusedWithItsReason_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("created");
        // Each list is the path where the accepted name must appear: a subdivision goes below
        // Plant B, while a renamed plant takes its place at the top.
        const QStringList added{"Quellon", "Plant B", "Plant C"};
        const QStringList renamed{"Quellon", "Plant C"};
        QTest::newRow("add a subdivision, empty") << "toolButton_AddSameLevel"
                                                  << "" << added;
        QTest::newRow("add a subdivision, blanks") << "toolButton_AddSameLevel"
                                                   << "   " << added;
        QTest::newRow("add a subdivision, tabs") << "toolButton_AddSameLevel"
                                                 << "\t\t" << added;
        // No-break spaces differ from the ordinary blank, so a check for that one character alone
        // would let this name through.
        QTest::newRow("add a subdivision, no-break spaces") << "toolButton_AddSameLevel"
                                                            << "\u00A0 \u00A0" << added;
        QTest::newRow("rename the plant, empty") << "toolButton_Edit"
                                                 << "" << renamed;
        QTest::newRow("rename the plant, blanks") << "toolButton_Edit"
                                                  << "  " << renamed;
        QTest::newRow("rename the plant, blanks and a tab") << "toolButton_Edit"
                                                            << " \t " << renamed;
    }
    void blankPlantNameIsRefusedWithItsReason()
    {
        QFETCH(QString, button);
        QFETCH(QString, typed);
        QFETCH(QStringList, created);
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        TDatabaseWin win(nullptr, nullptr, 4, false);
        QVERIFY(Select(win, {"Quellon", "Plant B"}));
        const QStringList before = QDir(env.Path("Plant B")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QStringList texts;
        // One click leads through all three steps in this order: the blank name, the message
        // refusing it, and a name dialog that gets "Plant C". A refusal therefore does not end the
        // action.
        TModalScript script({TypeNameAndOk(typed), ExpectMessage(&texts), TypeNameAndOk(QStringLiteral("Plant C"))});
        // The button comes from the data row by object name, so adding and renaming share this
        // code.
        win.findChild<QToolButton*>(button)->click();
        script.Finish();
        QCOMPARE(texts, QStringList{"Некорректное наименование !"});
        QVERIFY(Row(win, created).isValid());
        // mid(1) drops "Quellon", which has no directory of its own: {"Quellon", "Plant B", "Plant
        // C"} becomes "Plant B/Plant C", and the renamed path becomes "Plant C". For the parent
        // directory the last name is dropped as well, which leaves "Plant B" in the first case and
        // the top directory in the second.
        QVERIFY(QFileInfo(env.Path(created.mid(1).join('/'))).isDir());
        // No directory of blanks was made on the way.
        const QString parent = env.Path(created.mid(1, created.size() - 2).join('/'));
        // Every entry is trimmed before the test, so a directory named by blanks alone would be
        // caught even though its name is not empty.
        for (const QString& entry : QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            QVERIFY2(!entry.trimmed().isEmpty(), qPrintable(parent));
        // Exactly one entry more, so the refused attempt left nothing behind. After a rename the
        // directory Plant B is gone, and there is nothing to count.
        if (button == QStringLiteral("toolButton_AddSameLevel"))
            QCOMPARE(
                QDir(env.Path("Plant B")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), before.size() + 1);
    }

    // Blanks around a name are not kept: the row, the directory and the delete question show the
    // name alone.
    void plantNameIsStoredWithoutTheBlanksAroundIt_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("created");
        // Blanks stand on both sides of the typed name, while the expected path holds the bare
        // name. The blank inside "Plant C" has to stay.
        QTest::newRow("add a subdivision") << "toolButton_AddSameLevel"
                                           << "  Plant C " << QStringList{"Quellon", "Plant B", "Plant C"};
        QTest::newRow("rename the plant") << "toolButton_Edit"
                                          << "\tPlant C  " << QStringList{"Quellon", "Plant C"};
    }
    void plantNameIsStoredWithoutTheBlanksAroundIt()
    {
        QFETCH(QString, button);
        QFETCH(QString, typed);
        QFETCH(QStringList, created);
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        TDatabaseWin win(nullptr, nullptr, 4, false);
        QVERIFY(Select(win, {"Quellon", "Plant B"}));
        {
            // The block ends this script before the next one is set up for the delete question.
            TModalScript script({TypeNameAndOk(typed)});
            win.findChild<QToolButton*>(button)->click();
            script.Finish();
        }
        QVERIFY(Row(win, created).isValid());
        const QString dir = env.Path(created.mid(1).join('/'));
        QVERIFY(QFileInfo(dir).isDir());
        QCOMPARE(QFileInfo(dir).fileName(), QStringLiteral("Plant C"));
        QVERIFY(Select(win, created));
        QStringList texts;
        {
            // The question is answered with no, as only its wording matters here: it must show the
            // name without the typed blanks.
            TModalScript script({ExpectMessage(&texts, QStringLiteral("Нет"))});
            win.ui.toolButton_Del->click();
            script.Finish();
        }
        QCOMPARE(texts, QStringList{"Удалить Plant C ?"});
    }

    void renamedNodeFallsBackToItsDeepestAncestor()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        TDatabaseWin win(nullptr, nullptr, 4, false);
        QVERIFY(Select(win, {"Quellon", "Plant B"}));
        RunModalSteps({TypeAndOk("lineEdit_Name", "Plant C")});
        QVERIFY(win.EditButtonClicked());
        QVERIFY(QFileInfo::exists(env.Path("Plant C")));
        QVERIFY(Row(win, {"Quellon", "Plant C"}).isValid());
        // The renamed node is not followed. The remembered path still says "Plant B", which no
        // longer exists, so the view stops at the last part that does: "Quellon".
        QCOMPARE(CurrentTexts(win), QStringList{"Quellon"});
    }

    void firstOpeningShowsTheCurrentTest()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        // The path begins with the separator and uses the plain name "T1", without the second line
        // that the tree shows.
        RestoreSelection(QStringLiteral(" \u00BB Quellon \u00BB Plant A \u00BB T1"), QStringLiteral("DRM"));
        QVERIFY(DatabaseRoot->CurrentTest);
        // With no trail stored, the current test is the only thing from which the window can take
        // its first row.
        QVERIFY(DatabaseRoot->BrowserTrail.isEmpty());
        TDatabaseWin win(nullptr, nullptr, 3, false);
        QCOMPARE(CurrentTexts(win), (QStringList{"Quellon", "Plant A", T1, "DRM"}));
        QVERIFY(win.ui.toolButton_Ok->isEnabled());
        // Expanding and collapsing is remembered in the nodes.
        QVERIFY(DatabaseRoot->CurrentObject->Expanded);
        // Row expands the ancestors of T1 but not T1 itself, so looking it up does not undo or
        // replace the collapse being tested.
        win.ui.treeViewDB->collapse(Row(win, {"Quellon", "Plant A", T1}));
        QVERIFY(!DatabaseRoot->CurrentObject->Expanded);
    }

    void sortColumnIsKept()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        {
            TDatabaseWin win(nullptr, nullptr, 4, false);
            // Setting the indicator on the header stands in for a click on the column. The choice
            // must reach UserSettings and the settings file at once, while the window is still
            // open.
            win.ui.treeViewDB->header()->setSortIndicator(1, Qt::DescendingOrder);
            QCOMPARE(UserSettings.SortColumnDB, 1);
            // The order is stored as a number: Qt::AscendingOrder is 0 and Qt::DescendingOrder is
            // 1.
            QCOMPARE(UserSettings.SortOrderDB, 1);
            const QJsonObject saved = env.ReadJson(QStringLiteral("../user_settings.json"));
            QCOMPARE(saved.value("SortColumnDB").toInt(), 1);
            QCOMPARE(saved.value("SortOrderDB").toInt(), 1);
        }
        // A new window must read the stored values back and not write its own defaults over them.
        TDatabaseWin again(nullptr, nullptr, 4, false);
        QCOMPARE(again.ui.treeViewDB->header()->sortIndicatorSection(), 1);
        QCOMPARE(again.ui.treeViewDB->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    }

    void okChoosesOrActsByMode()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        {
            TDatabaseWin win(nullptr, nullptr, 2, false);
            QVERIFY(Select(win, {"Quellon", "Plant A", T1, "User"}));
            win.ui.toolButton_Ok->click();
            QCOMPARE(win.result(), int(QDialog::Accepted));
            // The chosen node must still be available after the dialog is accepted, since that is
            // when a caller asks for it.
            QCOMPARE(win.CurrentLevel()->LevelName, QStringLiteral("User"));
        }
        {
            // The archive mode runs the node's own action and stays open: a plant's is renaming.
            TDatabaseWin win(nullptr, nullptr, 0, false);
            QVERIFY(Select(win, {"Quellon", "Plant B"}));
            bool asked = false;
            // A window with a Cancel button counts as the rename dialog having appeared, and it is
            // closed unchanged. The flag is needed because the checks after the call could not
            // otherwise tell a cancelled dialog from none at all.
            WhenModal([&asked](QWidget* modal) {
                asked = modal->findChild<QAbstractButton*>("toolButton_Cancel") != nullptr;
                if (auto cancel = modal->findChild<QAbstractButton*>("toolButton_Cancel"))
                    cancel->click();
            });
            win.onOkClicked();
            QVERIFY(asked);
            // OK ran the plant's action and did not accept the window, so in this mode Accepted
            // must not be expected from it.
            QVERIFY(win.result() != QDialog::Accepted);
            QVERIFY(QFileInfo::exists(env.Path("Plant B")));
        }
    }

    void restoreFromAnArchiveShowsTheNewTree()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        const QString zip = QDir(env.DatabaseDir()).filePath("incoming.zip");
        // Entries lie under "base/", which stands for the database directory: "base/Plant
        // Z/T9/object.json" ends up as "Plant Z/T9/object.json". Names with a trailing slash and
        // no content are directories.
        WriteZip(zip,
            {{"base/Plant Z/", {}}, {"base/Plant Z/T9/", {}},
                {"base/Plant Z/T9/object.json", R"({"DeviceVersion":100,"OBJECT":{},"TechnologyIndex":"T9"})"}});
        TFileDialogStub files(zip);
        TDatabaseWin win(nullptr, nullptr, 4, false);
        QVERIFY(Select(win, {"Quellon", "Plant A"}));
        win.ui.toolButton_Extract->click();
        QCOMPARE(files.Calls.size(), 1);
        QVERIFY(!files.Calls[0].Save);
        // Opening an archive proposes no file name, unlike saving one.
        QVERIFY(files.Calls[0].Proposed.isEmpty());
        QCOMPARE(files.Calls[0].Title, QStringLiteral("Восстановить из архива"));
        QVERIFY(QFileInfo::exists(env.Path("Plant Z/T9/object.json")));
        // The row is there without an explicit reload, so restoring also refreshes the tree. Its
        // text is "T9" alone, with no second line.
        QVERIFY(Row(win, {"Quellon", "Plant Z", "T9"}).isValid());
        // The operator stays where he was.
        QCOMPARE(CurrentTexts(win), (QStringList{"Quellon", "Plant A"}));
    }

    // The overwrite question stands alone: the busy note of the unpacking comes only after it.
    void overwriteQuestionComesBeforeTheBusyNote_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("written");
        QTest::newRow("Да") << "Да" << true;
        QTest::newRow("Нет") << "Нет" << false;
    }
    void overwriteQuestionComesBeforeTheBusyNote()
    {
        QFETCH(QString, answer);
        QFETCH(bool, written);
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        const QString zip = QDir(env.DatabaseDir()).filePath("incoming.zip");
        // object.json already exists in the sample tree and brings up the question. note.txt is
        // new there, so its presence afterwards tells whether anything was unpacked.
        WriteZip(zip,
            {{"base/Plant A/T1/object.json", R"({"DeviceVersion":100,"OBJECT":{},"TechnologyIndex":"T1"})"},
                {"base/Plant A/T1/note.txt", "restored"}});
        TFileDialogStub files(zip);
        TDatabaseWin win(nullptr, nullptr, 4, false);
        QVERIFY(Select(win, {"Quellon", "Plant A"}));
        QStringList texts;
        QStringList shownWhileAsking;
        // Before answering, collects the label texts of all other visible top-level windows. The
        // busy note would be among them if it were already up behind the question.
        TModalScript script({ExpectModal([&](QWidget* modal) {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top != modal && top->isVisible())
                    for (const QLabel* label : top->findChildren<QLabel*>())
                        shownWhileAsking << label->text();
            AnswerMessage(&texts, answer)(modal);
        })});
        win.ui.toolButton_Extract->click();
        script.Finish();
        QCOMPARE(texts, QStringList{"Перезаписать данные?"});
        QVERIFY2(!shownWhileAsking.contains("Идет процесс разархивирования !"), qPrintable(shownWhileAsking.join('|')));
        // Answering no drops the whole archive: not even the file that would overwrite nothing is
        // written.
        QCOMPARE(QFileInfo::exists(env.Path("Plant A/T1/note.txt")), written);
    }

    void archiveWritesTheChosenNode()
    {
        TDatabaseEnv env;
        env.WriteSampleTree();
        QVERIFY(env.Open());
        const QString zip = QDir(env.DatabaseDir()).filePath("saved.zip");
        // The stub answers with a file that does not exist yet, and the archive is written there.
        TFileDialogStub files(zip);
        TDatabaseWin win(nullptr, nullptr, 4, false);
        QVERIFY(Select(win, {"Quellon", "Plant A", T1, "User"}));
        win.ui.toolButton_Archive->click();
        QCOMPARE(files.Calls.size(), 1);
        QStringList entries;
        QZipReader reader(zip);
        for (const QZipReader::FileInfo& entry : reader.fileInfoList())
            entries << entry.filePath;
        // The transformer's own file goes along with the chosen test, though only the test was
        // selected. Sibling tests such as Ratio stay out.
        QVERIFY(entries.contains(QStringLiteral("base/Plant A/T1/object.json")));
        QVERIFY(entries.contains(QStringLiteral("base/Plant A/T1/User/settings.json")));
        QVERIFY(!entries.contains(QStringLiteral("base/Plant A/T1/Ratio/settings.json")));
    }
};

QTEST_MAIN(TestDatabaseWin)
#include "tst_databasewin.moc"
