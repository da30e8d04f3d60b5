// The order of the program's windows on a real X server with no window manager, as on the
// instrument, where nothing but the program keeps a window above another and a click goes to the
// top-most window at its point. Boxes that ask stand in the order they were opened, the last opened
// on top, whatever window opens behind them, and each takes one tap in turn; a window a box opened
// itself stays above it, and keeping it there comes to an end; a notice stands on the middle of the
// window it was opened over.

#include "drawntap.h"
#include "messagebox.h"
#include "modaldriver.h"
#include "standingnotice.h"
#include "templatewin.h"
#include "x11operator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QtTest>

#include <functional>

namespace {

// Counts the raises of the program's windows: each one tells the window order to look again.
class TRaiseCounter : public QObject
{
public:
    TRaiseCounter() { qApp->installEventFilter(this); }

    int Count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ZOrderChange && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow())
            ++Count;
        return false;
    }
};

// Runs act this many calls deeper on the stack. A box run on the stack (AskYesNo's) then lies at
// another address, and the toolkit, which keeps its windows in a hash of their addresses, lists
// them in another order: rounds at several depths meet the orders a run of the program may meet.
void AtStackDepth(int depth, const std::function<void()>& act)
{
    volatile char room[64] = {};
    if (depth > 0)
        AtStackDepth(depth - 1, act);
    else
        act();
    room[0] = room[1];
}

} // namespace

class TestWindowOrder : public QObject
{
    Q_OBJECT

    TX11Operator Operator;

    // The window a run's next step opens behind the boxes that ask; it goes with its frame.
    QPointer<TTemplateWin> Control;
    // The boxes by their place in the row, as their calls returned with the button tapped.
    QList<int> Answered;

    unsigned long TopWindow() const { return Operator.TopWindow(TX11Operator::OwnInstance()); }

    bool Click(QWidget* widget) { return TapDrawn(Operator, widget); }

    // Where the server stacks a window among the program's shown ones, from the bottom; -1 where
    // it is not shown.
    int StackPlace(const QWidget* window) const
    {
        const QList<TX11Operator::TWindow> shown = Operator.ShownWindows(TX11Operator::OwnInstance());
        for (int i = 0; i < shown.size(); ++i) {
            if (shown[i].Id == static_cast<unsigned long>(window->winId()))
                return i;
        }
        return -1;
    }

    QRect ServerGeometry(const QWidget* window) const
    {
        const QList<TX11Operator::TWindow> shown = Operator.ShownWindows(TX11Operator::OwnInstance());
        for (const TX11Operator::TWindow& each : shown) {
            if (each.Id == static_cast<unsigned long>(window->winId()))
                return each.Geometry;
        }
        return QRect();
    }

    // Box `index` of the row `boxes` ('Q' a question, 'M' a message) is run as the program runs it;
    // while it stands, the next one comes from inside it, as from a timer; after the last, the
    // control window opens over the frame. Each box, once the ones opened after it are answered,
    // must be the top-most window, and one tap on its button answers it.
    void Ask(QWidget* frame, const QString& boxes, int index)
    {
        if (index == boxes.size()) {
            Control = new TTemplateWin(frame);
            QVERIFY(QTest::qWaitForWindowExposed(Control.data()));
            return;
        }
        const bool question = boxes[index] == QLatin1Char('Q');
        WhenModal(
            [=](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                QVERIFY(box);
                QVERIFY(QTest::qWaitForWindowExposed(box));
                Ask(frame, boxes, index + 1);
                if (QTest::currentTestFailed())
                    return;
                // The server has done what the program asked so far, before the stacking is looked at.
                QGuiApplication::sync();
                QTRY_COMPARE(TopWindow(), static_cast<unsigned long>(box->winId()));
                QVERIFY(Click(box->button(question ? QMessageBox::Yes : QMessageBox::Ok)));
                QTRY_VERIFY(!box->isVisible());
            },
            30000, frame);
        const QString text = QStringLiteral("Окно %1").arg(index + 1);
        if (question) {
            if (AskYesNo(QStringLiteral("Вопрос"), text, TYesAnswer::KeepsData))
                Answered << index;
        } else {
            ShowMessage(QMessageBox::Information, QStringLiteral("Сообщение"), text, QStringLiteral("OK"));
            Answered << index;
        }
    }

private slots:
    void initTestCase() { QVERIFY2(Operator.IsOpen(), "needs an X server with the test extension"); }

    void cleanup()
    {
        delete Control.data();
        CloseNotices();
    }

    void boxesThatAskAreAnsweredLastOpenedFirst_data()
    {
        QTest::addColumn<QString>("boxes");
        QTest::newRow("a question over a question") << QStringLiteral("QQ");
        QTest::newRow("a question over a message") << QStringLiteral("MQ");
        QTest::newRow("a message over a question") << QStringLiteral("QM");
        QTest::newRow("three questions") << QStringLiteral("QQQ");
        QTest::newRow("a message between two questions") << QStringLiteral("QMQ");
    }

