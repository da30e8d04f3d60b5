#include "x11pressestaken.h"

#include "x11operator.h"

#include <QCoreApplication>

#include <utility>

#include <X11/extensions/XI2.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

TX11PressesTaken::TX11PressesTaken(const TX11Operator& server)
    : InputOpcode(server.ExtensionOpcode("XInputExtension"))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TX11PressesTaken::~TX11PressesTaken()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void TX11PressesTaken::Taken(unsigned long time)
{
    // The server may report one press for each device it passed through (the master pointer and
    // the device under it), all at the press's time.
    if (Presses > 0 && time == LastTime)
        return;
    ++Presses;
    LastTime = time;
    if (AtNextPress)
        std::exchange(AtNextPress, nullptr)();
}

bool TX11PressesTaken::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const int type = event->response_type & ~0x80;
    if (type == XCB_BUTTON_PRESS) {
        Taken(reinterpret_cast<const xcb_button_press_event_t*>(event)->time);
    } else if (type == XCB_GE_GENERIC) {
        // The toolkit takes the pointer through the input extension where the server has it.
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (InputOpcode >= 0 && generic->extension == InputOpcode
            && (generic->event_type == XI_ButtonPress || generic->event_type == XI_TouchBegin))
            Taken(reinterpret_cast<const xcb_input_button_press_event_t*>(event)->time);
    }
    return false;
}
