#pragma once

// Registers what the result tables and waveform files offer to measurement control and to the
// database; main calls it once at start-up.
void InstallResultsServices();
