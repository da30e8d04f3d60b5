/*
 * Keeps the one database tree behind DatabaseRoot: builds it, rebuilds it, restores the selection
 * and takes it down. OpenDatabase either calls RebuildTree at once or, while TDatabaseTreeLock
 * reports the tree in use, parks the request in PendingRebuild. A parked request is run by the
 * poll of PendingTimer or by SchedulePendingRebuild, whichever finds the tree free first.
 * AboutToRebuild goes out before nodes are deleted, so that listeners can let go of their pointers
 * in time.
 */
#include "databaselevel.h"

#include "changerpositions.h"
#include "constants.h"
#include "databasetreelock.h"
#include "objectlevel.h"
#include "plantlevel.h"
#include "proglevel.h"
#include "safesave.h"
#include "testlevel.h"
#include "usersettingsstruct.h"

#include <QPointer>
#include <QTimer>

TDatabaseLevel* DatabaseRoot = nullptr;

namespace {
// A rebuild asked for while windows held nodes; it runs once they are gone.
struct TPendingRebuild {
    bool Pending = false;
    QDir Directory;
    QPointer<QWidget> DialogParent;
};
TPendingRebuild PendingRebuild;

// Polls for the end of a run that holds no lock of its own (MeasurementBusy alone).
QTimer* PendingTimer()
{
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(TDatabaseEvents::Instance());
        timer->setInterval(250);
        QObject::connect(timer, &QTimer::timeout, timer, []() {
            if (!PendingRebuild.Pending) {
                timer->stop();
                return;
            }
            if (TDatabaseTreeLock::TreeInUse())
                return;
            timer->stop();
            PendingRebuild.Pending = false;
            OpenDatabase(PendingRebuild.Directory, PendingRebuild.DialogParent);
        });
    }
    return timer;
}

void RebuildTree(const QDir& databaseDir, QWidget* dialogParent)
{
    // The live selection goes before the saved one and is copied as text here, since its nodes do
    // not outlive UnloadChildren. With a transformer but no test selected, testName becomes empty
    // instead of keeping the saved test.
    QString objectPath = UserSettings.SelectedObjectPath;
    QString testName = UserSettings.SelectedTestPath;
    if (DatabaseRoot && DatabaseRoot->CurrentObject) {
        objectPath = DatabaseRoot->CurrentObject->DisplayPath();
        testName = DatabaseRoot->CurrentTest ? DatabaseRoot->CurrentTest->LevelName : QString();
    }

    if (DatabaseRoot) {
        emit TDatabaseEvents::Instance()->AboutToRebuild();
        DatabaseRoot->CurrentObject = nullptr;
        DatabaseRoot->CurrentTest = nullptr;
        DatabaseRoot->UnloadChildren();
        if (!dialogParent && !DatabaseRoot->ParentWidget()) {
            emit TDatabaseEvents::Instance()->Rebuilt();
            return;
        }
    } else {
        if (!dialogParent)
            return;
        DatabaseRoot = new TDatabaseLevel(dialogParent);
        emit TDatabaseEvents::Instance()->AboutToRebuild();
    }

    // What a cut left of a save of the database folder's own files, where the card may write.
    RemoveSaveTemporaries(databaseDir.absolutePath(), {TChangerPositions::FileName, UserSettingsFileName});
    auto program = new TProgLevel(DatabaseRoot, databaseDir.absoluteFilePath(QStringLiteral("base")), ProductName);
    program->SaveToDisk();
    DatabaseRoot->AppendChild(program);
    RestoreSelection(objectPath, testName);
    emit TDatabaseEvents::Instance()->Rebuilt();
}
} // namespace

TDatabaseLevel::TDatabaseLevel(QWidget* dialogParent)
    : TDBLevel(nullptr, QString(), QString())
    , DialogParent(dialogParent)
{
    Expanded = true;
    IconName = QStringLiteral("tree_ostrel");
    Writable = true;
}

QWidget* TDatabaseLevel::ParentWidget() const
{
    return DialogParent;
}

bool TDatabaseLevel::SaveToDisk()
{
    return false;
}

bool OpenDatabase(const QDir& databaseDir, QWidget* dialogParent)
{
    // Deleting the nodes a window still works on would leave it with dangling pointers.
    if (DatabaseRoot && TDatabaseTreeLock::TreeInUse()) {
        PendingRebuild.Pending = true;
        // The newest directory replaces the waiting one, but a dialog parent given earlier
        // survives a later request without one.
        PendingRebuild.Directory = databaseDir;
        if (dialogParent)
            PendingRebuild.DialogParent = dialogParent;
        // Starting a running timer begins its interval anew: requests at 0 and 200 ms give the
        // first look at 450 ms.
        PendingTimer()->start();
        return false;
    }
    // Directory is left alone, because databaseDir may be a reference to it when a waiting request
    // is being run.
    PendingRebuild.Pending = false;
    PendingRebuild.DialogParent = nullptr;
    RebuildTree(databaseDir, dialogParent);
    return true;
}

