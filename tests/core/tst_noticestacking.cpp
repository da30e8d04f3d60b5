// Notices, questions and the frame's Stop on a real X server with no window manager, as on the
// instrument: nothing keeps a window above the others there but the program itself, and a click
// goes to the top-most window at its point. Whatever raises, opens or shows a window behind a
// standing notice, the notice stays the top-most window, and a click on its OK answers it; a box
// that asks stands above everything; a press on a frame's Stop that the server gave before a
// control window covered the frame still stops.

#include "drawntap.h"
#include "messagebox.h"
#include "modaldriver.h"
#include "standingnotice.h"
#include "templatewin.h"
#include "x11operator.h"
#include "x11pressestaken.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QOpenGLWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestNoticeStacking : public QObject
{
    Q_OBJECT

    TX11Operator Operator;

    // Before the first frame: the program's own reading of a press comes first.
    TX11PressesTaken PressesTaken{Operator};

    unsigned long TopWindow() const { return Operator.TopWindow(TX11Operator::OwnInstance()); }

    bool Click(QWidget* widget) { return TapDrawn(Operator, widget); }

private slots:
    void initTestCase() { QVERIFY2(Operator.IsOpen(), "needs an X server with the test extension"); }

    void cleanup()
    {
        PressesTaken.AtNextPress = nullptr;
        CloseNotices();
    }

    void noticeStaysOnTop_data()
    {
        QTest::addColumn<QString>("behind");
        QTest::newRow("the frame raises itself") << QStringLiteral("raise");
        QTest::newRow("a window opens over the frame") << QStringLiteral("open");
        QTest::newRow("a hidden window is shown again") << QStringLiteral("show");
        QTest::newRow("OpenGL content comes into the frame") << QStringLiteral("opengl");
    }

    void noticeStaysOnTop()
    {
        QFETCH(QString, behind);
        TTemplateWin frame;
        frame.SetContent(new QWidget(frame.ui.widgetBase));
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        std::unique_ptr<TTemplateWin> other;
        if (behind == QLatin1String("show")) {
            other = std::make_unique<TTemplateWin>(&frame);
            QVERIFY(QTest::qWaitForWindowExposed(other.get()));
            other->hide();
        }
        QPointer<QMessageBox> box = OpenNotice(&frame);
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box.data()));
        QTRY_COMPARE(TopWindow(), static_cast<unsigned long>(box->winId()));
        // It stands over the middle of that window, where it did as the window's own box (the toolkit
        // leaves room for a title bar above it, which no window manager draws here).
        const QRect stands = box->frameGeometry();
        QVERIFY(frame.frameGeometry().contains(stands));
        QVERIFY(qAbs(stands.center().x() - frame.frameGeometry().center().x()) <= 10);
        QVERIFY(qAbs(stands.center().y() - frame.frameGeometry().center().y()) <= 50);

        if (behind == QLatin1String("raise")) {
            frame.SetContent(nullptr);
        } else if (behind == QLatin1String("open")) {
            other = std::make_unique<TTemplateWin>(&frame);
            QVERIFY(QTest::qWaitForWindowExposed(other.get()));
        } else if (behind == QLatin1String("show")) {
            other->show();
            QVERIFY(QTest::qWaitForWindowExposed(other.get()));
        } else {
            auto* curves = new QOpenGLWidget(frame.ui.widgetBase);
            frame.ui.layoutBase->addWidget(curves);
            curves->show();
            QVERIFY(QTest::qWaitForWindowExposed(&frame));
        }
        // The server has done what the program asked so far, before the stacking is looked at.
        QGuiApplication::sync();
        QTRY_COMPARE(TopWindow(), static_cast<unsigned long>(box->winId()));

        QAbstractButton* ok = box->button(QMessageBox::Ok);
        QVERIFY(Click(ok));
        QTRY_VERIFY(!box);
    }

    // A notice stands on a frame, a question comes, then a run's next step opens its control
    // window over the frame: the question stays above every window and is answered by a click,
    // and the notice then stands above the control window.
    void questionStandsAboveEveryWindow()
    {
        TTemplateWin frame;
        frame.SetContent(new QWidget(frame.ui.widgetBase));
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QPointer<QMessageBox> box = OpenNotice(&frame);
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box.data()));

        std::unique_ptr<TTemplateWin> control;
        WhenModal(
            [&](QWidget* modal) {
                auto* question = qobject_cast<QMessageBox*>(modal);
                QVERIFY(question);
                QVERIFY(QTest::qWaitForWindowExposed(question));
                control = std::make_unique<TTemplateWin>(&frame);
                QVERIFY(QTest::qWaitForWindowExposed(control.get()));
                QGuiApplication::sync();
                QTRY_COMPARE(TopWindow(), static_cast<unsigned long>(question->winId()));
                QVERIFY(Click(question->button(QMessageBox::Yes)));
            },
            30000, &frame);
        QVERIFY(AskYesNo(QStringLiteral("Вопрос"), QStringLiteral("Продолжить?"), TYesAnswer::KeepsData));
        QVERIFY(control);

        QGuiApplication::sync();
        QTRY_COMPARE(TopWindow(), static_cast<unsigned long>(box->winId()));
        QVERIFY(Click(box->button(QMessageBox::Ok)));
        QTRY_VERIFY(!box);
    }

    // A press the server gave to a frame's Stop just before a control window covered the frame
    // reaches the program once the frame is blocked; it still stops, once, on a whole frame, on a
    // frame whose lower area is a window of its own, and under a notice. A box that asks blocks the
    // frame below it as ever.
    void stopPressedJustBeforeAWindowCoversTheFrame_data()
    {
        QTest::addColumn<QString>("frameHas");
        QTest::addColumn<QString>("when");
        QTest::addColumn<int>("stops");
        const QStringList frames = {QStringLiteral("nothing more"), QStringLiteral("an area that is a window"),
            QStringLiteral("a notice on it")};
        for (const QString& has : frames) {
            QTest::addRow("%s, read once a control window covers the frame", qPrintable(has))
                << has << QStringLiteral("read covered") << 1;
            QTest::addRow("%s, read before the control window, given after", qPrintable(has))
                << has << QStringLiteral("read before") << 1;
            QTest::addRow("%s, given before the control window", qPrintable(has))
                << has << QStringLiteral("given before") << 1;
            QTest::addRow("%s, read once a box that asks is open", qPrintable(has))
                << has << QStringLiteral("question") << 0;
            QTest::addRow("%s, read before a box that asks opens, given after", qPrintable(has))
                << has << QStringLiteral("question read before") << 0;
        }
    }

    void stopPressedJustBeforeAWindowCoversTheFrame()
    {
        QFETCH(QString, frameHas);
        QFETCH(QString, when);
        QFETCH(int, stops);
        TTemplateWin frame;
        frame.SetContent(new QWidget(frame.ui.widgetBase));
        frame.EnableButtons({TemplateButton_Stop});
        QToolButton* stop = frame.Buttons[TemplateButton_Stop];
        if (frameHas == QLatin1String("an area that is a window"))
            stop->parentWidget()->setAttribute(Qt::WA_NativeWindow);
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QPointer<QMessageBox> box;
        if (frameHas == QLatin1String("a notice on it")) {
            box = OpenNotice(&frame);
            QVERIFY(box);
            QVERIFY(QTest::qWaitForWindowExposed(box.data()));
        }
        QGuiApplication::sync();
        QTRY_COMPARE(
            TopWindow(), box ? static_cast<unsigned long>(box->winId()) : static_cast<unsigned long>(frame.winId()));
        QSignalSpy stopped(stop, &QToolButton::clicked);
        std::unique_ptr<QWidget> over;
        const auto cover = [&] {
            if (when.startsWith(QLatin1String("question"))) {
                auto question = std::make_unique<QMessageBox>(
                    QMessageBox::Question, QStringLiteral("Вопрос"), QStringLiteral("Продолжить?"), QMessageBox::Yes);
                StyleMessageBox(question.get());
                question->show();
                over = std::move(question);
            } else {
                over = std::make_unique<TTemplateWin>(&frame);
            }
        };

        const bool readBefore = when.endsWith(QLatin1String("read before"));
        if (readBefore)
            PressesTaken.AtNextPress = cover;
        const int taken = PressesTaken.Count();
        QVERIFY(Click(stop));
        // A round trip: the server has taken the press before anything of the program's that follows.
        (void)TopWindow();
        if (when == QLatin1String("given before")) {
            QTRY_COMPARE(stopped.count(), 1);
            cover();
        } else if (!readBefore) {
            cover();
        }
        QTRY_VERIFY(PressesTaken.Count() > taken);
        QVERIFY(over);
        QVERIFY(QTest::qWaitForWindowExposed(over.get()));
        if (stops > 0)
            QTRY_COMPARE(stopped.count(), stops);
        QCoreApplication::processEvents();
        over.reset();
        QCoreApplication::processEvents();
        QCOMPARE(stopped.count(), stops);
        if (box) {
            box->close();
            QTRY_VERIFY(!box);
        }
    }

    // A tap on Stop that a popup open on the frame takes (it closes the popup; the Stop is not
    // clicked) counts for its own moment only: a window opened over the frame later stops nothing.
    void stopTapTakenByAPopupStopsNothingLater()
    {
        TTemplateWin frame;
        frame.SetContent(new QWidget(frame.ui.widgetBase));
        frame.EnableButtons({TemplateButton_Stop});
        QToolButton* stop = frame.Buttons[TemplateButton_Stop];
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QMenu menu(&frame);
        menu.addAction(QStringLiteral("Пункт"));
        menu.popup(frame.mapToGlobal(QPoint(20, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QVERIFY(!menu.geometry().contains(stop->mapToGlobal(stop->rect().center())));
        QSignalSpy stopped(stop, &QToolButton::clicked);

        const int taken = PressesTaken.Count();
        QVERIFY(Click(stop));
        QTRY_VERIFY(PressesTaken.Count() > taken);
        QTRY_VERIFY(!menu.isVisible());
        QCoreApplication::processEvents();
        QCOMPARE(stopped.count(), 0);

        TTemplateWin over(&frame);
        QVERIFY(QTest::qWaitForWindowExposed(&over));
        QVERIFY(frame.IsBlocked());
        QCoreApplication::processEvents();
        QCOMPARE(stopped.count(), 0);
    }
};

QTEST_MAIN(TestNoticeStacking)
#include "tst_noticestacking.moc"
