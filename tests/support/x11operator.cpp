/*
 * Acts as a second X client beside the program under test: it opens its own connection, finds
 * windows by asking the server, and sends input through the XTEST extension. Without a connection
 * the methods return an empty or failing result, and the input calls need the extension too. Input
 * is flushed but not awaited, so a caller that needs it carried out calls Sync. The waits poll the
 * server while the program's process runs. For the record of windows, WatchMapping has to come
 * before Mapping or Created, which both first fetch the pending events into shared lists.
 */
#include "x11operator.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// The server's test extension; the library ships without its header here.
extern "C" {
// These declarations have to match the library by hand: with C linkage the linker compares names,
// not parameters.
Bool XTestQueryExtension(::Display*, int*, int*, int*, int*);
int XTestFakeMotionEvent(::Display*, int, int, int, unsigned long);
int XTestFakeButtonEvent(::Display*, unsigned int, Bool, unsigned long);
int XTestFakeKeyEvent(::Display*, unsigned int, Bool, unsigned long);
}

namespace {
::Display* Dpy(void* display)
{
    return static_cast<::Display*>(display);
}

// The title as UTF-8 from _NET_WM_NAME where the window has it, otherwise the older WM_NAME, which
// XFetchName reads; empty when neither is set.
QString WindowTitle(::Display* display, Window window)
{
    const Atom utf8Name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    QString title;
    // The length 1024 counts 32-bit units, so up to 4096 bytes of the title are read. A property
    // of another type than UTF8_STRING yields no items, which leaves the title empty for the
    // fallback.
    if (XGetWindowProperty(display, window, utf8Name, 0, 1024, False, utf8, &type, &format, &count, &left, &data)
            == Success
        && data) {
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
        XFree(data);
    }
    if (title.isEmpty()) {
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            title = QString::fromLocal8Bit(name);
            XFree(name);
        }
    }
    return title;
}
} // namespace

TX11Operator::TX11Operator()
{
    ::Display* display = XOpenDisplay(nullptr);
    Connection = display;
    if (!display)
        return;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    HasTestExtension = XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
}

TX11Operator::~TX11Operator()
{
    if (Connection)
        XCloseDisplay(Dpy(Connection));
}

QList<TX11Operator::TWindow> TX11Operator::ShownWindows(const QString& instance) const
{
    QList<TWindow> found;
    ::Display* display = Dpy(Connection);
    if (!display)
        return found;
    Window root = DefaultRootWindow(display);
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count))
        return found;
    // XQueryTree lists the children from bottom to top, and the result keeps that order: TopWindow
    // relies on it by taking the last.
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        XClassHint hint{nullptr, nullptr};
        if (!XGetClassHint(display, children[i], &hint))
            continue;
        const QString name = QString::fromLocal8Bit(hint.res_name);
        // Both strings of the hint belong to the caller, so they are freed before the name decides
        // whether the window is kept.
        XFree(hint.res_name);
        XFree(hint.res_class);
        if (name != instance)
            continue;
        int x = 0;
        int y = 0;
        Window child = 0;
        // The attributes give a position relative to the parent; translating the window's own (0,
        // 0) to the root gives the screen position of its content, without the border.
        XTranslateCoordinates(display, children[i], root, 0, 0, &x, &y, &child);
        found.append(
            {children[i], WindowTitle(display, children[i]), name, QRect(x, y, attributes.width, attributes.height)});
    }
    if (children)
        XFree(children);
    return found;
}

QList<unsigned long> TX11Operator::ChildWindows(unsigned long window) const
{
    QList<unsigned long> found;
    ::Display* display = Dpy(Connection);
    if (!display)
        return found;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count; ++i)
        found.append(children[i]);
    if (children)
        XFree(children);
    return found;
}

unsigned long TX11Operator::TopWindow(const QString& instance) const
{
    // The server lists a window's children from the bottom of the stack to its top.
    const QList<TWindow> shown = ShownWindows(instance);
    return shown.isEmpty() ? 0 : shown.last().Id;
}

QString TX11Operator::OwnInstance()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

QStringList TX11Operator::AtomNames(unsigned long window, const char* property) const
{
    QStringList names;
    ::Display* display = Dpy(Connection);
    if (!display)
        return names;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    // At most 64 items of 32 bits are read, so a longer list is cut. Asking for XA_ATOM makes a
    // property of another type come back without items, and the result is then empty.
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 64, False, XA_ATOM, &type,
            &format, &count, &left, &data)
            != Success
        || !data)
        return names;
    const auto atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
        if (char* name = XGetAtomName(display, atoms[i])) {
            names << QString::fromLatin1(name);
            XFree(name);
        }
    }
    XFree(data);
    return names;
}

QList<long> TX11Operator::Numbers(unsigned long window, const char* property) const
{
    QList<long> numbers;
    ::Display* display = Dpy(Connection);
    if (!display)
        return numbers;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 64, False, AnyPropertyType, &type,
            &format, &count, &left, &data)
            != Success
        || !data)
        return numbers;
    // Items of format 32 come as longs.
    if (format == 32) {
        const auto items = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            numbers << items[i];
    }
    XFree(data);
    return numbers;
}

TX11Operator::TWindow TX11Operator::WaitForWindow(
    QProcess& program, const QString& instance, const QString& title, int limitMs, unsigned long except) const
{
    QElapsedTimer clock;
    clock.start();
    // The state has to be Running on entry: for a program still starting or already ended the loop
    // does not look once, and the invalid window is returned.
    while (program.state() == QProcess::Running && clock.elapsed() < limitMs) {
        for (const TWindow& window : ShownWindows(instance)) {
            if (window.Id != except && window.Name == title)
                return window;
        }
        // Each look is a fresh request to the server; the pause only spares it.
        program.waitForFinished(100);
    }
    return TWindow();
}

