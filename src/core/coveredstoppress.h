#pragma once

class QWidget;
class TTemplateWin;

// A tap that the screen gave to a frame's Stop a moment before a control window opened over that
// frame reaches the program only after the frame is blocked, and the toolkit's modality would drop
// it unseen. Such a press still stops: the window system's event is read before the toolkit's
// modality sees it, and the covered frame's Stop is clicked. Only a frame that a whole frame covers
// is taken so; a box that merely asks blocks the windows below it as ever. A press counts only
// until the toolkit has handed it on (or dropped it): no window opened later clicks its Stop.
// A window (a frame, a dialog, a file page, a message box) that the server has mapped but whose
// first content has not reached the server yet takes no tap, nor does one whose new page has not
// (brought by the frame, or switched by the window itself in place: a part of it shown or hidden):
// the screen still shows what was there, and a Stop seen there is clicked.
namespace TCoveredStopPress {
// Once per program, from the first frame on.
void Install();
// The frame has just been blocked: a press on its Stop read before and not yet delivered stops.
void Blocked(TTemplateWin* frame);
// A press has reached the frame's Stop: nothing is left to take.
void Delivered();
// A new page came into a window that stays shown: until the page is on the server, a tap is meant
// for what the screen still shows.
void NewContent(QWidget* window);
// Whether what the window shows now has reached the server, as far as the program has heard back:
// from then on a tap there is the window's. True for a window nobody watches (not on X).
bool IsDrawn(const QWidget* window);
} // namespace TCoveredStopPress
