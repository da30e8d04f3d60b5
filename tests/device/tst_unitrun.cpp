// The run's stop as the link keeps it, alone: which events settle it, when its next attempt is
// due, and what a run begun meanwhile keeps. No sockets, no clock: times are given.

#include "unitrun.h"

#include "statusstruct.h"

#include <QtTest>

namespace {
// Plays events on a run: "ask [T]" (a full stop), "next [T]" (a stop between two steps), "sent T", "failed
// written|refused|unwritten", "answered", "read", "report S" (a record with Status S), "report none" (a record without
// a Status), "newer", "settled". Returns whether a report settled the stop.
bool Play(TUnitRun& run, const QStringList& events)
{
    bool settled = false;
    for (const QString& event : events) {
        const QStringList words = event.split(QLatin1Char(' '));
        const QString what = words.value(0);
        const QString arg = words.value(1);
        if (what == QLatin1String("ask"))
            run.StopAsked(arg.toLongLong());
        else if (what == QLatin1String("next"))
            run.StopAsked(arg.toLongLong(), TStopState::Kind_BetweenSteps);
        else if (what == QLatin1String("sent"))
            run.AttemptSent(arg.toLongLong());
        else if (what == QLatin1String("failed"))
            run.AttemptFailed(arg == QLatin1String("written") ? TUnitRun::Failure_Written
                    : arg == QLatin1String("refused")         ? TUnitRun::Failure_Refused
                                                              : TUnitRun::Failure_NotWritten);
        else if (what == QLatin1String("answered"))
            run.AttemptAnswered();
        else if (what == QLatin1String("read"))
            run.ReadSent();
        else if (what == QLatin1String("report")) {
            // As the link does: a report that settles the stop ends it.
            TStatusStruct record;
            record.HasStatus = arg != QLatin1String("none");
            record.Status = arg.toInt();
            settled = run.UnitReported(record);
            if (settled)
                run.Settled();
        } else if (what == QLatin1String("newer"))
            run.NewerRunBegun();
        else if (what == QLatin1String("settled"))
            run.Settled();
        else
            qFatal("unknown event %s", qPrintable(event));
    }
    return settled;
}
} // namespace

