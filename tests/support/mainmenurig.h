#pragma once

// The main menu as the program opens it, in its shown frame over a program directory and without
// the remote control port; for the tests of the menu and of what it opens.

#include "appconfigstruct.h"
#include "commandrunner.h"
#include "dbfixture.h"
#include "mainmenuwin.h"
#include "templatewin.h"
#include "tempprogramdir.h"
#include "usersettingsstruct.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonObject>
#include <QString>

#include <memory>

class TMainMenuRig
{
protected:
    // The program as a new start finds it: its settings not read yet, system commands going to the
    // runner (where one is given), a database of its own, and a program directory whose configuration runs the emulated
    // unit on that database (with what `more` adds). False where a folder could not be made.
    bool PrepareProgram(TCommandRunner* runner, const QJsonObject& more = QJsonObject())
    {
        AppConfig = TAppConfigStruct();
        UserSettings = TUserSettingsStruct();
        if (runner)
            TCommandRunner::SetInstance(runner);
        Db = std::make_unique<TDbFixture>();
        Program = std::make_unique<TTempDir>();
        if (!Db->IsValid() || !Program->IsValid())
            return false;
        QJsonObject config{
            {"DeviceVersion", 100}, {"EmulateHardware", 1}, {"IsRemoteDB", true}, {"DBPath", Db->DatabaseDir()}};
        for (auto it = more.begin(); it != more.end(); ++it)
            config.insert(it.key(), it.value());
        Program->WriteJson(QStringLiteral("config.json"), config);
        return true;
    }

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
    std::unique_ptr<TDbFixture> Db;
    std::unique_ptr<TTempDir> Program;
};
