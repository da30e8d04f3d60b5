// The complex-test page in a frame: its captions, OK without a check, the start button's refusal,
// and that no way of ending it records a test type.
#include "databasewin.h"
#include "dbtestkit.h"
#include "modaldriver.h"
#include "setuptestkit.h"
#include "setupwin_complextest.h"
#include "templatewin.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {
// Members are built in the order they are declared, so Frame must stay above Page, whose
// constructor takes the frame's widgetBase as host. Page is a plain pointer that this struct never
// deletes; only Frame is held by a smart pointer.
struct TComplexFrame {
    std::unique_ptr<TTemplateWin> Frame = std::make_unique<TTemplateWin>();
    TSetupWin_ComplexTest* Page = new TSetupWin_ComplexTest(Frame->ui.widgetBase);
    TComplexFrame()
    {
        Frame->SetContent(Page);
        Frame->show();
    }
};
} // namespace

class TestSetupComplexTest : public QObject
{
    Q_OBJECT

private slots:
    void captions()
    {
        TComplexFrame f;
        const QList<QPair<const char*, QString>> boxes = {{"checkBox12", "Коэффициент трансформации"},
            {"checkBox13", "Группа соединений"}, {"checkBox21", "Сопротивление обмоток постоянному току"},
            {"checkBox23", "Напряжение короткого замыкания"},
            {"checkBox31", "Контроль замыканий параллельных проводников"},
            {"checkBox32", "Динамическое сканирование РПН (DRM)"}};
        // A failed QCOMPARE or QVERIFY returns from the test function, so the first wrong box ends
        // the loop and the boxes after it go unchecked.
        for (const auto& [name, text] : boxes) {
            const auto* box = Find<QCheckBox>(f.Page, QLatin1String(name));
            QCOMPARE(box->text(), text);
            QVERIFY(!box->isChecked());
        }
        QCOMPARE(f.Page->windowTitle(), QStringLiteral("Комплексный Тест"));
        QCOMPARE(Find<QLabel>(f.Page, "label")->text(), QStringLiteral("Комплексное испытание"));
        QCOMPARE(
            Find<QToolButton>(f.Page, "toolButton_Complex")->text(), QStringLiteral("Начать\nкомплексное\nиспытание"));
        QCOMPARE(Find<QLineEdit>(f.Page, "lineEdit_Name")->maxLength(), 50);
        for (int id : {TemplateButton_Ok, TemplateButton_Cancel, TemplateButton_Scheme})
            QVERIFY(f.Frame->Buttons[id]->isEnabled());
    }

    // A result of -1 means the frame must stay open. It cannot be mistaken for a dialog result
    // here, as QDialog::Rejected is 0 and QDialog::Accepted is 1. The refused column says whether
    // a message box is expected, and an empty checked column leaves every box as the page set it.
    void endings_data()
    {
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("refused");
        QTest::newRow("OK without a check") << QString() << "toolButton_Ok" << int(QDialog::Accepted) << false;
        QTest::newRow("Cancel") << "checkBox12"
                                << "toolButton_Cancel" << int(QDialog::Rejected) << false;
        QTest::newRow("start with a check") << "checkBox32"
                                            << "toolButton_Complex" << int(QDialog::Accepted) << false;
        QTest::newRow("start without a check") << QString() << "toolButton_Complex" << -1 << true;
        QTest::newRow("scheme does nothing") << QString() << "toolButton_Scheme" << -1 << false;
    }

    void endings()
    {
        QFETCH(QString, checked);
        QFETCH(QString, button);
        QFETCH(int, result);
        QFETCH(bool, refused);
        TComplexFrame f;
        if (!checked.isEmpty())
            Find<QCheckBox>(f.Page, checked)->setChecked(true);
        QStringList texts;
        QString title;
        if (refused) {
            // The handler has to be in place before the click, because the slot runs inside
            // click() and a modal message box would hold it there. The title is read first, while
            // the box is still unanswered.
            WhenModalOf<QMessageBox>([&](QMessageBox* box) {
                title = box->windowTitle();
                AnswerMessage (&texts)(box);
            });
        }
        Find<QAbstractButton>(f.Frame.get(), button)->click();
        // This holds for every row, also for the start with checkBox32 set: the frame is accepted,
        // yet the type stays 0. A caller therefore cannot tell a started complex test by
        // SelectedTestType.
        QCOMPARE(int(f.Page->SelectedTestType), 0);
        if (result < 0) {
            QVERIFY(f.Frame->isVisible());
        } else {
            QVERIFY(!f.Frame->isVisible());
            QCOMPARE(f.Frame->result(), result);
        }
        if (refused) {
            QCOMPARE(texts, QStringList{QStringLiteral("Отметьте тесты для комплексного испытания !")});
            QCOMPARE(title, QStringLiteral("Ошибка"));
        }
    }

    // The counterpart to the rows above: a direct call of MenuButtonClicked does record the type,
    // and it also ends the frame as accepted without any button being pressed.
    void menuButtonRecordsTheType()
    {
        TComplexFrame f;
        f.Page->MenuButtonClicked(TDevice::Test_DRM);
        QCOMPARE(f.Page->SelectedTestType, TDevice::Test_DRM);
        QCOMPARE(f.Frame->result(), int(QDialog::Accepted));
    }

    void databaseButtonOnlyLooks()
    {
        TDatabaseEnv db;
        QVERIFY(db.Open());
        TComplexFrame f;
        // Both start values are ones the checks below reject, so the test fails if the database
        // window never opens and the callback never runs.
        int mode = -1;
        bool readOnly = false;
        WhenModalOf<TDatabaseWin>([&](TDatabaseWin* win) {
            mode = win->Mode();
            readOnly = win->IsReadOnly();
            win->onOkClicked();
        });
        f.Frame->ui.toolButton_Database->click();
        QCOMPARE(mode, 2);
        QVERIFY(readOnly);
        QVERIFY(f.Frame->isVisible());
        QCOMPARE(int(f.Page->SelectedTestType), 0);
    }
};

QTEST_MAIN(TestSetupComplexTest)
#include "tst_setupcomplextest.moc"
