// A page of the database tree refused by a read-only card, on a real X server with no window
// manager, as the operator meets it: typed into through the server, its OK refused with a message,
// the page comes back in the window it had, with the keyboard still in the field that was typed, so
// that the next key goes on where the last one went.
#include "appconfigstruct.h"
#include "constants.h"
#include "databaseenv.h"
#include "databaselevel.h"
#include "databasewin.h"
#include "drawntap.h"
#include "endtoendkit.h"
#include "modaldriver.h"
#include "objectparams.h"
#include "programseams.h"
#include "smallmount.h"
#include "templatewin.h"
#include "testtypes.h"
#include "x11operator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QtTest>

namespace {
const QString Sep = QStringLiteral(" \u00BB ");

TDBLevel* Node(const QString& parts)
{
    return DatabaseRoot ? DatabaseRoot->FindByDisplayPath(Sep + ProductName + Sep + QString(parts).replace("/", Sep))
                        : nullptr;
}
} // namespace

class TestPageAfterRefusal : public QObject
{
    Q_OBJECT

    TX11Operator Operator;

    unsigned long TopWindow() const { return Operator.TopWindow(TX11Operator::OwnInstance()); }

    bool Click(QWidget* widget) { return TapDrawn(Operator, widget); }

    // Lets the page's layout settle (its labels take their heights in passes) so that a click
    // finds the widget where it stays: true once a pass leaves it in place.
    static bool LaidOut(QWidget* widget)
    {
        QRect place;
        for (int pass = 0; pass < 50; ++pass) {
            QCoreApplication::sendPostedEvents();
            const QRect now(widget->mapToGlobal(QPoint(0, 0)), widget->size());
            if (now == place)
                return true;
            place = now;
        }
        return false;
    }

    // Presses a key through the server and waits until the field shows what it typed.
    bool TypeKey(const char* key, QLineEdit* field, const QString& expected)
    {
        if (!Operator.PressKey(key))
            return false;
        return QTest::qWaitFor([&] { return field->text() == expected; }, 5000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(Operator.IsOpen(), "needs an X server with the test extension");
        QApplication::setQuitOnLastWindowClosed(false);
        InstallProgramSeams();
    }

    void refusedPageComesBackInItsWindowWithItsFocus_data()
    {
        QTest::addColumn<QString>("node");   // the node the browser's button acts on
        QTest::addColumn<QString>("button"); // the browser's button
        QTest::addColumn<QString>("field");  // the field the operator types into
        QTest::addColumn<QString>("text");   // what the field holds before the typing

        QTest::newRow("edited transformer") << "P/T"
                                            << "toolButton_Edit"
                                            << "lineEdit_ProductionYear"
                                            << "";
        QTest::newRow("new plant") << "P"
                                   << "toolButton_AddSameLevel"
                                   << "lineEdit_Name"
                                   << "";
        QTest::newRow("edited test") << "P/T/Run"
                                     << "toolButton_Edit"
                                     << "lineEdit_Name"
                                     << "Run";
    }

    void refusedPageComesBackInItsWindowWithItsFocus()
    {
        QFETCH(QString, node);
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(QString, text);
        TSmallMount medium;
        if (!medium.IsMounted())
            QSKIP(qPrintable(medium.WhyNot()));
        TDatabaseEnv db;
        db.WritePlant("P/Sub");
        db.WriteObject("P/T", "T", QString(), NameplateJson(TObjectParams()));
        db.WriteTest("P/T/Run", "Run", int(TDevice::Test_LossesAndNoLoadCurrent),
            QDateTime::fromString(QStringLiteral("2024-05-01T08:00:00"), Qt::ISODate));
        const QString base = medium.FilePath("base");
        QVERIFY(QDir().mkpath(base));
        QCOMPARE(QProcess::execute("cp", {"-a", db.Base() + "/.", base}), 0);
        AppConfig.DBPath = medium.Path();
        QVERIFY(db.Open());
        TDatabaseWin browser(nullptr, nullptr, DatabaseWinMode_Archive, false);
        browser.show();
        QVERIFY(SelectNode(&browser, Node(node)));
        QVERIFY(medium.MakeReadOnly());

        unsigned long window = 0;
        QStringList mapping;
        unsigned long cameBackIn = 0;
        QString typed;
        QString focusAfter;
        bool keyboardBack = false;
        QStringList messages;
        const auto pageField = [&](QWidget* modal) { return modal->findChild<QLineEdit*>(field); };
        TModalScript script({{QStringLiteral("the page"), [&](QWidget* modal) { return pageField(modal) != nullptr; },
                                 [&](QWidget* modal) {
                                     auto frame = qobject_cast<TTemplateWin*>(modal);
                                     QVERIFY(frame);
                                     QVERIFY(QTest::qWaitForWindowActive(frame));
                                     QLineEdit* edit = pageField(modal);
                                     QVERIFY(LaidOut(edit));
                                     QTRY_COMPARE(TopWindow(), static_cast<unsigned long>(frame->winId()));
                                     QVERIFY(Click(edit));
                                     QTRY_VERIFY(edit->hasFocus());
                                     QTRY_VERIFY(Operator.HasFocus(frame->winId()));
                                     QVERIFY(TypeKey("5", edit, text + "5"));
                                     window = frame->winId();
                                     QVERIFY(Operator.WatchMapping());
                                     QVERIFY(Click(frame->ui.toolButton_Ok));
                                 }},
            {QStringLiteral("the message"), [](QWidget* modal) { return qobject_cast<QMessageBox*>(modal) != nullptr; },
                [&](QWidget* modal) {
                    auto box = qobject_cast<QMessageBox*>(modal);
                    messages << box->text();
                    QVERIFY(QTest::qWaitForWindowExposed(box));
                    QTRY_COMPARE(TopWindow(), static_cast<unsigned long>(box->winId()));
                    QVERIFY(Click(box->buttons().value(0)));
                }},
            {QStringLiteral("the same page again"), [&](QWidget* modal) { return pageField(modal) != nullptr; },
                [&](QWidget* modal) {
                    auto frame = qobject_cast<TTemplateWin*>(modal);
                    QVERIFY(frame);
                    QVERIFY(QTest::qWaitForWindowActive(frame));
                    QGuiApplication::sync();
                    mapping = Operator.Mapping(window);
                    cameBackIn = frame->winId();
                    QLineEdit* edit = pageField(modal);
                    QWidget* focused = QApplication::focusWidget();
                    focusAfter = focused ? focused->objectName() : QStringLiteral("(none)");
                    // The next key goes on where the last one went.
                    keyboardBack = QTest::qWaitFor([&] { return Operator.HasFocus(frame->winId()); }, 5000);
                    if (TypeKey("7", edit, text + "57"))
                        typed = edit->text();
                    QVERIFY(Click(frame->ui.toolButton_Cancel));
                }}});
        auto* action = browser.findChild<QAbstractButton*>(button);
        QVERIFY(action && action->isEnabled());
        action->click();
        script.Finish();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(messages.size(), 1);
        QCOMPARE(focusAfter, field);
        QVERIFY(keyboardBack);
        QCOMPARE(typed, text + "57");
        QCOMPARE(cameBackIn, window);
        // Put away while the message stood, not made anew.
        QCOMPARE(mapping.join(QStringLiteral(", ")), QStringLiteral("unmap, map"));
    }
};

QTEST_MAIN(TestPageAfterRefusal)
#include "tst_pageafterrefusal.moc"