bool TX11Operator::WaitForFocus(QProcess& program, unsigned long window, int limitMs) const
{
    if (!IsOpen())
        return false;
    QElapsedTimer clock;
    clock.start();
    while (program.state() == QProcess::Running && clock.elapsed() < limitMs) {
        if (HasFocus(window))
            return true;
        // Each look is a fresh request to the server; the pause only spares it.
        program.waitForFinished(50);
    }
    return false;
}

bool TX11Operator::WaitForFirstDrawing(QProcess& program, unsigned long window, int limitMs) const
{
    ::Display* display = Dpy(Connection);
    if (!display)
        return false;
    const auto marked = [display, window] {
        // With True the atom is looked up but not created: until some client has interned the name
        // no window can carry the property, and None ends the check early.
        const Atom mark = XInternAtom(display, "_QUELLON_WINDOW_DRAWN", True);
        if (mark == None)
            return false;
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // A length of 0 asks whether the property exists without fetching its value. For a missing
        // one the call still succeeds, with type None, which is why both are checked.
        const int status = XGetWindowProperty(
            display, window, mark, 0, 0, False, AnyPropertyType, &type, &format, &items, &after, &data);
        if (data)
            XFree(data);
        return status == Success && type != None;
    };
    QElapsedTimer clock;
    clock.start();
    while (program.state() == QProcess::Running && clock.elapsed() < limitMs) {
        if (marked())
            return true;
        // Each look is a fresh request to the server; the pause only spares it.
        program.waitForFinished(50);
    }
    return false;
}

bool TX11Operator::HasFocus(unsigned long window) const
{
    ::Display* display = Dpy(Connection);
    if (!display)
        return false;
    Window focus = 0;
    int revert = 0;
    // The focus can also be None (0) or PointerRoot (1), which name no window; the loop's bound
    // leaves both out.
    XGetInputFocus(display, &focus, &revert);
    // The focus may sit on the window or on one of its descendants.
    while (focus > PointerRoot) {
        if (focus == window)
            return true;
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, focus, &root, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        // The climb ends at a top-level window, whose parent is the root. With the focus on a
        // direct child of the window asked about, the first round moves up to that window and the
        // second finds it.
        focus = parent == root ? 0 : parent;
    }
    return false;
}

bool TX11Operator::Click(const QPoint& at, int delayMs)
{
    if (!IsOpen())
        return false;
    ::Display* display = Dpy(Connection);
    // The test extension's delay holds this connection's requests from there on too.
    XTestFakeMotionEvent(display, -1, at.x(), at.y(), static_cast<unsigned long>(delayMs));
    // CurrentTime is 0, here a delay of none: press and release follow the motion at once, after
    // the motion's own delay has passed.
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    return true;
}

// Leaves the server's button down, so a Release has to follow before the next Click or Press can
// count as a fresh press.
bool TX11Operator::Press(const QPoint& at)
{
    if (!IsOpen())
        return false;
    ::Display* display = Dpy(Connection);
    XTestFakeMotionEvent(display, -1, at.x(), at.y(), CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    return true;
}

bool TX11Operator::Release()
{
    if (!IsOpen())
        return false;
    ::Display* display = Dpy(Connection);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    return true;
}

bool TX11Operator::Sync()
{
    if (!IsOpen())
        return false;
    // False keeps events already queued, which ReadMapping still has to read.
    XSync(Dpy(Connection), False);
    return true;
}

int TX11Operator::ExtensionOpcode(const char* name) const
{
    if (!Connection)
        return -1;
    int opcode = 0;
    int eventBase = 0;
    int errorBase = 0;
    return XQueryExtension(Dpy(Connection), name, &opcode, &eventBase, &errorBase) ? opcode : -1;
}

bool TX11Operator::PressKey(const char* keySymbol)
{
    if (!IsOpen())
        return false;
    ::Display* display = Dpy(Connection);
    // An unknown name gives NoSymbol, which has no key code, so the call returns false with
    // nothing sent. The code names a key without modifiers: no Shift is pressed for a symbol that
    // needs it.
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keySymbol));
    if (code == 0)
        return false;
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
    return true;
}

bool TX11Operator::WatchMapping()
{
    ::Display* display = Dpy(Connection);
    if (!display)
        return false;
    // The root window's substructure: what becomes of its children, the top-level windows.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    // The round trip makes sure the selection is in force, and True throws away the events queued
    // so far, so the record starts empty.
    XSync(display, True);
    Mappings.clear();
    CreatedWindows.clear();
    return true;
}

void TX11Operator::ReadMapping()
{
    ::Display* display = Dpy(Connection);
    if (!display)
        return;
    // After the round trip the events of what the server did before it are in the queue, so the
    // loop can read them without blocking.
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // Clients can send such events themselves; the server marks those with send_event.
        if (event.xany.send_event)
            continue;
        if (event.type == CreateNotify) {
            Mappings[event.xcreatewindow.window] << QStringLiteral("create");
            CreatedWindows << event.xcreatewindow.window;
        } else if (event.type == MapNotify) {
            Mappings[event.xmap.window] << QStringLiteral("map");
        } else if (event.type == UnmapNotify) {
            Mappings[event.xunmap.window] << QStringLiteral("unmap");
        } else if (event.type == DestroyNotify) {
            Mappings[event.xdestroywindow.window] << QStringLiteral("destroy");
        }
    }
}

QStringList TX11Operator::Mapping(unsigned long window)
{
    ReadMapping();
    return Mappings.value(window);
}

QList<unsigned long> TX11Operator::Created()
{
    ReadMapping();
    return CreatedWindows;
}
