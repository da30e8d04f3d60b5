#pragma once

#include "dblevel.h"

#include <QDir>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class TObjectLevel;
class TTestLevel;

// The invisible root of the database tree; it also holds the program-wide selection.
class TDatabaseLevel : public TDBLevel
{
public:
    explicit TDatabaseLevel(QWidget* dialogParent);

    QWidget* ParentWidget() const override;
    bool SaveToDisk() override;

    // Parent of every dialog a node of the tree opens (the main menu's frame).
    QPointer<QWidget> DialogParent;
    TObjectLevel* CurrentObject = nullptr;
    TTestLevel* CurrentTest = nullptr;
    // Display texts of the browser's current row and its ancestors; the browser's own.
    QStringList BrowserTrail;
};

extern TDatabaseLevel* DatabaseRoot;

// Builds the tree, or rebuilds everything below the root, and restores the selection. While a
// window keeps node pointers (TDatabaseTreeLock::TreeInUse), a rebuild waits until it has closed;
// the result then is false and the rebuild follows by itself.
bool OpenDatabase(const QDir& databaseDir, QWidget* dialogParent);
// True while a rebuild waits for windows to close.
bool DatabaseRebuildPending();
// Runs a waiting rebuild soon, when nothing holds the tree any more.
void SchedulePendingRebuild();
// Deletes the tree with its root (at the end of the program).
void CloseDatabase();
void RestoreSelection(const QString& objectDisplayPath, const QString& testName);
void CreateMetrologyBranch();
