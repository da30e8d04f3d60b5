#pragma once

#include <QObject>

// Announces rebuilds of the database tree, so that models over it can reset around them.
class TDatabaseEvents : public QObject
{
    Q_OBJECT
public:
    static TDatabaseEvents* Instance();

signals:
    // Every node below the root is about to be deleted.
    void AboutToRebuild();
    // The tree below the root has been read again.
    void Rebuilt();
    // A node has taken a new name (and its directory with it); the display paths of the node
    // before and after, for whatever keeps a path to it or below it.
    void Renamed(const QString& oldDisplayPath, const QString& newDisplayPath);
};

// Held by every operation and window that keeps pointers to nodes while a modal window runs.
// A rebuild of the tree asked for meanwhile waits until the last holder is gone.
class TDatabaseTreeLock
{
public:
    TDatabaseTreeLock();
    ~TDatabaseTreeLock();
    TDatabaseTreeLock(const TDatabaseTreeLock&) = delete;
    TDatabaseTreeLock& operator=(const TDatabaseTreeLock&) = delete;

    // True while a holder exists or a result window runs a test (MeasurementBusy).
    static bool TreeInUse();
    static int Holders();
};
