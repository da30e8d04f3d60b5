#pragma once

// A result window that drives the unit itself, tested against the loopback unit: the program's
// link sends real requests to a TFakeUnitServer, a test timer moves the link's clock one tick at
// a time and polls the window every PollTicks ticks, and the unit measures from a start until a
// stop it acts on reaches it (its status and results say so).

#include "appconfigstruct.h"
#include "hardwareinterface.h"
#include "measuringunit.h"
#include "modaldriver.h"
#include "resultwinparts.h"
#include "templatewin.h"

#include <QDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>

#include <functional>

class TLoopbackUnit : public TMeasuringUnit
{
public:
    static constexpr int TickMs = 20;
    static constexpr int PollTicks = 12;

    TLoopbackUnit(THardwareInterface* link, TManualClock* clock, std::function<void()> poll)
        : TMeasuringUnit(clock)
        , Link(link)
        , Clock(clock)
        , Poll(std::move(poll))
    {
        // Results of the measurement the link started last, with the readings of Data.
        FillResults = [this](TMeasurementResultsStruct& results) {
            static_cast<TMeasurementDataStruct&>(results) = Data;
            results.M_ID = Link->CurrentSettings.M_ID;
            results.Averages = 1;
            results.Avrgs = 1;
        };
        connect(&Ticker, &QTimer::timeout, this, [this] {
            Clock->Advance(TickMs);
            Link->Tick();
            if (++Ticks % PollTicks == 0 && Poll)
                Poll();
        });
    }

    bool Start()
    {
        if (!Server.Start())
            return false;
        AppConfig.Url = Server.BaseUrl();
        Ticker.start(TickMs);
        return true;
    }

    // After the run ended: three more status polls bring no further stop.
    bool HearsNoMoreStops()
    {
        const int stops = Stops;
        const int polls = Server.Count("GET", "status");
        return QTest::qWaitFor([&] { return Server.Count("GET", "status") >= polls + 3; }, 10000) && Stops == stops;
    }

    // At most three stops reached the measuring unit, and the link learnt that it stopped soon
    // after the unit acted on one (stoppedAt on the link's clock): a stop answered late is given up
    // at the transfer time-out, the read that shows the unit stopped goes at the next dispatch
    // step, and its answer comes within the step after.
    bool FewStopsAndPromptEnd(qint64 stoppedAt) const
    {
        const int step = TickMs * THardwareInterface::TicksPerDispatch;
        return StopsWhileMeasuring <= 3 && stoppedAt - ActedAt <= THardwareInterface::TransferTimeoutMs + 2 * step;
    }

    // The readings every results record carries ("counter" 0: none).
    TMeasurementDataStruct Data;

private:
    THardwareInterface* Link;
    TManualClock* Clock;
    std::function<void()> Poll;
    QTimer Ticker;
    int Ticks = 0;
};

// A run ended by its stop, as the link and the unit see it: announced this often, nothing pending,
// the blue lamp off, the unit's sources off.
inline void CheckStopSettled(
    const TLoopbackUnit& unit, THardwareInterface* link, const QSignalSpy& stopped, int runsEnded = 1)
{
    QCOMPARE(stopped.count(), runsEnded);
    QVERIFY(!unit.Measuring);
    QVERIFY(!link->StopState().Holds());
    QCOMPARE(link->LedState[THardwareInterface::Led_Blue], LedState_Off);
}