bool DatabaseRebuildPending()
{
    return PendingRebuild.Pending;
}

void SchedulePendingRebuild()
{
    if (!PendingRebuild.Pending)
        return;
    // Soon, not now: the holder that just let go may still be returning through node code.
    QTimer::singleShot(0, TDatabaseEvents::Instance(), []() {
        // Both conditions are tested again, as they may have changed since the call was queued. If
        // the tree is in use, Pending stays set and the timer goes on polling.
        if (PendingRebuild.Pending && !TDatabaseTreeLock::TreeInUse()) {
            PendingRebuild.Pending = false;
            OpenDatabase(PendingRebuild.Directory, PendingRebuild.DialogParent);
        }
    });
}

void CloseDatabase()
{
    // Makes a queued call or timer tick do nothing; with a dialog parent still alive it would
    // otherwise build the tree again after closing.
    PendingRebuild.Pending = false;
    if (!DatabaseRoot)
        return;
    emit TDatabaseEvents::Instance()->AboutToRebuild();
    delete DatabaseRoot;
    DatabaseRoot = nullptr;
    emit TDatabaseEvents::Instance()->Rebuilt();
}

void RestoreSelection(const QString& objectDisplayPath, const QString& testName)
{
    if (!DatabaseRoot)
        return;
    // Cleared first, so a path that leads to no transformer leaves nothing selected; a missing
    // test leaves just the transformer selected.
    DatabaseRoot->CurrentObject = nullptr;
    DatabaseRoot->CurrentTest = nullptr;
    auto object = dynamic_cast<TObjectLevel*>(DatabaseRoot->FindByDisplayPath(objectDisplayPath));
    if (!object)
        return;
    DatabaseRoot->CurrentObject = object;
    object->ExpandAncestors();
    TDBLevel* child = object->FindChildByName(testName);
    if (!child)
        return;
    object->Expanded = true;
    DatabaseRoot->CurrentTest = dynamic_cast<TTestLevel*>(child);
}

// Walks plant, transformer and test in turn, reusing a node that is there and creating one that is
// not. A failure ends the walk but keeps the levels already made, so a later call goes on from
// there.
void CreateMetrologyBranch()
{
    if (!DatabaseRoot)
        return;
    auto program = dynamic_cast<TProgLevel*>(DatabaseRoot->FindChildByName(ProductName));
    if (!program)
        return;

    const QString plantName = QStringLiteral("Острел");
    auto plant = dynamic_cast<TPlantLevel*>(program->FindChildByName(plantName));
    // An entry of that name that is not the branch's own node is left alone.
    if (!plant) {
        if (!program->IsDirNameFree(nullptr, plantName))
            return;
        plant = new TPlantLevel(program, plantName, plantName);
        // The node is appended after it was saved, so a failed one can be deleted before the
        // parent is given it.
        if (!plant->SaveToDisk()) {
            delete plant;
            return;
        }
        program->AppendChild(plant);
    }
    plant->ExpandAncestors();

    const QString objectName = QStringLiteral("Метрология");
    auto object = dynamic_cast<TObjectLevel*>(plant->FindChildByName(objectName));
    if (!object) {
        if (!plant->IsDirNameFree(nullptr, objectName))
            return;
        object = new TObjectLevel(plant, objectName, objectName);
        // Creating comes first, and when it refuses, SaveToDisk is not called; Created follows a
        // successful save.
        if (!TChangerPositions::Creating(object->Path) || !object->SaveToDisk()) {
            delete object;
            return;
        }
        TChangerPositions::Created(object->Path);
        plant->AppendChild(object);
    }
    object->ExpandAncestors();

    const QString testName = QStringLiteral("Поверка 1");
    auto test = dynamic_cast<TTestLevel*>(object->FindChildByName(testName));
    if (!test) {
        if (!object->IsDirNameFree(nullptr, testName))
            return;
        test = new TTestLevel(object, testName, testName);
        test->SetTestType(TDevice::Test_User);
        if (!test->SaveToDisk()) {
            delete test;
            return;
        }
        object->AppendChild(test);
    }

    // As when a saved selection is restored, a selected test shows inside its open transformer.
    if (!DatabaseRoot->CurrentObject) {
        // With another transformer selected, or a test already chosen, neither branch applies and
        // the selection stays as it was.
        DatabaseRoot->CurrentObject = object;
        DatabaseRoot->CurrentTest = test;
        object->Expanded = true;
    } else if (DatabaseRoot->CurrentObject == object && !DatabaseRoot->CurrentTest) {
        DatabaseRoot->CurrentTest = test;
        object->Expanded = true;
    }
}
