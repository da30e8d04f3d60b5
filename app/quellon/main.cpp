#include "changerpositions.h"
#include "constants.h"
#include "coveredstoppress.h"
#include "mainmenuwin.h"
#include "programseams.h"
#include "singleinstanceguard.h"
#include "splash.h"
#include "templatewin.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QScroller>
#include <QScrollerProperties>
#include <QTranslator>

#include <memory>

int main(int argc, char** argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("OSTREL"));
    QCoreApplication::setApplicationName(ProductName);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));

    auto guard = std::make_unique<TSingleInstanceGuard>(QStringLiteral("quellon_single_instance_app"));
    if (!guard->Acquire())
        return 0;

    qputenv("QT_QPA_PLATFORM", "xcb");
    auto app = std::make_unique<QApplication>(argc, argv);
    // From the first window on, the splash picture included, a tap acts on what the screen shows.
    TCoveredStopPress::Install();

    // The touch screen needs no mouse pointer.
    auto cursor = std::make_unique<QCursor>(Qt::BlankCursor);
    QApplication::setOverrideCursor(*cursor);
    QApplication::changeOverrideCursor(*cursor);

    ShowSplash(QStringLiteral(":/images/quellon.png"));

    const QDir programDir(QCoreApplication::applicationDirPath());
    // A missing catalogue leaves the toolkit's texts English; the log says which one.
    const auto installTranslation = [&programDir](QTranslator* translator, const QString& name) {
        if (translator->load(programDir.filePath(name)))
            QCoreApplication::installTranslator(translator);
        else
            qWarning().noquote() << QStringLiteral("Перевод не загружен:") << programDir.filePath(name);
    };
    auto qtTranslator = std::make_unique<QTranslator>();
    installTranslation(qtTranslator.get(), QStringLiteral("translations/qt_ru"));
    auto appTranslator = std::make_unique<QTranslator>();
    installTranslation(appTranslator.get(), QStringLiteral("quellon_ru"));

    QCoreApplication::setAttribute(Qt::AA_SynthesizeMouseForUnhandledTouchEvents, true);
    auto scrollerProperties = std::make_unique<QScrollerProperties>();
    scrollerProperties->setScrollMetric(
        QScrollerProperties::VerticalOvershootPolicy, QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    scrollerProperties->setScrollMetric(
        QScrollerProperties::HorizontalOvershootPolicy, QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    QScrollerProperties::setDefaultScrollerProperties(*scrollerProperties);

    InstallProgramSeams();
    auto frame = new TTemplateWin(nullptr);
    // The menu brings the program up and closes the splash picture when it is done.
    auto menu = new TMainMenuWin(frame->ui.widgetBase);
    frame->SetContent(menu);
    frame->show();
    const int exitCode = QApplication::exec();
    // A changer's count the database folder refused while the program ran gets its last chance.
    TChangerPositions::Flush();

    delete frame;
    scrollerProperties.reset();
    appTranslator.reset();
    qtTranslator.reset();
    cursor.reset();
    app.reset();
    guard.reset();
    return exitCode;
}