    // A question comes from a timer while another box stands, then a run's next step opens its
    // control window over the frame, behind them: the last opened stands on top and takes the tap,
    // then the one before it.
    void boxesThatAskAreAnsweredLastOpenedFirst()
    {
        QFETCH(QString, boxes);
        TTemplateWin frame;
        frame.SetContent(new QWidget(frame.ui.widgetBase));
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QList<int> lastFirst;
        for (int index = boxes.size() - 1; index >= 0; --index)
            lastFirst << index;

        for (int round = 0; round < 8; ++round) {
            Answered.clear();
            AtStackDepth(round, [&] { Ask(&frame, boxes, 0); });
            if (QTest::currentTestFailed()) {
                qWarning("in round %d", round + 1);
                return;
            }
            QCOMPARE(Answered, lastFirst);
            QVERIFY(Control);
            delete Control.data();
        }
    }

    void ownWindowStaysAboveItsBoxAndTheOrderSettles_data()
    {
        QTest::addColumn<bool>("notice");
        QTest::newRow("a box that asks") << false;
        QTest::newRow("a box that asks over a notice") << true;
    }

    // A window a box opened itself (a dialog's keyboard, say) stays above the box; raising it is a
    // raise of the program's windows as any other, yet once the order is right nothing more is
    // raised.
    void ownWindowStaysAboveItsBoxAndTheOrderSettles()
    {
        QFETCH(bool, notice);
        TTemplateWin frame;
        frame.SetContent(new QWidget(frame.ui.widgetBase));
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QPointer<QMessageBox> standing;
        if (notice) {
            standing = OpenNotice(&frame);
            QVERIFY(standing);
            QVERIFY(QTest::qWaitForWindowExposed(standing.data()));
        }

        WhenModal(
            [&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                QVERIFY(box);
                QVERIFY(QTest::qWaitForWindowExposed(box));
                auto* own = new QDialog(box);
                own->setObjectName(QStringLiteral("dialog_Own"));
                own->resize(300, 120);
                own->show();
                QVERIFY(QTest::qWaitForWindowExposed(own));
                const auto inOrder = [&] {
                    const int frameAt = StackPlace(&frame);
                    const int noticeAt = standing ? StackPlace(standing) : frameAt;
                    return StackPlace(own) > StackPlace(box) && StackPlace(box) > noticeAt && noticeAt >= frameAt;
                };
                QGuiApplication::sync();
                QTRY_VERIFY(inOrder());

                TRaiseCounter raises;
                // The frame raises itself behind them, as it does when a page is put in it.
                frame.raise();
                QGuiApplication::sync();
                QTRY_VERIFY(inOrder());
                // Turns of the event loop, each of which would run an order asked for in the one before.
                for (int turn = 0; turn < 100; ++turn)
                    QCoreApplication::processEvents();
                QVERIFY2(raises.Count <= 8, qPrintable(QStringLiteral("%1 raises").arg(raises.Count)));
                QGuiApplication::sync();
                QVERIFY(inOrder());
                own->close();
                // Off the screen before the click, which goes to the server on another connection.
                QGuiApplication::sync();
                QVERIFY(Click(box->button(QMessageBox::Yes)));
                QTRY_VERIFY(!box->isVisible());
            },
            30000, &frame);
        const bool yes = AskYesNo(QStringLiteral("Вопрос"), QStringLiteral("Продолжить?"), TYesAnswer::KeepsData);
        if (!QTest::currentTestFailed())
            QVERIFY(yes);
    }

    void noticeStandsOnTheMiddleOfItsWindow_data()
    {
        QTest::addColumn<bool>("overPage");
        QTest::newRow("opened over the frame") << false;
        QTest::newRow("opened over the frame's page") << true;
    }

    // No window manager draws a title bar here, so nothing is to be left for one.
    void noticeStandsOnTheMiddleOfItsWindow()
    {
        QFETCH(bool, overPage);
        TTemplateWin frame;
        auto* page = new QWidget(frame.ui.widgetBase);
        frame.SetContent(page);
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QPointer<QMessageBox> box = OpenNotice(overPage ? page : static_cast<QWidget*>(&frame));
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box.data()));
        QGuiApplication::sync();

        const QRect window = ServerGeometry(&frame);
        QCOMPARE(window.size(), QSize(1024, 600));
        const QRect stands = ServerGeometry(box);
        QVERIFY(window.contains(stands));
        // Equal room on either side, but for the odd pixel of an odd difference.
        const QString at
            = QStringLiteral("%1x%2 at %3,%4").arg(stands.width()).arg(stands.height()).arg(stands.x()).arg(stands.y());
        QVERIFY2(qAbs((stands.left() - window.left()) - (window.right() - stands.right())) <= 1, qPrintable(at));
        QVERIFY2(qAbs((stands.top() - window.top()) - (window.bottom() - stands.bottom())) <= 1, qPrintable(at));
    }
};

QTEST_MAIN(TestWindowOrder)
#include "tst_windoworder.moc"
