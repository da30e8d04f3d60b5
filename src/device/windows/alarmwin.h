#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class TAlarmWin;
}
class TMeasurementResultsStruct;
class TStatusStruct;
class TTemplateWin;

// The page that tells the operator the emergency-stop button is pressed; it closes by itself
// (accepted) once the unit no longer reports it, and is rejected when the unit stops.
class TAlarmWin : public QWidget
{
    Q_OBJECT
public:
    explicit TAlarmWin(QWidget* parent);
    ~TAlarmWin() override;

    // Shows the alarm page modally; true when it closed by acceptance, and true at once when an
    // alarm page is open already.
    static bool ShowAlarm(QWidget* parent);

    void StartWatching();
    void StopWatching();

public slots:
    void onStopMeasurement();
    void onGetStatusStruct(TStatusStruct* aStatusStruct);
    void onGetMeasurementResultsStruct(TMeasurementResultsStruct* aResult);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void AcceptWhenReleased(int errors);

    std::unique_ptr<Ui::TAlarmWin> ui;
    QPointer<TTemplateWin> Frame;
    int TimerId = 0;
};
