#pragma once

// Registers what the rest of the program uses of the result windows: the fault texts of the
// device status window, the result windows by kind and the save dialogs. The program calls it
// once at start-up.
void InstallWindowsServices();
