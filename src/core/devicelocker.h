#pragma once

#include <QObject>

// Process-wide lock of the operator interface; LockChanged is the only way its state is told.
class TDeviceLocker : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool Locked = false;

signals:
    void LockChanged(bool isLocked);

public slots:
    void Lock();
    void Unlock();
    void UpdateWindows();
    void Toggle();
};

extern TDeviceLocker DeviceLocker;
