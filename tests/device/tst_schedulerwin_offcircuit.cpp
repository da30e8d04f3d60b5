#include "appconfigstruct.h"
#include "changerdatabase.h"
#include "changerpositions.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "manualclock.h"
#include "positionentry.h"
#include "schedulertestkit.h"
#include "schedulerwindow.h"

#include <QLabel>
#include <QtTest>

#include <memory>

using namespace TChangerPositions;

namespace {
// A turns-ratio test that steps the off-circuit changer from 2 to 3 by hand; the on-load changer
// is left out of the program.
TMeasurementSettingsStruct OffCircuitSweep()
{
    TMeasurementSettingsStruct s = TurnsRatioSweep(2, 3);
    s.LTCChange = 2;
    s.LTCAdjust = 2;
    s.LTCActive = 0;
    s.PBVPos = 2;
    return s;
}

constexpr int StartPage = 1;     // "Переключите ПБВ в положение: 2"
constexpr int SwitchingPage = 4; // "Переключение ПБВ в положение: 3"

// How nobody can tell where the off-circuit changer stands.
enum TDoubt {
    Doubt_Recorded,   // the record says so, at the count shown
    Doubt_Unreadable, // the record file cannot be read: the test's stored position is shown
};

// Leaves the transformer's off-circuit changer in doubt, the box to show position.
bool Doubt(const TChangerDatabase& db, const QString& record, TDoubt doubt, int position)
{
    if (doubt == Doubt_Recorded)
        return Write(record, Changer_OffCircuit, {position, true});
    if (!PutFile(db.RecordFile(), "{"))
        return false;
    TChangerDatabase::Restart();
    return true;
}

bool InDoubt(const QString& record)
{
    return Read(record, Changer_OffCircuit).InDoubt;
}
} // namespace

Q_DECLARE_METATYPE(TDoubt)

// The off-circuit changer's position on the control window's tap pages: its doubt is shown under
// its box and no measurement starts, nor is the position written as certain, until the operator's
// entry (typed, even the value shown, or stepped).
class TestSchedulerWinOffCircuit : public QObject
{
    Q_OBJECT

    std::unique_ptr<THardwareInterface> Link;
    TManualClock Clock;
    TChangerPositions::TNotifier SavedNotifier;

private slots:
    void init()
    {
        AppConfig.EmulateHardware = 0;
        Link = std::make_unique<THardwareInterface>(nullptr, std::make_unique<TGpioMemory>(), 0, Clock.Function());
        HardwareInterface = Link.get();
        // An unreadable record is told in a box of its own; these tests look at the pages.
        SavedNotifier = SetNotifier([](const QString&, const QString&) {});
    }

    void cleanup()
    {
        SetNotifier(SavedNotifier);
        HardwareInterface = nullptr;
        Link.reset();
    }

