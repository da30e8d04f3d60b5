#pragma once

// Registers what measurement control uses of the test set-up (the step titles of a test program).
// The program calls it once at start-up, before the first test program is built.
void InstallSetupServices();