class TestUnitRun : public QObject
{
    Q_OBJECT

private slots:
    // When the next attempt goes out: after a read following one the unit certainly did not carry
    // out; after the repeat time following one it may have, unless the unit has said since that it
    // is stopping (records without a Status say nothing); never while one is in flight, and never
    // twice without a read between.
    void nextAttemptIsDue_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<bool>("due");
        const qint64 repeat = TUnitRun::RepeatAfterMs;
        QTest::newRow("nothing asked") << QStringList{} << qint64(0) << false;
        QTest::newRow("asked, not sent yet") << QStringList{"ask"} << qint64(0) << true;
        QTest::newRow("in flight") << QStringList{"ask", "sent 0"} << qint64(60000) << false;
        // The unit did not take a refused stop: nothing to read first. A second refusal in a row
        // lets a read go between, so that the windows keep hearing from the unit.
        QTest::newRow("refused") << QStringList{"ask", "sent 0", "failed refused"} << qint64(100) << true;
        QTest::newRow("refused twice in a row, no read yet")
            << QStringList{"ask", "sent 0", "failed refused", "sent 100", "failed refused"} << qint64(200) << false;
        QTest::newRow("refused twice in a row, a read since")
            << QStringList{"ask", "sent 0", "failed refused", "sent 100", "failed refused", "read"} << qint64(200)
            << true;
        QTest::newRow("refused three times in a row, a read before the third") << QStringList{"ask", "sent 0",
            "failed refused", "sent 100", "failed refused", "read", "sent 300", "failed refused"}
                                                                               << qint64(400) << false;
        // Nothing can be read from a unit that takes no connection; it gets the stop first.
        QTest::newRow("never written") << QStringList{"ask", "sent 0", "failed unwritten"} << qint64(100) << true;
        QTest::newRow("may have reached, running, before the repeat time")
            << QStringList{"ask", "sent 0", "failed written", "read", "report 2"} << repeat - 1 << false;
        QTest::newRow("may have reached, running, at the repeat time")
            << QStringList{"ask", "sent 0", "failed written", "read", "report 2"} << repeat << true;
        QTest::newRow("may have reached, no read since")
            << QStringList{"ask", "sent 0", "failed written"} << qint64(60000) << false;
        QTest::newRow("may have reached, no record since")
            << QStringList{"ask", "sent 0", "failed written", "read"} << repeat << true;
        QTest::newRow("may have reached, the unit is stopping")
            << QStringList{"ask", "sent 0", "failed written", "read", "report 7"} << qint64(60000) << false;
        QTest::newRow("answered, the unit switches its sources off")
            << QStringList{"ask", "sent 0", "answered", "read", "report 3", "report 3"} << qint64(60000) << false;
        QTest::newRow("may have reached, stopping then a record without a Status") << QStringList{"ask", "sent 0",
            "failed written", "read", "report 7", "report none"} << qint64(60000) << false;
        QTest::newRow("may have reached, stopping then running again")
            << QStringList{"ask", "sent 0", "failed written", "read", "report 7", "report 2"} << repeat << true;
        QTest::newRow("may have reached, records without a Status, before the repeat time")
            << QStringList{"ask", "sent 0", "failed written", "read", "report none"} << repeat - 1 << false;
        QTest::newRow("may have reached, records without a Status, at the repeat time")
            << QStringList{"ask", "sent 0", "failed written", "read", "report none", "report none"} << repeat << true;
        QTest::newRow("answered, records without a Status")
            << QStringList{"ask", "sent 0", "answered", "read", "report none"} << repeat << true;
        QTest::newRow("answered, standby with the sources on")
            << QStringList{"ask", "sent 0", "answered", "read", "report 4"} << repeat << true;
        QTest::newRow("stopping seen before the last attempt only")
            << QStringList{"ask", "sent 0", "failed written", "read", "report 7", "sent 5000", "failed written", "read"}
            << 5000 + repeat << true;
        QTest::newRow("asked again keeps the pace")
            << QStringList{"ask", "sent 0", "failed written", "read", "report 2", "ask"} << repeat - 1 << false;
        QTest::newRow("settled") << QStringList{"ask", "sent 0", "answered", "settled"} << qint64(60000) << false;
    }

    void nextAttemptIsDue()
    {
        QFETCH(QStringList, events);
        QFETCH(qint64, now);
        TUnitRun run;
        Play(run, events);
        QTEST(run.StopDue(now), "due");
    }

    // Only a record with a numeric Status of 0, read after an attempt, settles the stop.
    void unitReportsItStopped_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("settles");
        QTest::addColumn<bool>("unconfirmed"); // the windows say the unit is being stopped
        QTest::newRow("stopped, after an answered attempt")
            << QStringList{"ask", "sent 0", "answered", "report 0"} << true << false;
        QTest::newRow("stopped, after a failed attempt")
            << QStringList{"ask", "sent 0", "failed unwritten", "report 0"} << true << false;
        QTest::newRow("stopped, before any attempt") << QStringList{"ask", "report 0"} << false << false;
        QTest::newRow("stopped, while the attempt is in flight")
            << QStringList{"ask", "sent 0", "report 0"} << false << false;
        QTest::newRow("no Status in the record")
            << QStringList{"ask", "sent 0", "answered", "report none"} << false << false;
        QTest::newRow("answered, still running")
            << QStringList{"ask", "sent 0", "answered", "report 2"} << false << true;
        QTest::newRow("answered, stopping") << QStringList{"ask", "sent 0", "answered", "report 7"} << false << false;
        QTest::newRow("answered, switching its sources off")
            << QStringList{"ask", "sent 0", "answered", "report 3"} << false << false;
        // The unit carries out a stop whose first attempt failed: it is confirmed.
        QTest::newRow("failed, then switching off")
            << QStringList{"ask", "sent 0", "failed written", "report 3"} << false << false;
        QTest::newRow("switching off, then running again")
            << QStringList{"ask", "sent 0", "answered", "report 3", "report 2"} << false << true;
        QTest::newRow("failed, no record yet") << QStringList{"ask", "sent 0", "failed written"} << false << true;
        QTest::newRow("no stop asked") << QStringList{"report 0"} << false << false;
    }

    void unitReportsItStopped()
    {
        QFETCH(QStringList, events);
        TUnitRun run;
        QTEST(Play(run, events), "settles");
        QTEST(run.StopUnconfirmed(), "unconfirmed");
    }

    // A stop is overdue once it has been pending for longer than the limit since it was asked,
    // whatever the unit says meanwhile; a stop asked for a run begun behind it starts anew.
    void stopOverdue_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<bool>("overdue");
        const qint64 limit = TUnitRun::OverdueAfterMs;
        QTest::newRow("nothing asked") << QStringList{} << 10 * limit << false;
        QTest::newRow("at the limit") << QStringList{"ask 100", "sent 100", "answered"} << 100 + limit << false;
        QTest::newRow("past the limit, unit stopping")
            << QStringList{"ask 100", "sent 100", "answered", "read", "report 7"} << 101 + limit << true;
        QTest::newRow("asked again keeps its age")
            << QStringList{"ask 100", "sent 100", "answered", "ask 5000"} << 101 + limit << true;
        QTest::newRow("asked for a newer run starts anew")
            << QStringList{"ask 100", "sent 100", "newer", "ask 5000"} << 101 + limit << false;
        QTest::newRow("settled") << QStringList{"ask 100", "sent 100", "answered", "settled"} << 10 * limit << false;
        // Between two steps the unit may take long to switch off: no limit. The operator's stop
        // meanwhile makes it a full stop, counted from the press.
        QTest::newRow("between steps, unit switching off")
            << QStringList{"next 100", "sent 100", "answered", "read", "report 3"} << 10 * limit << false;
        QTest::newRow("full stop during one between steps, before its limit")
            << QStringList{"next 100", "sent 100", "answered", "ask 5000"} << 5000 + limit << false;
        QTest::newRow("full stop during one between steps, past its limit")
            << QStringList{"next 100", "sent 100", "answered", "ask 5000"} << 5001 + limit << true;
        QTest::newRow("a stop between steps asked during a full one keeps it full")
            << QStringList{"ask 100", "sent 100", "next 5000"} << 101 + limit << true;
    }

    void stopOverdue()
    {
        QFETCH(QStringList, events);
        QFETCH(qint64, now);
        TUnitRun run;
        Play(run, events);
        QTEST(run.StopOverdue(now), "overdue");
    }

    // What the windows read: the kind of the stop, and a notice only for a full one (a stop
    // between steps shows what the unit reports, however long it takes and whatever failed).
    void stateForTheWindows_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("notice");
        QTest::addColumn<bool>("letsGo");
        const qint64 limit = TUnitRun::OverdueAfterMs;
        QTest::newRow("nothing asked") << QStringList{} << qint64(0) << int(TStopState::Kind_None)
                                       << int(TStopState::Notice_None) << false;
        QTest::newRow("full, on its way") << QStringList{"ask 0", "sent 0"} << qint64(10) << int(TStopState::Kind_Full)
                                          << int(TStopState::Notice_None) << false;
        QTest::newRow("full, refused") << QStringList{"ask 0", "sent 0", "failed refused"} << qint64(10)
                                       << int(TStopState::Kind_Full) << int(TStopState::Notice_BeingStopped) << false;
        QTest::newRow("full, overdue") << QStringList{"ask 0", "sent 0", "answered"} << limit + 1
                                       << int(TStopState::Kind_Full) << int(TStopState::Notice_Overdue) << true;
        QTest::newRow("between steps, refused")
            << QStringList{"next 0", "sent 0", "failed refused"} << qint64(10) << int(TStopState::Kind_BetweenSteps)
            << int(TStopState::Notice_None) << false;
        QTest::newRow("between steps, unit still running, long after")
            << QStringList{"next 0", "sent 0", "answered", "read", "report 2"} << 10 * limit
            << int(TStopState::Kind_BetweenSteps) << int(TStopState::Notice_None) << false;
        QTest::newRow("between steps, then the operator's stop")
            << QStringList{"next 0", "sent 0", "failed refused", "ask 100"} << qint64(200) << int(TStopState::Kind_Full)
            << int(TStopState::Notice_BeingStopped) << false;
        QTest::newRow("settled") << QStringList{"ask 0", "settled"} << limit + 1 << int(TStopState::Kind_None)
                                 << int(TStopState::Notice_None) << false;
    }

    void stateForTheWindows()
    {
        QFETCH(QStringList, events);
        QFETCH(qint64, now);
        TUnitRun run;
        Play(run, events);
        const TStopState state = run.State(now);
        QTEST(int(state.Kind), "kind");
        QTEST(int(state.Notice()), "notice");
        QTEST(state.LetsOperatorGo(), "letsGo");
        QCOMPARE(state.Holds(), run.StopPending());
    }

    // A stop asked again changes the pending one only when none is pending, a newer run has begun
    // behind it (asked anew, its limit counted from now), or a full stop is asked of one between
    // steps (it becomes full, its limit counted from then). A stop between steps asked of a full
    // one never weakens it, however far that one got: it stays full and keeps its age.
    void stopAskedAgain_data()
    {
        QTest::addColumn<QStringList>("events"); // before the ask, which comes at 10000
        QTest::addColumn<bool>("full");          // the kind asked
        QTest::addColumn<bool>("changes");
        QTest::addColumn<int>("kind");       // the stop's kind after the ask
        QTest::addColumn<qint64>("askedAt"); // whence its limit counts; -1: it has none
        const int full = TStopState::Kind_Full;
        const int between = TStopState::Kind_BetweenSteps;
        QTest::newRow("nothing pending, a full stop") << QStringList{} << true << true << full << qint64(10000);
        QTest::newRow("nothing pending, a stop between steps")
            << QStringList{} << false << true << between << qint64(-1);
        QTest::newRow("between steps, then a full stop")
            << QStringList{"next 100", "sent 100", "answered"} << true << true << full << qint64(10000);
        QTest::newRow("between steps, again")
            << QStringList{"next 100", "sent 100"} << false << false << between << qint64(-1);
        QTest::newRow("full, again") << QStringList{"ask 100", "sent 100", "answered"} << true << false << full
                                     << qint64(100);
        QTest::newRow("full, a newer run begun behind it")
            << QStringList{"ask 100", "sent 100", "newer"} << true << true << full << qint64(10000);
        QTest::newRow("between steps asked of a full one on its way")
            << QStringList{"ask 100", "sent 100"} << false << false << full << qint64(100);
        QTest::newRow("between steps asked of a full one the unit refused")
            << QStringList{"ask 100", "sent 100", "failed refused"} << false << false << full << qint64(100);
        QTest::newRow("between steps asked of a full one the unit carries out") << QStringList{"ask 100", "sent 100",
            "answered", "read", "report 3"} << false << false << full << qint64(100);
        QTest::newRow("between steps asked of a full one made of one between steps")
            << QStringList{"next 100", "sent 100", "ask 5000"} << false << false << full << qint64(5000);
    }

    void stopAskedAgain()
    {
        QFETCH(QStringList, events);
        QFETCH(bool, full);
        QFETCH(qint64, askedAt);
        const qint64 limit = TUnitRun::OverdueAfterMs;
        const TStopState::TKind kind = full ? TStopState::Kind_Full : TStopState::Kind_BetweenSteps;
        TUnitRun run;
        Play(run, events);
        QTEST(run.ChangesStop(kind), "changes");
        run.StopAsked(10000, kind);
        QTEST(int(run.State(10000).Kind), "kind");
        if (askedAt < 0) {
            QVERIFY(!run.StopOverdue(10000 + 10 * limit));
        } else {
            QVERIFY(!run.StopOverdue(askedAt + limit));
            QVERIFY(run.StopOverdue(askedAt + limit + 1));
        }
    }

    // A run begun while the stop is pending outlives it; a stop asked later covers it.
    void newerRun_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("newer");
        QTest::newRow("begun with no stop pending") << QStringList{"newer"} << false;
        QTest::newRow("begun while the stop is pending") << QStringList{"ask", "sent 0", "newer"} << true;
        QTest::newRow("a stop asked after it") << QStringList{"ask", "newer", "ask"} << false;
        QTest::newRow("kept while the stop is pending")
            << QStringList{"ask", "sent 0", "answered", "newer", "report 2"} << true;
        QTest::newRow("settled") << QStringList{"ask", "newer", "settled"} << false;
    }

    void newerRun()
    {
        QFETCH(QStringList, events);
        TUnitRun run;
        Play(run, events);
        QTEST(run.HasNewerRun(), "newer");
    }
};

QTEST_GUILESS_MAIN(TestUnitRun)
#include "tst_unitrun.moc"