// The unit goes away as the operator presses Stop in a window that drives it itself: past the
// link's no-answer limit the window says so and may be closed, asking first for what it measured
// ("Нет" keeps the window, and kept() holds); the stop reaches the unit once it is back.
// cancelWaits: Cancel is offered only once the unit is taken for away.
inline void CheckUnitAwayLetsTheWindowClose(TLoopbackUnit& unit, THardwareInterface* link, TManualClock& clock,
    TTemplateWin* frame, QLabel* errorLabel, const std::function<bool()>& kept, bool cancelWaits)
{
    QVERIFY(unit.Server.SetUnreachable(true));
    frame->Buttons[TemplateButton_Stop]->click();
    QTRY_VERIFY_WITH_TIMEOUT(link->NoAnswerSince.has_value(), 10000);
    if (cancelWaits)
        QVERIFY(!frame->Buttons[TemplateButton_Cancel]->isEnabled());
    clock.Advance(THardwareInterface::AnswerTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(errorLabel->text(), UnitNotAnsweringText(), 10000);
    QVERIFY(!errorLabel->isHidden());
    QVERIFY(frame->Buttons[TemplateButton_Cancel]->isEnabled());
    QVERIFY(frame->Buttons[TemplateButton_Ok]->isEnabled());

    QSignalSpy finished(frame, &QDialog::finished);
    for (const QString& answer : {QStringLiteral("Нет"), QStringLiteral("Да")}) {
        QStringList texts;
        TModalScript script({ExpectMessage(&texts, answer)});
        frame->Buttons[TemplateButton_Cancel]->click();
        script.Finish();
        QCOMPARE(texts, QStringList{QStringLiteral("Результаты измерения не сохранены. Закрыть окно?")});
        QCOMPARE(finished.count(), answer == QStringLiteral("Да") ? 1 : 0);
        QVERIFY(kept());
    }
    QVERIFY(unit.Measuring);
    QVERIFY(unit.Server.SetUnreachable(false));
    QTRY_VERIFY_WITH_TIMEOUT(!unit.Measuring, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!link->StopState().Holds(), 10000);
}

// The unit takes the Stop and carries it out for good (switching off, Status 7, never 0), in a
// window that drives it itself: the stop goes once, and while it is not overdue the window waits
// (waiting() holds). Past the link's no-answer limit, on the link's own clock, the window says so
// and Cancel closes it (close() answers what it asks); its starts stay off, and the stop stays
// in the link.
inline void CheckOverdueStopLetsTheWindowClose(TLoopbackUnit& unit, THardwareInterface* link, TManualClock& clock,
    TTemplateWin* frame, QLabel* statusLabel, const std::function<bool()>& waiting, const std::function<void()>& close)
{
    unit.ActingStop = 1000;
    QObject context;
    QObject::connect(
        &unit.Server, &TFakeUnitServer::RequestReceived, &context, [&unit](const TFakeUnitRequest& request) {
            if (request.Name == QLatin1String("stop"))
                unit.MeasuringState = DeviceState_Stopping;
        });
    frame->Buttons[TemplateButton_Stop]->click();
    QTRY_VERIFY_WITH_TIMEOUT(unit.Stops == 1, 10000);
    const int reads = unit.Server.Count("GET", "status") + unit.Server.Count("GET", "results");
    QTRY_VERIFY_WITH_TIMEOUT(
        unit.Server.Count("GET", "status") + unit.Server.Count("GET", "results") >= reads + 3, 10000);
    QVERIFY(link->StopState().Holds());
    QVERIFY(!link->StopState().Overdue);
    QVERIFY(waiting());
    QVERIFY(statusLabel->text() != StopUnconfirmedText());

    clock.Advance(THardwareInterface::AnswerTimeoutMs + 1);
    QTRY_COMPARE_WITH_TIMEOUT(statusLabel->text(), StopOverdueText(), 10000);
    QVERIFY(frame->Buttons[TemplateButton_Cancel]->isEnabled());
    for (int id : {TemplateButton_Start, TemplateButton_StartDown, TemplateButton_StartSingle})
        QVERIFY2(!frame->Buttons[id]->isEnabled(), qPrintable(QString::number(id)));
    QCOMPARE(unit.Stops, 1);
    QSignalSpy finished(frame, &QDialog::finished);
    close();
    QCOMPARE(finished.count(), 1);
    QVERIFY(link->StopState().Holds());
    QVERIFY(unit.Measuring);
}

// The operator's Stop is refused once (HTTP 500) and the next attempt taken, while the window's
// own poll is held (*polling false): the notice that the stop waits for the unit is on the status
// line at the link's first failed attempt; then, polled again, the run ends (ended()) after two
// stops.
inline void CheckStopNoticeFollowsTheLink(TLoopbackUnit& unit, THardwareInterface* link, TTemplateWin* frame,
    QLabel* statusLabel, bool* polling, const std::function<bool()>& ended)
{
    *polling = false;
    unit.Server.QueueReply("POST", "stop", TFakeUnitReply::HttpError(500));
    unit.ActingStop = 2;
    QString shownAtFailure;
    QObject context;
    QObject::connect(link, &THardwareInterface::onStopStateChanged, &context, [&] {
        if (link->StopState().Unconfirmed && shownAtFailure.isEmpty())
            shownAtFailure = statusLabel->text();
    });
    frame->Buttons[TemplateButton_Stop]->click();
    QTRY_VERIFY_WITH_TIMEOUT(!shownAtFailure.isEmpty(), 20000);
    QCOMPARE(shownAtFailure, StopUnconfirmedText());
    *polling = true;
    QTRY_VERIFY_WITH_TIMEOUT(ended(), 20000);
    QCOMPARE(unit.Stops, 2);
}
