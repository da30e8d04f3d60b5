// The changers' record's notice and a run's control window on a real X server with no window
// manager, as on the instrument: the control window, opened after the notice came up on another
// window, stands under it and takes no tap but its Stop's, and a tap on the notice's OK answers
// it. Taps go through the server, which gives them to the top-most window at their point.

#include "changerdatabase.h"
#include "changerpositions.h"
#include "schedulertestkit.h"
#include "schedulerwindow.h"
#include "standingnotice.h"
#include "x11operator.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

class TestNoticeOverTheRun : public QObject
{
    Q_OBJECT

    TX11Operator Operator;

    unsigned long TopWindow() const { return Operator.TopWindow(TX11Operator::OwnInstance()); }

    bool Click(QWidget* widget) { return Operator.Click(widget->mapToGlobal(widget->rect().center())); }

private slots:
    void initTestCase()
    {
        QVERIFY2(Operator.IsOpen(), "needs an X server with the test extension");
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void controlWindowOpensUnderTheRecordsNotice()
    {
        TChangerDatabase db;
        const QString record = TChangerPositions::KeyFor(db.Transformer());
        QVERIFY(PutFile(db.RecordFile(), "{"));
        TChangerDatabase::Restart();
        TTemplateWin menu;
        menu.SetContent(new QWidget(menu.ui.widgetBase));
        QVERIFY(QTest::qWaitForWindowActive(&menu));
        // The run's start reads the record, finds it damaged and says so on the active window.
        QVERIFY(TChangerPositions::Read(record, TChangerPositions::Changer_OnLoad).InDoubt);
        QPointer<QMessageBox> box = StandingNotice(TChangerPositions::UnreadableName);
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box.data()));

        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct settings = TurnsRatioSweep(2, 3);
        TTestsScheduler scheduler(nullptr, &object, 0);
        BuildRecorded(scheduler, record, &settings);
        TWindowUnderTest window(&scheduler);
        RunAt(scheduler, window, 1);
        window.Frame->EnableButtons({TemplateButton_Scheme, TemplateButton_Stop});
        QVERIFY(QTest::qWaitForWindowExposed(window.Frame));
        QGuiApplication::sync();
        QTRY_COMPARE(TopWindow(), static_cast<unsigned long>(box->winId()));

        QToolButton* scheme = window.Frame->Buttons[TemplateButton_Scheme];
        QToolButton* stop = window.Frame->Buttons[TemplateButton_Stop];
        QVERIFY(!box->frameGeometry().contains(scheme->mapToGlobal(scheme->rect().center())));
        QSignalSpy schemes(scheme, &QToolButton::clicked);
        QSignalSpy stops(stop, &QToolButton::clicked);
        QVERIFY(Click(scheme));
        QVERIFY(Click(stop));
        // The server hands the clicks over in order: once the Stop has its, the other came before.
        QTRY_COMPARE(stops.count(), 1);
        QCOMPARE(schemes.count(), 0);
        QVERIFY(box && box->isVisible());

        QVERIFY(Click(box->button(QMessageBox::Ok)));
        QTRY_VERIFY(!box);
    }
};

QTEST_MAIN(TestNoticeOverTheRun)
#include "tst_noticeovertherun.moc"
