/*
 * Holds the shared updater state; SelectedDevice 0 is also a valid index, so check DeviceFound
 * first.
 */
#include "updaterstate.h"

bool UpdaterBusy = false;
bool UpdateAbort = false;
bool ClosePending = false;

bool DeviceFound = false;
int SelectedDevice = 0;
int MainBoardIndex = 0;
QString DeviceSerial;

void ClearSearchResult()
{
    DeviceFound = false;
    SelectedDevice = 0;
    MainBoardIndex = 0;
    DeviceSerial.clear();
}
