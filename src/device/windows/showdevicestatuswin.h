#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class TShowDeviceStatusWin;
}
class TMeasurementResultsStruct;
class TStatusStruct;
class TTemplateWin;

// The unit's health while the window is open: temperatures, fan speeds, controller version and
// unit number, and the current fault list. Read-only; it asks for the status once a second.
class TShowDeviceStatusWin : public QWidget
{
    Q_OBJECT
public:
    static constexpr int DefaultPollIntervalMs = 1000;
    static constexpr int RowCount = 12;

    explicit TShowDeviceStatusWin(QWidget* parent, int pollIntervalMs = DefaultPollIntervalMs);
    ~TShowDeviceStatusWin() override;

    // Runs the window in a new frame over parent until it is closed.
    static void ShowDeviceStatus(QWidget* parent);

public slots:
    void onGetStatusStruct(TStatusStruct* aStatusStruct);
    void onGetMeasurementResultsStruct(TMeasurementResultsStruct* aResult);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void UpdateFromStatus(const TStatusStruct& status);

    std::unique_ptr<Ui::TShowDeviceStatusWin> ui;
    QPointer<TTemplateWin> Frame;
    int TimerId = 0;
};
