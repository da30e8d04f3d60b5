#pragma once

#include "dbfixture.h"

#include <QString>

class QWidget;

// A fixture database that is the configured one while the object lives; the tree is closed
// and the configuration restored at the end.
class TDatabaseEnv : public TDbFixture
{
public:
    TDatabaseEnv();
    ~TDatabaseEnv();
    // OpenDatabase over this directory with a dialog parent of its own.
    bool Open();

private:
    QWidget* DialogParent;
    bool SavedRemote;
    QString SavedPath;
};
