/*
 * Runs real command-line programs through TCommandRunner and checks what a caller gets back: the
 * verdict, the output and the log line. Log text travels through a file-level list, which a
 * temporary message handler fills and init() empties before every test function and data row. The
 * last test swaps the shared runner for a recorder, so no program is started there.
 */
#include "commandrunner.h"

#include <QtTest>

namespace {
QStringList LogLines;
void CollectLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    LogLines << message;
}
} // namespace

class TestCommandRunner : public QObject
{
    Q_OBJECT
private slots:
    void init() { LogLines.clear(); }

    void outcome_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("finishTimeoutMs");
        QTest::addColumn<bool>("succeeded");
        QTest::newRow("quiet success") << "true" << QStringList{} << 10000 << true;
        // Only the error output decides, as the instrument's tools expect.
        QTest::newRow("quiet non-zero exit") << "false" << QStringList{} << 10000 << true;
        // ls writes its complaint to the error output, which fails the run; `false` above also
        // exits non-zero but prints nothing, so it passes.
        QTest::newRow("error output") << "ls" << QStringList{"/nonexistent/dir"} << 10000 << false;
        QTest::newRow("cannot start") << "/nonexistent/tool" << QStringList{} << 10000 << false;
        QTest::newRow("runs past its limit") << "sleep" << QStringList{"5"} << 200 << false;
    }
    void outcome()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, finishTimeoutMs);
        const TCommandResult result = TCommandRunner::Instance().Run(program, arguments, 10000, finishTimeoutMs);
        QTEST(result.Succeeded(), "succeeded");
    }

    void argumentsReachTheProgramUnchanged()
    {
        // A shell would expand or split the quotes, semicolon, $HOME, backticks and star, so
        // equality shows that the text arrived as one untouched argument.
        const QString text = "Wi-Fi \"точка\"; rm -rf $HOME `id` *";
        const TCommandResult result = TCommandRunner::Instance().Run("printf", {"%s", text});
        QVERIFY(result.Succeeded());
        QCOMPARE(QString::fromUtf8(result.Output), text);
    }

    void secretsNeverReachTheLog()
    {
        qInstallMessageHandler(CollectLog);
        // The last list holds the strings to mask: the argument equal to one is logged as ***.
        TCommandRunner::Instance().Run("true", {"wifi-sec.psk", "s3cr3t-key"}, 10000, 10000, {"s3cr3t-key"});
        qInstallMessageHandler(nullptr);
        QCOMPARE(LogLines, QStringList{"true wifi-sec.psk ***"});
    }

    void installedRunnerReplacesTheDefault()
    {
        struct TRecorder : TCommandRunner {
            QStringList Calls;
            TCommandResult Run(
                const QString& program, const QStringList& arguments, int, int, const QStringList&) override
            {
                Calls << program + "|" + arguments.join("|");
                TCommandResult r;
                r.Started = r.Finished = true;
                return r;
            }
        } recorder;
        TCommandRunner::SetInstance(&recorder);
        QVERIFY(TCommandRunner::Instance().Run("sudo", {"reboot"}).Succeeded());
        // The recorder lives on this function's stack, so it must be withdrawn before the function
        // returns.
        TCommandRunner::SetInstance(nullptr);
        QCOMPARE(recorder.Calls, QStringList{"sudo|reboot"});
    }
};

QTEST_GUILESS_MAIN(TestCommandRunner)
#include "tst_commandrunner.moc"
