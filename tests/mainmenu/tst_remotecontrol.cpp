// The remote-control channel against real TCP clients on loopback: the commands, the operator's
// notice, the lamps and disconnects, also with a replaced client.
#include "appconfigstruct.h"
#include "constants.h"
#include "databaselevel.h"
#include "databasetreelock.h"
#include "dbfixture.h"
#include "gpiomemory.h"
#include "hardwareinterface.h"
#include "messagebox.h"
#include "modaldriver.h"
#include "remotecontrol.h"
#include "tcpclientserver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

namespace {
// Silence can only be shown by waiting it out, so a test that expects no answer spends this whole
// time; a longer value slows each of those tests, and a shorter one could miss a late answer.
constexpr int NoAnswerWaitMs = 400;

// What the operator saw of a notice.
struct TNotice {
    // Stays false when no notice appeared, so a test checks it before trusting the other fields.
    bool Seen = false;
    // Whether the global CurrentMessageBox pointed at this very box while it was open; it has to
    // be sampled then, because the pointer is expected to be empty once the notice is gone.
    bool Tracked = false;
    QString Title;
    QString Text;
    Qt::TextFormat Format = Qt::AutoText;
    QStringList Buttons;
};

// The notice runs its own modal loop: it is answered from inside that loop, by the action.
std::shared_ptr<TNotice> OnNotice(std::function<void(QMessageBox*)> action, int timeoutMs = 5000)
{
    // Shared between the caller and the callback: the callback holds its own copy of the pointer,
    // so the record exists for as long as either side needs it.
    auto notice = std::make_shared<TNotice>();
    WhenModalOf<QMessageBox>(
        [notice, action](QMessageBox* box) {
            // The fields are copied before the action runs, because the action may close the box
            // and its properties could not be read afterwards.
            notice->Seen = true;
            notice->Tracked = CurrentMessageBox.data() == box;
            notice->Title = box->windowTitle();
            notice->Text = box->text();
            notice->Format = box->textFormat();
            for (QAbstractButton* button : box->buttons())
                notice->Buttons << button->text();
            action(box);
        },
        timeoutMs);
    return notice;
}

int VisibleMessageBoxes()
{
    // Closed boxes may still exist as hidden widgets until they are deleted, so only visible ones
    // count.
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(widget) && widget->isVisible())
            ++count;
    }
    return count;
}

void PressYes(QMessageBox* box)
{
    // Taking the first button is enough because the notice carries a single one, "Да", which the
    // first test verifies.
    box->buttons().first()->click();
}

void CloseFromElsewhere(QMessageBox* box)
{
    // Ends the notice's modal loop without a button being clicked, which lets the tests tell a
    // notice that was merely closed from one the operator answered.
    box->done(0);
}
} // namespace

// Each test gets its own database, parent window, hardware link and server from init(). The server
// is reached through globals (RemoteServer, HardwareInterface, RemoteCancelled, MeasurementBusy),
// so the order of set-up and tear-down matters and a flag left over from one test would change the
// next.
class TestRemoteControl : public QObject
{
    Q_OBJECT

    std::unique_ptr<TDbFixture> Db;
    std::unique_ptr<QWidget> Parent;
    std::unique_ptr<THardwareInterface> Link;
    // Owns the client sockets until cleanup(), so the raw pointers that Connect() hands out stay
    // valid for a whole test, even after the client has disconnected.
    std::vector<std::unique_ptr<QTcpSocket>> Clients;

