#pragma once

// A person at the X server a program under test runs on: finds the program's top-level windows,
// reads what the window system knows of them, and clicks and presses keys through the server's
// test extension, so that the input reaches the program as a person's would.

#include <QHash>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

class QProcess;

class TX11Operator
{
public:
    struct TWindow {
        unsigned long Id = 0;
        QString Name;     // the window title
        QString Instance; // the first part of its class hint: the program's file name
        QRect Geometry;   // on the screen
    };

    // Connects to the server of DISPLAY; IsOpen tells whether that worked and the server has the
    // test extension.
    TX11Operator();
    ~TX11Operator();
    TX11Operator(const TX11Operator&) = delete;
    TX11Operator& operator=(const TX11Operator&) = delete;
    bool IsOpen() const { return Connection != nullptr && HasTestExtension; }

    // The top-level windows shown on the screen whose class instance is this program name.
    QList<TWindow> ShownWindows(const QString& instance) const;
    // The child windows the server has under a window, from the bottom of their stack to its top;
    // a program's widgets that are no windows of their own have none.
    QList<unsigned long> ChildWindows(unsigned long window) const;
    // The top-most of them, as the server stacks the screen's windows (0 where none is shown).
    unsigned long TopWindow(const QString& instance) const;
    // This process's own class instance: its file name.
    static QString OwnInstance();
    // The names of the atoms a window property of type ATOM holds (_NET_WM_STATE, say).
    QStringList AtomNames(unsigned long window, const char* property) const;
    // The numbers a window property of 32-bit items holds (_MOTIF_WM_HINTS, say).
    QList<long> Numbers(unsigned long window, const char* property) const;
    // Waits until the program shows a top-level window of this instance and title other than
    // `except`: that window, or an invalid one (Id 0) when the program ended or limitMs ran out
    // first.
    TWindow WaitForWindow(
        QProcess& program, const QString& instance, const QString& title, int limitMs, unsigned long except = 0) const;

    // Waits until the keyboard focus is on this window (or inside it): true then, false when the
    // program ended or limitMs ran out first. A key pressed before would go elsewhere.
    bool WaitForFocus(QProcess& program, unsigned long window, int limitMs) const;
    // Waits until the program has put its first content of this window on the server and marked it
    // so ("_QUELLON_WINDOW_DRAWN"): true then, false when the program ended or limitMs ran out
    // first. A click sent after that reaches the program after the mark, and counts; one sent before
    // may be taken by nothing, for the screen did not show the window yet. Only the first showing
    // of a window tells: the mark stays on the window.
    bool WaitForFirstDrawing(QProcess& program, unsigned long window, int limitMs) const;
    // Whether the keyboard focus is on this window (or inside it) now.
    bool HasFocus(unsigned long window) const;
    // A left click at a point of the screen; the server gives it delayMs after it has done this
    // operator's requests before (two clicks in a row, the second a moment later, reach the program
    // together where it reads neither before the server is done).
    bool Click(const QPoint& at, int delayMs = 0);
    // The two halves of a click, for a test that puts something between them: the left button
    // pressed at a point, and let go where it is.
    bool Press(const QPoint& at);
    bool Release();
    // Returns once the server has carried out every request of this operator: a click given
    // before has gone to the window the server found at its point, whether or not the program
    // has read it yet.
    bool Sync();
    // The major opcode of a server extension ("XInputExtension"), or -1 where it has none.
    int ExtensionOpcode(const char* name) const;
    // Presses and releases the key of this key symbol name ("Return", "Escape").
    bool PressKey(const char* keySymbol);

    // From now on records every creation, map, unmap and destruction of a top-level window, as the
    // server reports them (not the events a program sends in their name); what was recorded before
    // is dropped.
    bool WatchMapping();
    // What the server did to this top-level window since WatchMapping, in order ("create", "map",
    // "unmap", "destroy"), up to this call's round trip: a program's requests that reached the
    // server before it count.
    QStringList Mapping(unsigned long window);
    // The top-level windows created since WatchMapping, in order, up to this call's round trip.
    QList<unsigned long> Created();

private:
    void ReadMapping();

    void* Connection = nullptr;
    bool HasTestExtension = false;
    QHash<unsigned long, QStringList> Mappings;
    QList<unsigned long> CreatedWindows;
};
