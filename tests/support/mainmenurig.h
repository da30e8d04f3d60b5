#pragma once

// The main menu as the program opens it, in its shown frame over a program directory and without
// the remote control port; for the tests of the menu and of what it opens.

#include "mainmenuwin.h"
#include "templatewin.h"

#include <QCoreApplication>
#include <QEvent>
#include <QString>

class TMainMenuRig
{
protected:
    void OpenMainMenu(const QString& programDir)
    {
        Frame = new TTemplateWin(nullptr);
        TMainMenuOptions options;
        options.ProgramDir = programDir;
        options.RemotePort = 0;
        Menu = new TMainMenuWin(Frame->ui.widgetBase, options);
        Frame->SetContent(Menu);
        Frame->show();
    }

    // Closes the menu with its frame and deletes what they left for later.
    void CloseMainMenu()
    {
        delete Frame;
        Frame = nullptr;
        Menu = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TTemplateWin* Frame = nullptr;
    TMainMenuWin* Menu = nullptr;
};
