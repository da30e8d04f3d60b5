/*
 * Shows a modal alarm page that closes by itself once the unit's reports no longer carry the
 * emergency button error. ShowAlarm builds the frame and the page, watches the unit while the
 * dialog runs, then takes both down. A timer requests the status, and the answers return as
 * hardware signals that accept the frame, while a stopped measurement or the Stop button rejects
 * it.
 */
#include "alarmwin.h"

#include "hardwareinterface.h"
#include "measurementresultsstruct.h"
#include "statusstruct.h"
#include "templatewin.h"
#include "ui_alarmwin.h"

#include <QTimerEvent>

namespace {
constexpr int PollIntervalMs = 1000;
// The frame of the alarm page that is open, if any.
QPointer<TTemplateWin> OpenAlarmFrame;
} // namespace

TAlarmWin::TAlarmWin(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TAlarmWin>())
{
    ui->setupUi(this);
    // The page has to be created inside its frame for window() to find it. In any other window
    // Frame is null, and the handlers then close nothing.
    Frame = qobject_cast<TTemplateWin*>(window());
    if (Frame) {
        connect(Frame->ui.toolButton_Stop, &QToolButton::clicked, Frame, &QDialog::reject);
        Frame->EnableButtons({TemplateButton_Stop});
        Frame->DisableButtons({TemplateButton_Ok, TemplateButton_Database, TemplateButton_Scheme});
    }
    TimerId = startTimer(PollIntervalMs);
}

TAlarmWin::~TAlarmWin() = default;

bool TAlarmWin::ShowAlarm(QWidget* parent)
{
    // exec runs an event loop, so another alarm can arrive while the page is open. That call
    // returns true at once, without waiting for the operator or the unit.
    if (OpenAlarmFrame)
        return true;
    auto* frame = new TTemplateWin(parent);
    OpenAlarmFrame = frame;
    auto* page = new TAlarmWin(frame->ui.widgetBase);
    frame->SetContent(page);
    page->StartWatching();
    const int result = frame->exec();
    page->StopWatching();
    delete frame;
    OpenAlarmFrame = nullptr;
    return result == QDialog::Accepted;
}

void TAlarmWin::StartWatching()
{
    if (HardwareInterface) {
        connect(HardwareInterface, &THardwareInterface::onStopMeasurement, this, &TAlarmWin::onStopMeasurement);
        connect(HardwareInterface, &THardwareInterface::onGetMeasurementResultsStruct, this,
            &TAlarmWin::onGetMeasurementResultsStruct);
        connect(HardwareInterface, &THardwareInterface::onGetStatusStruct, this, &TAlarmWin::onGetStatusStruct);
    }
    // The constructor has already started a timer; without this, two would run and the first
    // identifier would be lost.
    if (TimerId != 0)
        killTimer(TimerId);
    TimerId = startTimer(PollIntervalMs);
}

void TAlarmWin::StopWatching()
{
    if (TimerId != 0) {
        killTimer(TimerId);
        // Zero marks the timer as stopped, so a second call does not kill it again.
        TimerId = 0;
    }
    hide();
    if (HardwareInterface)
        disconnect(HardwareInterface, nullptr, this, nullptr);
}

void TAlarmWin::onStopMeasurement()
{
    if (Frame)
        Frame->reject();
}

// Tests the emergency button bit alone: other errors still set do not keep the page open. The
// hidden check ignores reports that arrive when the frame is not on screen.
void TAlarmWin::AcceptWhenReleased(int errors)
{
    if (Frame && !Frame->isHidden() && !(errors & DeviceError_EmergencyButton))
        Frame->accept();
}

void TAlarmWin::onGetStatusStruct(TStatusStruct* aStatusStruct)
{
    if (aStatusStruct)
        AcceptWhenReleased(aStatusStruct->Errors);
}

void TAlarmWin::onGetMeasurementResultsStruct(TMeasurementResultsStruct* aResult)
{
    if (aResult)
        AcceptWhenReleased(aResult->Errors);
}

void TAlarmWin::timerEvent(QTimerEvent* event)
{
    // Timers other than the page's own go to the base class.
    if (event->timerId() != TimerId) {
        QWidget::timerEvent(event);
        return;
    }
    // The unit is asked once a second while the page is open.
    if (Frame && !Frame->isHidden() && HardwareInterface)
        HardwareInterface->RequestStatus();
}
