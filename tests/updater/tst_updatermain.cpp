// The updater as a program, started under the test's X server from a program directory of its
// own (no boards configured, so it searches nothing on the network): its window comes up
// frameless and maximised, and its close button ends the program cleanly.
#include "mainwindow.h"
#include "singleinstanceguard.h"
#include "tempprogramdir.h"
#include "x11operator.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

namespace {
// A build with sanitizers starts slowly; the limit only keeps a broken start from hanging.
constexpr int StartUpLimitMs = 60000;
const QString Title = QStringLiteral("Обновление ПО приборов, версия 1.35");
} // namespace

class TestUpdaterMain : public QObject
{
    Q_OBJECT

    TTempDir ProgramDir;

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server (scripts/test starts Xvfb)");
        QString built = qEnvironmentVariable("QUELLON_PROGRAM_DIR");
        if (built.isEmpty())
            built = QCoreApplication::applicationDirPath();
        const QString copy = ProgramDir.FilePath(QStringLiteral("updater"));
        QVERIFY(QFile::copy(QDir(built).filePath(QStringLiteral("updater")), copy));
        QVERIFY(QFile::setPermissions(copy, QFile::permissions(QDir(built).filePath(QStringLiteral("updater")))));
        ProgramDir.WriteJson(QStringLiteral("updater.json"),
            QJsonObject{{QStringLiteral("DeviceVersion"), 200}, {QStringLiteral("Devices"), QJsonArray()}});
    }

    void showsItsWindowFramelessAndMaximisedAndClosesCleanly()
    {
        {
            TSingleInstanceGuard guard(QStringLiteral("updater_single_instance_app"));
            if (!guard.Acquire())
                QSKIP("an updater is running on this machine");
        }
        TX11Operator screen;
        QVERIFY2(screen.IsOpen(), "no X server with the test extension at DISPLAY");
        QProcess program;
        program.setWorkingDirectory(ProgramDir.Path());
        program.start(ProgramDir.FilePath(QStringLiteral("updater")), QStringList());
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
        const auto stop = qScopeGuard([&program] {
            if (program.state() != QProcess::NotRunning) {
                program.kill();
                program.waitForFinished(10000);
            }
        });

        const TX11Operator::TWindow window
            = screen.WaitForWindow(program, QStringLiteral("updater"), Title, StartUpLimitMs);
        QVERIFY2(window.Id != 0, program.readAllStandardError().right(4000).constData());
        const QStringList state = screen.AtomNames(window.Id, "_NET_WM_STATE");
        QVERIFY2(state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT"))
                && state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ")),
            qPrintable(state.join(' ')));
        // Frameless: the window asks for no decorations (flags, functions, decorations, ...).
        const QList<long> hints = screen.Numbers(window.Id, "_MOTIF_WM_HINTS");
        QVERIFY2(hints.size() >= 3 && (hints.at(0) & 2) && hints.at(2) == 0,
            qPrintable(QStringLiteral("_MOTIF_WM_HINTS %1").arg(hints.size())));

        // The operator presses "Закрыть": where it is comes from the same form laid out at the
        // same size.
        TTempDir elsewhere;
        TUpdaterOptions options;
        options.ApplicationDir = elsewhere.Path();
        options.SearchDelayMs = -1;
        MainWindow sameForm(nullptr, options);
        sameForm.setAttribute(Qt::WA_DontShowOnScreen);
        sameForm.resize(window.Geometry.size());
        sameForm.show();
        auto close = sameForm.findChild<QPushButton*>(QStringLiteral("buttonClose"));
        QVERIFY(close);
        QCOMPARE(close->text(), QStringLiteral("Закрыть"));
        const QPoint at = window.Geometry.topLeft() + close->mapTo(&sameForm, close->rect().center());
        QVERIFY(screen.Click(at));

        QVERIFY2(program.waitForFinished(StartUpLimitMs), "the updater is still running after its close button");
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, qPrintable(errors.right(4000)));
        for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error"})
            QVERIFY2(!errors.contains(QLatin1String(report)), qPrintable(errors.right(4000)));
    }
};

QTEST_MAIN(TestUpdaterMain)
#include "tst_updatermain.moc"
