#pragma once

#include <QString>

// Window state of the updater, shared by the window, the device search and the transport.
extern bool UpdaterBusy;  // a device search or an update run is going on
extern bool UpdateAbort;  // the operator asked to stop; searches and Modbus waits give up
extern bool ClosePending; // the window was closed while busy

// Result of the last device search.
extern bool DeviceFound;
extern int SelectedDevice;
extern int MainBoardIndex;
extern QString DeviceSerial;

// Forgets the search result, so that nothing of a device that is not there any more can be written.
void ClearSearchResult();
