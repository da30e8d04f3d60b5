/*
 * Starts the updater as a single process with one frameless, maximized window and runs its event
 * loop. Process-wide settings come first, then the instance guard, then the application object and
 * the window.
 */
#include "mainwindow.h"
#include "savedjsonparameters.h"
#include "singleinstanceguard.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

#include <memory>

int main(int argc, char** argv)
{
    // The program is installed set-user-ID so that it may replace the instrument's files.
    QCoreApplication::setSetuidAllowed(true);
    QCoreApplication::setOrganizationName(QStringLiteral("OSTREL"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("ostrel.ru"));
    QCoreApplication::setApplicationName(QStringLiteral("updater"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    TSavedJSONParameters::FormatVersion = 200;

    // Taken before the application object exists, so a second start ends at once with code 0. The
    // guard lives until main returns and thus covers the whole teardown.
    auto guard = std::make_unique<TSingleInstanceGuard>(QStringLiteral("updater_single_instance_app"));
    if (!guard->Acquire())
        return 0;

    auto app = std::make_unique<QApplication>(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    // The touch screen needs no mouse pointer.
    const QCursor blank(Qt::BlankCursor);
    QApplication::setOverrideCursor(blank);
    QApplication::changeOverrideCursor(blank);
    QCoreApplication::setAttribute(Qt::AA_SynthesizeTouchForUnhandledMouseEvents, true);

    auto window = std::make_unique<MainWindow>();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        window->move((available.width() - window->width()) / 2, (available.height() - window->height()) / 2);
    }
    // Set before the window is shown, because changing the flags of a visible widget hides it.
    window->setWindowFlags(window->windowFlags() | Qt::FramelessWindowHint);
    window->showMaximized();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/ostrel_icon.png")));

    const int exitCode = QApplication::exec();
    // Widgets need a living application object, so the window has to go first.
    window.reset();
    app.reset();
    return exitCode;
}