    // A client connected and taken by the server as its current client.
    QTcpSocket* Connect()
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, RemoteServer->Port());
        if (!socket->waitForConnected(5000))
            return nullptr;
        QTcpSocket* raw = socket.get();
        // Moving the unique_ptr does not move the socket, so raw stays good. The wait that follows
        // compares port numbers because an earlier client may still be the server's current one;
        // only a peer port equal to this socket's local port proves that the new connection was
        // taken.
        Clients.push_back(std::move(socket));
        (void)QTest::qWaitFor(
            [&]() { return RemoteServer->Client() && RemoteServer->Client()->peerPort() == raw->localPort(); }, 5000);
        // A timeout of the wait is not reported here; it shows up in the checks the test makes
        // next.
        return raw;
    }

    static void Say(QTcpSocket* client, const QByteArray& text)
    {
        // The text goes out as given, with no terminator added, and the flush hands it to the
        // system without waiting for the event loop.
        client->write(text);
        client->flush();
    }

    // Everything the client receives within the wait (answers are written at once).
    static QByteArray Received(QTcpSocket* client, int waitMs = NoAnswerWaitMs)
    {
        QByteArray data;
        QElapsedTimer clock;
        clock.start();
        // Runs for the full wait even when data has come, so that surplus answers are caught too.
        // Waiting through qWait keeps the event loop turning, without which the sockets in this
        // thread would not move.
        while (clock.elapsed() < waitMs) {
            QTest::qWait(20);
            data += client->readAll();
        }
        return data;
    }

    // The first answer, waiting up to five seconds for it.
    static QByteArray Answer(QTcpSocket* client)
    {
        // The wait returns as soon as some bytes are there; a timeout gives an empty array, which
        // then fails the caller's comparison.
        QByteArray data;
        (void)QTest::qWaitFor(
            [&]() {
                data += client->readAll();
                return !data.isEmpty();
            },
            5000);
        // A second answer to the same command follows at once.
        QTest::qWait(50);
        // The late bytes are appended, so two answers come out joined, for example "LOCKEDLOCKED",
        // and an unexpected second answer makes a comparison with "LOCKED" fail.
        return data + client->readAll();
    }

    LED_STATE Lamp(int index) const { return Link->LedState[index]; }

