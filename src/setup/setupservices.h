#pragma once

// Registers everything the earlier subsystems use of the test set-up: the set-up pages, the
// test-type menu, the device page, the scheme window and the step titles of a test program.
// The program calls it once at start-up, before the first window opens.
void InstallSetupServices();
