#pragma once

#include <QString>

class QSplashScreen;

// The splash picture shown while the program starts; null when none is shown.
extern QSplashScreen* SplashScreen;

void ShowSplash(const QString& picturePath);
void SplashMessage(const QString& text);
void CloseSplash();
