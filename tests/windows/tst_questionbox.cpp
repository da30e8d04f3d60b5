#include "messagebox.h"
#include "modaldriver.h"
#include "questionbox.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QtTest>

// The result windows' question: its answer, its buttons, and that the remote channel can see it.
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
            trackedWhileOpen = CurrentMessageBox == box;
            flags = box->windowFlags();
            for (auto b : box->buttons())
                buttons << b->text();
            AnswerMessage(&texts, button)(modal);
        })});
        const int result = QuestionBox(QStringLiteral("Внимание!"), QStringLiteral("Сохранить замер ?"));
        script.Finish();
        QCOMPARE(result, expected);
        QCOMPARE(texts, QStringList{QStringLiteral("Сохранить замер ?")});
        QVERIFY(trackedWhileOpen);
        QVERIFY(CurrentMessageBox.isNull());
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(!flags.testFlag(Qt::BypassWindowManagerHint));
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        buttons.sort();
        QCOMPARE(buttons, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет")}));
    }
};

QTEST_MAIN(TestQuestionBox)
#include "tst_questionbox.moc"
