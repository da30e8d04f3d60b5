#pragma once

// A command runner for tests: no system command runs (the menu's power-off, say); each is taken as
// started and finished.

#include "commandrunner.h"

class TQuietCommands : public TCommandRunner
{
public:
    TCommandResult Run(const QString&, const QStringList&, int, int, const QStringList&) override
    {
        TCommandResult result;
        result.Started = true;
        result.Finished = true;
        return result;
    }
};
