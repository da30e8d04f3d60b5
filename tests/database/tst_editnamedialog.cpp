/*
 * Exercises the name page inside its frame window, from the look of the form to what OK and Cancel
 * do with the typed name. Each test builds a fresh frame, hands it a page through SetContent and
 * then works on the page's fields. Where a test runs the frame, its answers are queued with
 * RunModalSteps before exec(), because exec() blocks until one of those steps closes the window.
 * The page outlives exec(), so its fields and values are read afterwards.
 */
#include "dbtestkit.h"
#include "editnamedialog.h"
#include "templatewin.h"

#include <QLineEdit>
#include <QtTest>

class TestEditNameDialog : public QObject
{
    Q_OBJECT
private slots:
    void formAndFrameButtons()
    {
        TTemplateWin frame;
        auto dialog = new TEditNameDialog(frame.ui.widgetBase, true);
        frame.SetContent(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("TEditNameDialog"));
        // isHidden() tells whether a widget was hidden explicitly, so it means something here
        // although the frame is never shown; isVisible() would be false for every field.
        QVERIFY(dialog->ui.label_Comment->isHidden());
        QVERIFY(dialog->ui.plainTextEdit_Comment->isHidden());
        QVERIFY(frame.ui.toolButton_Ok->isEnabled());
        QVERIFY(frame.ui.toolButton_Cancel->isEnabled());
        QVERIFY(frame.ui.toolButton_Keyboard->isEnabled());
        QVERIFY(!frame.ui.toolButton_Database->isEnabled());

        // An empty name selects the title for a new entry, a filled one the title for a
        // correction.
        dialog->SetValues(QString(), QString());
        QCOMPARE(dialog->ui.label_Title->text(), QStringLiteral("Новое наименование"));
        // The remark must come back from GetValues even though its field is hidden.
        dialog->SetValues(QStringLiteral("Plant"), QStringLiteral("remark"));
        QCOMPARE(dialog->ui.label_Title->text(), QStringLiteral("Исправить наименование"));
        QString name;
        QString comment;
        QVERIFY(dialog->GetValues(&name, &comment));
        QCOMPARE(name, QStringLiteral("Plant"));
        QCOMPARE(comment, QStringLiteral("remark"));
        QVERIFY(dialog->GetValues(&name, nullptr));

        // The field stops at 50 characters.
        dialog->ui.lineEdit_Name->clear();
        // One key more than fits: the 51st is dropped.
        QTest::keyClicks(dialog->ui.lineEdit_Name, QString(51, QLatin1Char('x')));
        QCOMPARE(dialog->ui.lineEdit_Name->text().size(), 50);
    }

    void okChecksTheName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("offered"); // the field after a refusal, else the name handed back
        QTest::newRow("slash") << "a/b" << true << "a_b";
        QTest::newRow("trailing full stop") << "Plant." << true << "Plant";
        // A refusal takes off a single full stop: "." leaves an empty field, while ".." leaves
        // ".", which is itself refused.
        QTest::newRow("dot") << "." << true << "";
        QTest::newRow("dot dot") << ".." << true << ".";
        QTest::newRow("plain") << "Подстанция 5" << false << "Подстанция 5";
        QTest::newRow("empty passes to the caller") << "" << false << "";
        // Blanks around a name are not part of it; a name of blanks only is an empty one.
        QTest::newRow("blanks around") << "  Подстанция 5 " << false << "Подстанция 5";
        QTest::newRow("blanks only pass as empty") << "   " << false << "";
        QTest::newRow("tabs only pass as empty") << "\t\t" << false << "";
        QTest::newRow("blanks and a tab pass as empty") << " \t " << false << "";
        // Blanks go as well as the slash: " a/b " is offered as "a_b".
        QTest::newRow("slash between blanks") << " a/b " << true << "a_b";
        QTest::newRow("dot between blanks") << " . " << true << "";
    }
    void okChecksTheName()
    {
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        QFETCH(QString, offered);
        TTemplateWin frame;
        auto dialog = new TEditNameDialog(frame.ui.widgetBase, true);
        frame.SetContent(dialog);
        dialog->SetValues(QString(), QString());
        QStringList messages;
        QString seen;
        QList<std::function<void(QWidget*)>> steps = {TypeAndOk("lineEdit_Name", typed)};
        // A refusal keeps the page open, so two more steps are needed: one to answer the message,
        // one to close the page. Without the latter exec() would not return.
        if (refused) {
            steps.append(AnswerMessage(&messages));
            // The field now offers the sanitised name; a second OK takes what is there.
            steps.append([&seen](QWidget* modal) {
                // Read before Cancel, while the field shows what the refusal left in it.
                seen = modal->findChild<QLineEdit*>("lineEdit_Name")->text();
                modal->findChild<QAbstractButton*>("toolButton_Cancel")->click();
            });
        }
        RunModalSteps(steps);
        const int result = frame.exec();
        QCOMPARE(result, refused ? int(QDialog::Rejected) : int(QDialog::Accepted));
        QCOMPARE(messages, refused ? QStringList{"Некорректное наименование !"} : QStringList());
        QString name;
        // GetValues succeeds after Cancel too, so this holds for refused rows as well.
        QVERIFY(dialog->GetValues(&name, nullptr));
        if (refused)
            QCOMPARE(seen, offered);
        else
            QCOMPARE(name, offered);
    }

    void sanitisedNameIsAcceptedOnSecondOk()
    {
        TTemplateWin frame;
        auto dialog = new TEditNameDialog(frame.ui.widgetBase, true);
        frame.SetContent(dialog);
        dialog->SetValues(QString(), QString());
        // The first OK turns "x:y" into "x_y" and brings up the message; the second finds nothing
        // to refuse.
        RunModalSteps({TypeAndOk("lineEdit_Name", "x:y"), AnswerMessage(nullptr), ClickButton("toolButton_Ok")});
        QCOMPARE(frame.exec(), int(QDialog::Accepted));
        QCOMPARE(dialog->ui.lineEdit_Name->text(), QStringLiteral("x_y"));
    }

    void cancelSkipsTheCheck()
    {
        TTemplateWin frame;
        auto dialog = new TEditNameDialog(frame.ui.widgetBase, true);
        frame.SetContent(dialog);
        dialog->SetValues(QStringLiteral("a/b"), QString());
        RunModalSteps({ClickButton("toolButton_Cancel")});
        QCOMPARE(frame.exec(), int(QDialog::Rejected));
        // A check on Cancel would have left "a_b" here.
        QCOMPARE(dialog->ui.lineEdit_Name->text(), QStringLiteral("a/b"));
    }

    void withoutCheckingAnyNamePasses()
    {
        TTemplateWin frame;
        // With false as the second argument, "a/b" is accepted at the first OK, so no message step
        // is queued.
        auto dialog = new TEditNameDialog(frame.ui.widgetBase, false);
        frame.SetContent(dialog);
        RunModalSteps({TypeAndOk("lineEdit_Name", "a/b")});
        QCOMPARE(frame.exec(), int(QDialog::Accepted));
    }
};

// QTEST_MAIN supplies the application object that widgets need; the moc output is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestEditNameDialog)
#include "tst_editnamedialog.moc"
