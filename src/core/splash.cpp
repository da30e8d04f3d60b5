/*
 * Shows one splash picture with messages, processing events after each change so that it appears
 * without a running event loop.
 */
#include "splash.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QSplashScreen>

QSplashScreen* SplashScreen = nullptr;

void ShowSplash(const QString& picturePath)
{
    if (!SplashScreen) {
        const QPixmap picture(picturePath);
        // SplashScreen stays null without a readable picture, so later messages and the close do
        // nothing.
        if (picture.isNull())
            return;
        SplashScreen = new QSplashScreen(picture, Qt::WindowStaysOnTopHint);
    }
    SplashScreen->show();
    QCoreApplication::processEvents();
}

void SplashMessage(const QString& text)
{
    if (!SplashScreen)
        return;
    SplashScreen->showMessage(text, Qt::AlignBottom | Qt::AlignHCenter, Qt::black);
    QCoreApplication::processEvents();
}

void CloseSplash()
{
    if (!SplashScreen)
        return;
    SplashScreen->hide();
    QCoreApplication::processEvents();
    delete SplashScreen;
    // Lets a later ShowSplash make a new one.
    SplashScreen = nullptr;
}
