// One switching as the link keeps it, alone: which events end it and in which outcome, when it is
// given up, and that nothing moves an ended one. No sockets, no clock: times are given.

#include "ltcswitching.h"

#include <QtTest>

namespace {
// The link tells the switching of its body's reading as it happens; here, just before the event.
void NoAnswer(TLTCSwitching& switching, bool read)
{
    if (read)
        switching.BodyWentOut(0);
    switching.NoAnswer();
}

void StopAsked(TLTCSwitching& switching, bool read)
{
    if (read)
        switching.BodyWentOut(0);
    switching.StopAsked();
}

// Plays events on a switching asked at 0 with a time-out of 1000 ms: "handed T", "answered S" (an
// HTTP status), "noanswer read|unread" (its body went to the network, or not), "giveup",
// "stop read|unread".
TLTCSwitching Play(const QStringList& events)
{
    TLTCSwitching switching(7, false, 1000, 0);
    for (const QString& event : events) {
        const QStringList words = event.split(QLatin1Char(' '));
        const QString what = words.value(0);
        const QString arg = words.value(1);
        if (what == QLatin1String("handed"))
            switching.HandedOver(arg.toLongLong());
        else if (what == QLatin1String("answered"))
            switching.Answered(arg.toInt());
        else if (what == QLatin1String("noanswer"))
            NoAnswer(switching, arg == QLatin1String("read"));
        else if (what == QLatin1String("giveup"))
            switching.GiveUp();
        else if (what == QLatin1String("stop"))
            StopAsked(switching, arg == QLatin1String("read"));
        else
            qFatal("unknown event %s", qPrintable(event));
    }
    return switching;
}
} // namespace

class TestLTCSwitching : public QObject
{
    Q_OBJECT

private slots:
    // Only the unit's HTTP success counts; without an answer, a body that went to the network
    // leaves it in doubt and one that never did holds it again; a stop drops what never went out.
    // Once ended, nothing changes it: a late answer counts nothing.
    void outcomes_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("step");
        using S = TLTCSwitching;
        QTest::newRow("held") << QStringList{} << int(S::State_Held) << 0;
        QTest::newRow("answered 200") << QStringList{"handed 0", "answered 200"} << int(S::State_Taken) << -1;
        QTest::newRow("answered 204") << QStringList{"handed 0", "answered 204"} << int(S::State_Taken) << -1;
        QTest::newRow("answered 500") << QStringList{"handed 0", "answered 500"} << int(S::State_Refused) << 0;
        QTest::newRow("answered 401") << QStringList{"handed 0", "answered 401"} << int(S::State_Refused) << 0;
        // A redirect is no success: the unit did not carry it out here.
        for (int status : {300, 301, 302, 303, 304, 307, 308})
            QTest::addRow("answered %d", status)
                << QStringList{"handed 0", QStringLiteral("answered %1").arg(status)} << int(S::State_Refused) << 0;
        QTest::newRow("answered 199") << QStringList{"handed 0", "answered 199"} << int(S::State_Refused) << 0;
        QTest::newRow("no answer, written") << QStringList{"handed 0", "noanswer read"} << int(S::State_InDoubt) << 0;
        QTest::newRow("no answer, never written")
            << QStringList{"handed 0", "noanswer unread"} << int(S::State_Held) << 0;
        QTest::newRow("held again, then taken")
            << QStringList{"handed 0", "noanswer unread", "handed 500", "answered 200"} << int(S::State_Taken) << -1;
        QTest::newRow("given up") << QStringList{"giveup"} << int(S::State_GivenUp) << 0;
        QTest::newRow("never given up on its way") << QStringList{"handed 0", "giveup"} << int(S::State_OnItsWay) << 0;
        QTest::newRow("stop while held") << QStringList{"stop read"} << int(S::State_Dropped) << 0;
        QTest::newRow("stop on its way, unwritten")
            << QStringList{"handed 0", "stop unread"} << int(S::State_Dropped) << 0;
        QTest::newRow("stop on its way, written")
            << QStringList{"handed 0", "stop read"} << int(S::State_InDoubtAtStop) << 0;
        QTest::newRow("answer after the doubt")
            << QStringList{"handed 0", "noanswer read", "answered 200"} << int(S::State_InDoubt) << 0;
        QTest::newRow("answer after a stop")
            << QStringList{"handed 0", "stop read", "answered 200"} << int(S::State_InDoubtAtStop) << 0;
        QTest::newRow("stop after the answer")
            << QStringList{"handed 0", "answered 200", "stop read"} << int(S::State_Taken) << -1;
        QTest::newRow("an answer never handed over") << QStringList{"answered 200"} << int(S::State_Held) << 0;
    }

    void outcomes()
    {
        QFETCH(QStringList, events);
        const TLTCSwitching switching = Play(events);
        QTEST(int(switching.State()), "state");
        QTEST(switching.Step(), "step");
        QCOMPARE(switching.Id(), quint32(7));
        QCOMPARE(switching.IsEnded(), !switching.IsHeld() && !switching.IsOnItsWay());
    }

    // Held, it is given up only past its time-out from the ask; on its way, its answer is awaited
    // for its time-out from the handing over, however long it was held before.
    void timeOuts()
    {
        TLTCSwitching switching(1, true, 1000, 100);
        QVERIFY(!switching.GiveUpDue(1100));
        QVERIFY(switching.GiveUpDue(1101));
        switching.HandedOver(1050);
        QVERIFY(!switching.GiveUpDue(5000));
        QVERIFY(!switching.AnswerOverdue(2049));
        QVERIFY(switching.AnswerOverdue(2050));
        QCOMPARE(switching.Step(), 0);
        switching.Answered(200);
        QCOMPARE(switching.Step(), 1);
        QVERIFY(!switching.AnswerOverdue(9999));
    }

    // Once its body went to the network the unit may have it: its answer is awaited its whole
    // time-out from then, however long the connection took to stand.
    void answerIsAwaitedFromTheWriting()
    {
        TLTCSwitching switching(1, true, 1000, 0);
        switching.HandedOver(100);
        switching.BodyWentOut(700);
        QVERIFY(!switching.AnswerOverdue(1699));
        QVERIFY(switching.AnswerOverdue(1700));
        // Held again, none of it having gone out, and handed over anew: it waits from then on.
        TLTCSwitching again(2, true, 1000, 0);
        again.HandedOver(100);
        again.NoAnswer();
        QVERIFY(again.IsHeld());
        again.HandedOver(2000);
        QVERIFY(!again.AnswerOverdue(2999));
        QVERIFY(again.AnswerOverdue(3000));
    }
};

QTEST_APPLESS_MAIN(TestLTCSwitching)
#include "tst_ltcswitching.moc"
