#pragma once

// Registers what measurement control uses of the result windows (the fault texts of the device
// status window). The program calls it once at start-up.
void InstallWindowsServices();
