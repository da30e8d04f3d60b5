// The tap-changer window: what it shows of a record, and what OK and Cancel leave in it.
#include "modaldriver.h"
#include "oltcparamstruct.h"
#include "oltcparamswin.h"
#include "setuptestkit.h"
#include "templatewin.h"

#include <QSpinBox>
#include <QtTest>

// Opens the tap-changer window through RunOLTCParamsWin, which returns after the window closes, so
// a handler registered beforehand reads the boxes, title and buttons and then clicks. The record
// is compared afterwards: OK must write back the values as the boxes showed them, Cancel must
// leave the record as it was. A separate test builds the window without a record and pins the
// limits, steps and starting values that the correction of out-of-range records rests on.
class TestSetupOltcParams : public QObject
{
    Q_OBJECT

private slots:
    void showsAndWritesBack_data()
    {
        QTest::addColumn<int>("nms");
        QTest::addColumn<int>("fms");
        // Object name of the button the handler clicks; it also decides whether true or false is
        // expected from RunOLTCParamsWin.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("shownTime");
        QTest::addColumn<int>("shownPulse");
        QTest::addColumn<int>("fmsAfter");
        QTest::addColumn<int>("nmsAfter");
        // The switching time is never shown shorter than the pulse.
        QTest::newRow("pulse longer than the time, OK")
            << 3000 << 2000 << "toolButton_Ok" << 3000 << 3000 << 3000 << 3000;
        // The time box shows 2000 raised to 3000, yet after Cancel the record still holds 2000.
        QTest::newRow("pulse longer than the time, Cancel")
            << 3000 << 2000 << "toolButton_Cancel" << 3000 << 3000 << 2000 << 3000;
        QTest::newRow("time above the range, OK") << 2000 << 20000 << "toolButton_Ok" << 15000 << 2000 << 15000 << 2000;
        QTest::newRow("pulse up to 15000") << 12000 << 14000 << "toolButton_Ok" << 14000 << 12000 << 14000 << 12000;
        // Each value rises to its own box's minimum: pulse 0 to 100, time 50 to 200.
        QTest::newRow("below the ranges") << 0 << 50 << "toolButton_Ok" << 200 << 100 << 200 << 100;
    }

    void showsAndWritesBack()
    {
        QFETCH(int, nms);
        QFETCH(int, fms);
        QFETCH(QString, button);
        QFETCH(int, shownTime);
        QFETCH(int, shownPulse);
        QFETCH(int, fmsAfter);
        QFETCH(int, nmsAfter);
        TOLTCParamStruct params;
        params.NMS = nms;
        params.FMS = fms;
        // The starting values are all wrong answers, so a handler that did not run fails the
        // comparisons below.
        int time = -1;
        int pulse = -1;
        QString title;
        bool databaseEnabled = true;
        bool okEnabled = false;
        WhenModalOf<TTemplateWin>([&](TTemplateWin* frame) {
            time = Find<QSpinBox>(frame, "spinBox_OLTCTime")->value();
            pulse = Find<QSpinBox>(frame, "spinBox_OLTCImpulse")->value();
            title = frame->windowTitle();
            databaseEnabled = frame->ui.toolButton_Database->isEnabled();
            okEnabled = frame->ui.toolButton_Ok->isEnabled() && frame->ui.toolButton_Keyboard->isEnabled();
            // The click comes last because it ends the window; everything must be read before it.
            Find<QAbstractButton>(frame, button)->click();
        });
        const bool accepted = RunOLTCParamsWin(nullptr, &params);
        QCOMPARE(accepted, button == QLatin1String("toolButton_Ok"));
        QCOMPARE(time, shownTime);
        QCOMPARE(pulse, shownPulse);
        QCOMPARE(params.FMS, fmsAfter);
        QCOMPARE(params.NMS, nmsAfter);
        QCOMPARE(title, QStringLiteral("Параметры управления РПН"));
        QVERIFY(!databaseEnabled);
        QVERIFY(okEnabled);
    }

    void boxRanges()
    {
        TOLTCParamsWin window;
        const auto* time = Find<QSpinBox>(&window, "spinBox_OLTCTime");
        const auto* pulse = Find<QSpinBox>(&window, "spinBox_OLTCImpulse");
        QCOMPARE(QList<int>({time->minimum(), time->maximum(), time->singleStep(), time->value()}),
            QList<int>({200, 15000, 100, 7000}));
        QCOMPARE(QList<int>({pulse->minimum(), pulse->maximum(), pulse->singleStep(), pulse->value()}),
            QList<int>({100, 15000, 100, 2000}));
        // With no record to fill, GetParams must report false.
        QVERIFY(!window.GetParams(nullptr));
    }
};

QTEST_MAIN(TestSetupOltcParams)
#include "tst_setupoltcparams.moc"