private slots:
    void init()
    {
        // Both flags are globals that outlive a test; a stale MeasurementBusy would turn LOCK
        // answers into BUSY, and a stale RemoteCancelled would turn STATE answers into CANCEL.
        MeasurementBusy = false;
        RemoteCancelled = false;
        Db = std::make_unique<TDbFixture>();
        QVERIFY(Db->IsValid());
        AppConfig = TAppConfigStruct();
        // The configuration has to be complete before OpenDatabase, because the directory passed
        // to it is derived from these fields.
        AppConfig.IsRemoteDB = true;
        AppConfig.DBPath = Db->DatabaseDir();
        Parent = std::make_unique<QWidget>();
        QVERIFY(OpenDatabase(GetDatabaseDir(AppConfig), Parent.get()));
        Link = std::make_unique<THardwareInterface>(nullptr, std::make_unique<TGpioMemory>(), 0);
        // CreateRemoteServer is not handed the link, so the global must point at it before the
        // first command can arrive.
        HardwareInterface = Link.get();
        // Port 0 lets the system pick a free port, so parallel runs do not collide; Connect() asks
        // the server which one it got.
        CreateRemoteServer(Parent.get(), 0);
        QVERIFY(RemoteServer->IsListening());
    }

    void cleanup()
    {
        // Clients and server go first, while the hardware link and database they may touch still
        // exist. The short wait lets events already queued run before those are taken away. The
        // global is cleared before the link is freed so that it never dangles, and the parent
        // window outlives the database that was opened with it.
        Clients.clear();
        ReleaseRemoteServer();
        QTest::qWait(20);
        HardwareInterface = nullptr;
        Link.reset();
        CloseDatabase();
        Parent.reset();
        MeasurementBusy = false;
    }

    void lockAnswersLockedAndNamesTheComputerAsPlainText()
    {
        QTcpSocket* client = Connect();
        QVERIFY(client);
        QElapsedTimer clock;
        // Starts at -1 so that the delay check below fails if the notice never recorded a time.
        qint64 shownAfter = -1;
        auto notice = OnNotice([&](QMessageBox* box) {
            shownAfter = clock.elapsed();
            CloseFromElsewhere(box);
        });
        // Started right before sending, so the measured time includes the delivery of the command
        // and can only exceed the notice's own delay. The 10 ms allowance below covers a timer
        // that fires slightly early.
        clock.start();
        Say(client, "LOCK, <b>PC1</b>");
        QCOMPARE(Answer(client), QByteArray("LOCKED"));
        QTRY_VERIFY(notice->Seen);
        QVERIFY(shownAfter >= RemoteNoticeDelayMs - 10);
        QCOMPARE(notice->Title, QStringLiteral("Внимание!"));
        // The tags must come back literally. Together with the plain-text format this means a
        // computer name sent by the remote side is displayed as characters and not interpreted as
        // markup.
        QCOMPARE(notice->Text,
            QStringLiteral(
                "Запущено удаленное управление\nc компьютера <b>PC1</b>\n\nОтключить удаленное управление? "));
        QCOMPARE(notice->Format, Qt::PlainText);
        QCOMPARE(notice->Buttons, QStringList{QStringLiteral("Да")});
        QVERIFY(notice->Tracked);
        // Closed from elsewhere: the operator did not end remote control.
        QVERIFY(!RemoteCancelled);
    }

    void lockCases_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("notice");
        QTest::newRow("busy") << QByteArray("LOCK, PC1") << true << QByteArray("BUSY") << false;
        // The busy state is decided before the parts are counted: a bare "LOCK" gets BUSY here,
        // yet no answer at all in the next row, where nothing is being measured.
        QTest::newRow("busy, any parts") << QByteArray("LOCK") << true << QByteArray("BUSY") << false;
        QTest::newRow("one part") << QByteArray("LOCK") << false << QByteArray() << false;
        QTest::newRow("three parts") << QByteArray("LOCK, PC1, x") << false << QByteArray() << false;
        // The separator is a comma followed by a blank, so "LOCK,PC1" is one part and fails the
        // two-part rule just as "LOCK" does.
        QTest::newRow("comma without blank") << QByteArray("LOCK,PC1") << false << QByteArray() << false;
        QTest::newRow("lower case") << QByteArray("lock, PC1") << false << QByteArray() << false;
        // The command word is searched for anywhere in the text, with case respected: "UNLOCKED,
        // PC2" contains LOCK and has two parts, so it locks.
        QTest::newRow("substring") << QByteArray("UNLOCKED, PC2") << false << QByteArray("LOCKED") << true;
    }

    void lockCases()
    {
        QFETCH(QByteArray, command);
        QFETCH(bool, busy);
        QFETCH(QByteArray, answer);
        QFETCH(bool, notice);
        MeasurementBusy = busy;
        QTcpSocket* client = Connect();
        QVERIFY(client);
        std::shared_ptr<TNotice> shown;
        // Declared at function level so that the empty script, which expects no modal window,
        // stays in force until the test ends.
        std::unique_ptr<TModalScript> noNotice;
        if (notice)
            shown = OnNotice(CloseFromElsewhere);
        else
            noNotice = std::make_unique<TModalScript>(QList<TModalExpectation>{});
        Say(client, command);
        // Uses Received and not Answer, since several rows expect no bytes and Answer would spend
        // five seconds on each of them.
        QCOMPARE(Received(client), answer);
        if (notice)
            QTRY_VERIFY(shown->Seen);
    }

    void stateSetsTheLamps_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        QTest::addColumn<int>("blue");
        const int unchanged = LedState_On; // the lamps start lit in this test
        // The three numbers are red, green and blue in that order, with 0 for off, 1 for on and 2
        // for blinking.
        QTest::newRow("blink, on, off") << QByteArray("STATE, 2, 1, 0") << 2 << 1 << 0;
        // A bad number costs only its own lamp: "x" counts as 0 and switches red off, while green
        // and blue still take 1 and 2. The next two rows hold the same for a number too large for
        // int and for values outside 0 to 2.
        QTest::newRow("not a number") << QByteArray("STATE, x, 1, 2") << 0 << 1 << 2;
        QTest::newRow("beyond int") << QByteArray("STATE, 99999999999, 2, 1") << 0 << 2 << 1;
        QTest::newRow("no such lamp state") << QByteArray("STATE, 7, -1, 2") << 0 << 0 << 2;
        // Lamps change only with four parts, the word and three numbers; "STATE, 0, 0" has three
        // and leaves them as they were.
        QTest::newRow("three parts") << QByteArray("STATE, 0, 0") << unchanged << unchanged << unchanged;
        QTest::newRow("one part") << QByteArray("STATE") << unchanged << unchanged << unchanged;
    }

    void stateSetsTheLamps()
    {
        QFETCH(QByteArray, command);
        QFETCH(int, red);
        QFETCH(int, green);
        QFETCH(int, blue);
        // Starting lit makes "left alone" (1) distinguishable from "set to off" (0), which is what
        // a bad number produces.
        for (int lamp = THardwareInterface::Led_Red; lamp <= THardwareInterface::Led_Blue; ++lamp)
            Link->SetLedState(lamp, LedState_On);
        QTcpSocket* client = Connect();
        QVERIFY(client);
        Say(client, command);
        // The answer does not depend on whether the lamps were changed: the rows with too few
        // parts get LOCKED as well.
        QCOMPARE(Answer(client), QByteArray("LOCKED"));
        QCOMPARE(int(Lamp(THardwareInterface::Led_Red)), red);
        QCOMPARE(int(Lamp(THardwareInterface::Led_Green)), green);
        QCOMPARE(int(Lamp(THardwareInterface::Led_Blue)), blue);
    }

    void commandWithBothWordsGetsBothAnswers()
    {
        QTcpSocket* client = Connect();
        QVERIFY(client);
        auto notice = OnNotice(CloseFromElsewhere);
        // Both words are found in the text. As a lock it has its two parts, so STATE is taken for
        // the computer name; as a state command it is too short to move a lamp but is still
        // answered. The two answers arrive back to back without a separator.
        Say(client, "LOCK, STATE");
        QCOMPARE(Answer(client), QByteArray("LOCKEDLOCKED"));
        QTRY_VERIFY(notice->Seen);
        QVERIFY(notice->Text.contains(QStringLiteral("c компьютера STATE\n")));
    }

    void operatorEndingRemoteControlAnswersCancelUntilReconnect()
    {
        QTcpSocket* client = Connect();
        QVERIFY(client);
        // Red and blue start in states other than the ones expected after the operator's answer,
        // so the checks below prove that they were switched.
        Link->SetLedState(THardwareInterface::Led_Red, LedState_Blink);
        Link->SetLedState(THardwareInterface::Led_Blue, LedState_On);
        auto notice = OnNotice(PressYes);
        Say(client, "LOCK, PC1");
        QCOMPARE(Answer(client), QByteArray("LOCKED"));
        QTRY_VERIFY(RemoteCancelled);
        QVERIFY(notice->Seen);
        QCOMPARE(Lamp(THardwareInterface::Led_Red), LedState_Off);
        QCOMPARE(Lamp(THardwareInterface::Led_Green), LedState_On);
        QCOMPARE(Lamp(THardwareInterface::Led_Blue), LedState_Off);
        // Ending remote control queues exactly one stop request; a count of 2 would mean the
        // answer was handled twice.
        QCOMPARE(int(Link->Queue.count(THardwareInterface::Request_Stop)), 1);

        // After the operator's answer the numbers must be ignored too, not just answered with
        // CANCEL: red stays off although the command asks for 2.
        Say(client, "STATE, 2, 2, 2");
        QCOMPARE(Answer(client), QByteArray("CANCEL"));
        QCOMPARE(Lamp(THardwareInterface::Led_Red), LedState_Off);
        QCOMPARE(Lamp(THardwareInterface::Led_Green), LedState_On);

        // The remote side may announce itself again; that does not undo the operator's answer.
        auto again = OnNotice(CloseFromElsewhere);
        Say(client, "LOCK, PC1");
        QCOMPARE(Answer(client), QByteArray("LOCKED"));
        QTRY_VERIFY(again->Seen);
        QVERIFY(RemoteCancelled);

        client->disconnectFromHost();
        QTRY_VERIFY(!RemoteServer->Client());
        // Checked without waiting: the cancellation has to be cleared by the time the server has
        // dropped its client, or the next client would start out cancelled.
        QVERIFY(!RemoteCancelled);
        QTcpSocket* next = Connect();
        QVERIFY(next);
        Say(next, "STATE, 2, 2, 2");
        QCOMPARE(Answer(next), QByteArray("LOCKED"));
        QCOMPARE(Lamp(THardwareInterface::Led_Red), LedState_Blink);
    }

    void disconnectClosesTheNoticeWithoutStoppingAndRebuildsTheTree()
    {
        QSignalSpy rebuilt(TDatabaseEvents::Instance(), &TDatabaseEvents::Rebuilt);
        QTcpSocket* client = Connect();
        QVERIFY(client);
        bool closedByDisconnect = false;
        auto notice = OnNotice([&](QMessageBox* box) {
            // Becomes null if the box is deleted, so the wait below can look at it whether the
            // notice was hidden or destroyed.
            QPointer<QMessageBox> watched = box;
            // Empties the queue just before the disconnect, so the later count of stop requests
            // covers only what the disconnect and the closing notice add.
            Link->Queue.clear();
            client->disconnectFromHost();
            // Still inside the notice's own loop: the disconnect has to close it.
            closedByDisconnect = QTest::qWaitFor([&]() { return !watched || !watched->isVisible(); }, 5000);
        });
        Say(client, "LOCK, PC1");
        QCOMPARE(Answer(client), QByteArray("LOCKED"));
        QTRY_VERIFY(notice->Seen);
        QTRY_VERIFY(!RemoteServer->Client());
        QVERIFY(closedByDisconnect);
        QVERIFY(!CurrentMessageBox);
        QVERIFY(!RemoteCancelled);
        QCOMPARE(int(Link->Queue.count(THardwareInterface::Request_Stop)), 0);
        QCOMPARE(rebuilt.count(), 1);
        QVERIFY(DatabaseRoot->ChildCount() > 0);
    }

    void disconnectWhileTheTreeIsInUseRebuildsAfterwards()
    {
        QSignalSpy rebuilt(TDatabaseEvents::Instance(), &TDatabaseEvents::Rebuilt);
        QTcpSocket* client = Connect();
        QVERIFY(client);
        {
            // While this object lives the tree counts as in use, and the inner block ends its
            // life. The 50 ms wait gives a premature rebuild time to show itself; after the block
            // the postponed rebuild has to come, once.
            TDatabaseTreeLock lock;
            client->disconnectFromHost();
            QTRY_VERIFY(!RemoteServer->Client());
            QTest::qWait(50);
            QCOMPARE(rebuilt.count(), 0);
        }
        QTRY_COMPARE(rebuilt.count(), 1);
    }

    void replacedClientNeitherSpeaksNorEndsTheCurrentOne()
    {
        QSignalSpy rebuilt(TDatabaseEvents::Instance(), &TDatabaseEvents::Rebuilt);
        QTcpSocket* first = Connect();
        QVERIFY(first);
        QTcpSocket* second = Connect();
        QVERIFY(second);

        // Answers go to the newest connection only; the older one is not heard.
        Say(first, "STATE, 1, 1, 1");
        QCOMPARE(Received(first), QByteArray());
        // A short wait is enough here: the events of the 400 ms spent on the first client also
        // delivered anything meant for the second, which would now be waiting in its buffer.
        QCOMPARE(Received(second, 50), QByteArray());
        QCOMPARE(Lamp(THardwareInterface::Led_Red), LedState_Off);
        auto notice = OnNotice(PressYes);
        Say(second, "LOCK, PC2");
        QCOMPARE(Answer(second), QByteArray("LOCKED"));
        QCOMPARE(Received(first, 50), QByteArray());
        QTRY_VERIFY(RemoteCancelled);

        // The replaced client goes: the current one keeps its connection and its state.
        first->disconnectFromHost();
        // Nothing is supposed to happen, so there is no condition to wait for and a fixed pause is
        // used.
        QTest::qWait(200);
        QCOMPARE(second->state(), QAbstractSocket::ConnectedState);
        QVERIFY(RemoteServer->Client());
        QCOMPARE(RemoteServer->Client()->peerPort(), second->localPort());
        QCOMPARE(rebuilt.count(), 0);
        QVERIFY(RemoteCancelled);
        Say(second, "STATE, 0, 0, 0");
        QCOMPARE(Answer(second), QByteArray("CANCEL"));

        second->disconnectFromHost();
        QTRY_VERIFY(!RemoteServer->Client());
        // Two clients have left by now, but only the departure of the current one rebuilds the
        // tree.
        QCOMPARE(rebuilt.count(), 1);
        QVERIFY(!RemoteCancelled);
    }

    // Locks coming again and again keep one notice, naming the newest computer; it closes when
    // the client leaves (before, every lock stacked a notice of its own and they stayed).
    void repeatedLocksKeepOneNoticeThatClosesWithTheClient()
    {
        QTcpSocket* client = Connect();
        QVERIFY(client);
        int shown = 0;
        QString text;
        bool closed = false;
        auto notice = OnNotice([&](QMessageBox* box) {
            QPointer<QMessageBox> watched = box;
            // The commands are sent from inside the notice's own loop, which is when a further
            // lock meets an open notice. Waiting for each answer keeps the commands apart; sent at
            // once they could arrive as one text.
            for (int i = 2; i <= 5; ++i) {
                Say(client, "LOCK, PC" + QByteArray::number(i));
                Answer(client);
            }
            (void)QTest::qWaitFor([&]() { return !watched || watched->text().contains("PC5"); }, 5000);
            // Results are stored and checked after the loop has ended, because a failing QVERIFY
            // in here would return only from the lambda and not from the test.
            shown = VisibleMessageBoxes();
            text = watched ? watched->text() : QString();
            client->disconnectFromHost();
            closed = QTest::qWaitFor([&]() { return !watched || !watched->isVisible(); }, 5000);
        });
        Say(client, "LOCK, PC1");
        QCOMPARE(Answer(client), QByteArray("LOCKED"));
        QTRY_VERIFY(notice->Seen);
        QCOMPARE(shown, 1);
        QVERIFY(text.contains("PC5"));
        QVERIFY(closed);
        QTRY_COMPARE(VisibleMessageBoxes(), 0);
        QVERIFY(!RemoteCancelled);
    }

    // A replaced connection is closed by the program, so clients coming again and again use up
    // no descriptors (before, every one stayed open until the system refused new ones).
    void replacedConnectionsAreClosed()
    {
        QList<QTcpSocket*> clients;
        for (int i = 0; i < 20; ++i) {
            QTcpSocket* client = Connect();
            QVERIFY(client);
            clients.append(client);
        }
        // With 20 clients the first 19 must see their connection closed from the other end, since
        // the test itself does not disconnect them.
        for (int i = 0; i < clients.size() - 1; ++i)
            QTRY_COMPARE(clients.at(i)->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(clients.last()->state(), QAbstractSocket::ConnectedState);
        QTRY_VERIFY(RemoteServer->findChildren<QTcpSocket*>().size() <= 1);
        Say(clients.last(), "STATE, 1, 1, 1");
        QCOMPARE(Answer(clients.last()), QByteArray("LOCKED"));
    }

    void sendWithoutClientSendsNothing()
    {
        // With no client, Send reports false; the Cyrillic text afterwards shows that strings
        // travel as UTF-8.
        QVERIFY(!RemoteServer->Send(QStringLiteral("LOCKED")));
        QTcpSocket* client = Connect();
        QVERIFY(client);
        QVERIFY(RemoteServer->Send(QStringLiteral("Привет")));
        QCOMPARE(QString::fromUtf8(Answer(client)), QStringLiteral("Привет"));
    }

    void busyPortLeavesTheProgramWithoutTheChannel()
    {
        QTcpServer holder;
        // The holder takes a free port and keeps it, so the server below is bound to fail on the
        // same number. The failure must show only as IsListening() and Send() returning false.
        QVERIFY(holder.listen(QHostAddress::Any, 0));
        TcpClientServer server(nullptr, true, holder.serverPort());
        QVERIFY(!server.IsListening());
        QVERIFY(!server.Send(QStringLiteral("LOCKED")));
    }
};

QTEST_MAIN(TestRemoteControl)
#include "tst_remotecontrol.moc"
