#pragma once

class TTemplateWin;

// A tap that the screen gave to a frame's Stop a moment before a control window opened over that
// frame reaches the program only after the frame is blocked, and the toolkit's modality would drop
// it unseen. Such a press still stops: the window system's event is read before the toolkit's
// modality sees it, and the covered frame's Stop is clicked. Only a frame that a whole frame covers
// is taken so; a box that merely asks blocks the windows below it as ever. A press counts only
// until the toolkit has handed it on (or dropped it): no window opened later clicks its Stop.
// A frame that the server has mapped but whose first content has not reached the server yet takes
// no tap: the screen still shows what is under it, and a Stop seen there is clicked.
namespace TCoveredStopPress {
// Once per program, from the first frame on.
void Install();
// The frame has just been blocked: a press on its Stop read before and not yet delivered stops.
void Blocked(TTemplateWin* frame);
// A press has reached the frame's Stop: nothing is left to take.
void Delivered();
} // namespace TCoveredStopPress
