// A notice on a real X server with no window manager, as on the instrument: nothing keeps a
// window above the others there but the program itself. Whatever raises, opens or shows a window
// behind a standing notice, the notice stays the top-most window, and a click on its OK, which
// the server gives to the top-most window at that point, answers it.

#include "messagebox.h"
#include "templatewin.h"
#include "x11operator.h"

#include <QApplication>
#include <QMessageBox>
#include <QOpenGLWidget>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <memory>

class TestNoticeStacking : public QObject
{
    Q_OBJECT

    TX11Operator Operator;

    unsigned long TopWindow() const { return Operator.TopWindow(TX11Operator::OwnInstance()); }

private slots:
    void initTestCase() { QVERIFY2(Operator.IsOpen(), "needs an X server with the test extension"); }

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
        OpenWarning(&frame, QStringLiteral("messageBox_Notice"), QStringLiteral("Не удалось сохранить положение."));
        QPointer<QMessageBox> box = frame.findChild<QMessageBox*>(QStringLiteral("messageBox_Notice"));
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box.data()));
        QTRY_COMPARE(TopWindow(), static_cast<unsigned long>(box->winId()));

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
        QVERIFY(Operator.Click(ok->mapToGlobal(ok->rect().center())));
        QTRY_VERIFY(!box);
    }
};

QTEST_MAIN(TestNoticeStacking)
#include "tst_noticestacking.moc"