    void pageWaitsForTheOperatorsEntry_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<TDoubt>("doubt");
        QTest::addColumn<QString>("entry"); // "typed": the value shown; "stepped": away and back
        QTest::addColumn<int>("changers");  // on the tested windings: 2 the off-circuit one, 3 both
        QTest::newRow("start position, record in doubt, typed")
            << StartPage << Doubt_Recorded << QStringLiteral("typed") << 2;
        QTest::newRow("start position, record in doubt, stepped")
            << StartPage << Doubt_Recorded << QStringLiteral("stepped") << 2;
        QTest::newRow("start position, unreadable record, typed")
            << StartPage << Doubt_Unreadable << QStringLiteral("typed") << 2;
        QTest::newRow("start position of both changers, record in doubt, typed")
            << StartPage << Doubt_Recorded << QStringLiteral("typed") << 3;
        QTest::newRow("switching by hand, record in doubt at its position, typed")
            << SwitchingPage << Doubt_Recorded << QStringLiteral("typed") << 2;
    }

    void pageWaitsForTheOperatorsEntry()
    {
        QFETCH(int, page);
        QFETCH(TDoubt, doubt);
        QFETCH(QString, entry);
        QFETCH(int, changers);
        TChangerDatabase db;
        const QString record = KeyFor(db.Transformer());
        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct s = OffCircuitSweep();
        s.LTCAdjust = changers;                         // the on-load changer stands at the test's position, 2
        const int position = page == StartPage ? 2 : 3; // the page's, and the count shown
        QVERIFY(Doubt(db, record, doubt, position));
        TTestsScheduler scheduler(nullptr, &object, 0);
        BuildRecorded(scheduler, record, &s);
        TWindowUnderTest window(&scheduler);
        RunAt(scheduler, window, page);

        QCOMPARE(window.NLTC()->value(), position);
        QVERIFY(InDoubt(record));
        QVERIFY(!window.Run()->isEnabled());
        auto* notice = window.Child<QLabel>("label_NLTCInDoubt");
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("Положение ПБВ не подтверждено: установите его в поле положения"));
        QVERIFY(!window.Child<QLabel>("label_OLTCInDoubt")->isVisible());
        QCOMPARE(window.Child<QFrame>("frame_OLTCPos")->isVisible(), changers == 3);
        // A row of its own under the box, with the lines its text takes, and the page's rows keep
        // theirs.
        QTRY_VERIFY(notice->geometry().top() > window.NLTC()->geometry().bottom());
        QVERIFY(notice->height() >= notice->heightForWidth(notice->width()));
        for (const QWidget* row : window.Page->findChildren<QWidget*>()) {
            if (row->isVisible() && row->parentWidget() == window.Child<QFrame>("frame_Controls"))
                QVERIFY2(row->height() >= row->minimumSizeHint().height(), qPrintable(row->objectName()));
        }

        // Finishing with the box untouched, by Enter or by leaving it, is no entry.
        window.NLTC()->setFocus();
        QTest::keyClick(window.NLTC(), Qt::Key_Return);
        emit window.NLTC()->editingFinished();
        QVERIFY(InDoubt(record));
        QVERIFY(!window.Run()->isEnabled());

        if (entry == "typed") {
            EnterPosition(window.NLTC(), position);
        } else {
            window.NLTC()->stepBy(1);
            QCOMPARE(Read(record, Changer_OffCircuit), (TPosition{position + 1, false}));
            QVERIFY(!window.Run()->isEnabled());
            window.NLTC()->stepBy(-1);
        }
        QCOMPARE(Read(record, Changer_OffCircuit), (TPosition{position, false}));
        QVERIFY(!notice->isVisible());
        QVERIFY(window.Run()->isEnabled());
        scheduler.Running = false;
    }

    // The stored position the run needs is shown while nobody can tell where the changer stands:
    // one click does not start the run, and a page accepted meanwhile, however, leaves the
    // position in doubt.
    void positionInDoubtIsNotTakenAsCertain_data()
    {
        QTest::addColumn<TDoubt>("doubt");
        QTest::addColumn<bool>("frameAccepts"); // else the operator clicks "Начать измерение"
        QTest::newRow("record in doubt, one click") << Doubt_Recorded << false;
        QTest::newRow("unreadable record, one click") << Doubt_Unreadable << false;
        QTest::newRow("record in doubt, page accepted") << Doubt_Recorded << true;
        QTest::newRow("unreadable record, page accepted") << Doubt_Unreadable << true;
    }

    void positionInDoubtIsNotTakenAsCertain()
    {
        QFETCH(TDoubt, doubt);
        QFETCH(bool, frameAccepts);
        TChangerDatabase db;
        const QString record = KeyFor(db.Transformer());
        TObjectParams object = MakeTransformer();
        TMeasurementSettingsStruct s = OffCircuitSweep();
        QVERIFY(Doubt(db, record, doubt, 2));
        TTestsScheduler scheduler(nullptr, &object, 0);
        BuildRecorded(scheduler, record, &s);
        QVERIFY(scheduler.StartMeasurement());
        bool runEnabled = true;
        int shown = 0;
        ThroughTheStartPosition(scheduler, [&](TTestsSchedulerWin* page) {
            shown = page->findChild<QSpinBox*>(QStringLiteral("spinBox_NLTCTap"))->value();
            auto* run = page->findChild<QToolButton*>(QStringLiteral("toolButton_Run"));
            runEnabled = run->isEnabled();
            if (frameAccepts)
                scheduler.WindowFrame()->accept();
            else if (runEnabled)
                run->click();
            else
                scheduler.WindowFrame()->ui.toolButton_Stop->click();
        });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(shown, 2);
        QVERIFY(InDoubt(record));
        QVERIFY(!runEnabled);
        QCOMPARE(scheduler.TakesCommands(), frameAccepts);
        TChangerDatabase::Restart();
        QVERIFY(InDoubt(record));
        scheduler.Running = false;
    }
};

QTEST_MAIN(TestSchedulerWinOffCircuit)
#include "tst_schedulerwin_offcircuit.moc"
