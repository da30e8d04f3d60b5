#pragma once

// A tap that the screen gave to a frame's Stop a moment before a control window opened over that
// frame reaches the program only after the frame is blocked, and the toolkit's modality would drop
// it unseen. Such a press still stops: it clicks the covered frame's Stop. Only a frame that a
// whole frame covers is taken so; a box that merely asks blocks the windows below it as ever.
namespace TCoveredStopPress {
// Once per program, from the first frame on.
void Install();
} // namespace TCoveredStopPress
