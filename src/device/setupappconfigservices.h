#pragma once

#include <functional>

class QWidget;

// What the instrument settings window needs of later subsystems; they register themselves here
// when the program starts. An empty entry means "not available" and the window goes without.
struct TSetupAppConfigServices {
    // The device page (norm templates and the unit's sensor factors), created inside the given
    // host; null when there is none.
    static std::function<QWidget*(QWidget* host)> CreateDevicePage;
    // Applies the device page after the window was confirmed.
    static std::function<bool(QWidget* page)> ApplyDevicePage;
    // Reads the database tree again from disk (after the Wi-Fi access has been closed).
    static std::function<void()> RebuildDatabase;
};
