/*
 * Counts the holders of the database tree and calls SchedulePendingRebuild when the count returns
 * to zero; locks may nest, so an inner release starts nothing.
 */
#include "databasetreelock.h"

#include "constants.h"
#include "databaselevel.h"

namespace {
int HolderCount = 0;
} // namespace

TDatabaseEvents* TDatabaseEvents::Instance()
{
    static TDatabaseEvents events;
    return &events;
}

TDatabaseTreeLock::TDatabaseTreeLock()
{
    ++HolderCount;
}

TDatabaseTreeLock::~TDatabaseTreeLock()
{
    --HolderCount;
    if (HolderCount == 0)
        SchedulePendingRebuild();
}

bool TDatabaseTreeLock::TreeInUse()
{
    return HolderCount > 0 || MeasurementBusy;
}

int TDatabaseTreeLock::Holders()
{
    return HolderCount;
}
