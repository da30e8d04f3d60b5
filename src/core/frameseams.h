#pragma once

#include "seam.h"

class QWidget;
class TTemplateWin;

// A page of a later subsystem shown as the content of a frame; the frame hosts its widget.
class TSeamPage
{
public:
    virtual ~TSeamPage() = default;
    virtual QWidget* PageWidget() = 0;
};

// The unit link's lamps, shown by every frame (measurement control).
class TFrameLamps
{
public:
    virtual ~TFrameLamps() = default;
    // Connects the lamps to the frame (once per frame) and shows their current state.
    virtual void ConnectLamps(TTemplateWin* frame) = 0;
};

// The device status window behind the frame's status button (measurement control).
class TDeviceStatusView
{
public:
    virtual ~TDeviceStatusView() = default;
    virtual void ShowDeviceStatus(QWidget* parent) = 0;
};

// The window over which dialogs opened from the database tree appear (the database).
class TDialogParentSource
{
public:
    virtual ~TDialogParentSource() = default;
    // Null while no database tree is open.
    virtual QWidget* DialogParent() const = 0;
};

// What the frame needs of later subsystems.
struct TFrameSeams {
    static TSeam<TFrameLamps> Lamps;
    static TSeam<TDeviceStatusView> DeviceStatus;
    static TSeam<TDialogParentSource> DialogParent;
};
