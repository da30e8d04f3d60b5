#pragma once

#include <functional>

class QWidget;
class TTemplateWin;

// What the frame needs of later subsystems; they register themselves here when they start,
// so that the core depends on nothing built after it. An empty entry means "not available".
struct TFrameServices {
    // Connects the unit link's lamp signal to the frame (once per frame) and shows the current state.
    static std::function<void(TTemplateWin* frame)> ConnectLamps;
    // Opens the device status window over the given parent.
    static std::function<void(QWidget* parent)> ShowDeviceStatus;
    // Parent of dialogs opened from the database tree (the main menu's frame), or null.
    static std::function<QWidget*()> DialogParent;
};
