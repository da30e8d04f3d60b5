#include "hardwareinterface.h"

#include "messagebox.h"
#include "statusstruct.h"

void THardwareInterface::SetLedState(int index, LED_STATE state)
{
    if (index < Led_Red || index > Led_Button)
        return;
    if (LedState[index] != state) {
        LedState[index] = state;
        LedsDirty = true;
    }
}

void THardwareInterface::EmitLedsChanged()
{
    emit onLedsChanged(LedState, LedOn);
}

void THardwareInterface::UpdateLeds(int status, int errors)
{
    if (errors & ErrorMask_Sources) {
        SetLedState(Led_Red, LedState_Blink);
        SetLedState(Led_Green, LedState_Blink);
        return;
    }
    const bool sourcesMayBeOn = status != DeviceState_Stopped && status != DeviceState_Vibration;
    SetLedState(Led_Red, sourcesMayBeOn ? LedState_On : LedState_Off);
    SetLedState(Led_Green, errors == 0 ? LedState_On : LedState_Blink);
}

void THardwareInterface::DebounceButton(bool pressed)
{
    switch (ButtonState) {
    case 0:
        if (pressed) {
            ButtonState = 1;
            ButtonTicks = 1;
        }
        break;
    case 1:
        if (pressed) {
            ButtonState = 2;
            SetLedState(Led_Button, LedState_On);
            ++ButtonTicks;
            HandleStartButton();
        } else {
            ButtonState = 0; // a one-tick pulse is ignored
        }
        break;
    case 2:
        if (pressed)
            ++ButtonTicks;
        else
            ButtonState = 3;
        break;
    case 3:
        if (pressed) {
            ButtonState = 2; // a bounce inside a press: no second start
        } else {
            ButtonState = 0;
            SetLedState(Led_Button, LedState_Off);
        }
        break;
    default:
        ButtonState = 0;
        break;
    }
}

void THardwareInterface::DriveLamps()
{
    const bool blinkLit = BlinkPhase >= 4;
    for (int lamp = Led_Red; lamp <= Led_Blue; ++lamp) {
        bool wanted = LedOn[lamp];
        switch (LedState[lamp]) {
        case LedState_On:
            wanted = true;
            break;
        case LedState_Off:
            wanted = false;
            break;
        case LedState_Blink:
            wanted = blinkLit;
            break;
        }
        if (wanted != LedOn[lamp]) {
            GpioWrite(Pins[lamp], wanted ? 1 : 0);
            LedOn[lamp] = wanted;
            LedsDirty = true;
        }
    }
}

int THardwareInterface::GpioRead(int pin)
{
    return Gpio->Read(pin);
}

void THardwareInterface::GpioMode(int pin, int output)
{
    Gpio->Mode(pin, output != 0);
}

void THardwareInterface::GpioPull(int pin, int pull)
{
    Gpio->Pull(pin, pull);
}

void THardwareInterface::GpioWrite(int pin, int value)
{
    Gpio->Write(pin, value);
}

bool THardwareInterface::IsGpioBoard()
{
    return QSysInfo::machineHostName() == TGpio::BoardHostName;
}

bool THardwareInterface::PressVirtualStartButton(bool pressed)
{
    return Gpio->SetInputLevel(Pins[Led_Button], pressed ? 1 : 0);
}

void THardwareInterface::HandleStartButton()
{
    // A notice standing holds the screen's start; the panel's starts nothing either until it is
    // answered. Stopping a run stays with the button.
    const bool starts = HardwareState == HardwareState_WaitButton || HardwareState == HardwareState_Armed;
    if (starts && NoticeStanding())
        return;
    switch (HardwareState) {
    case HardwareState_WaitButton:
        SetRunState(HardwareState_Idle, LedState_Blink);
        emit onStartButtonPressed(ButtonTicks);
        break;
    case HardwareState_Armed:
        SetRunState(HardwareState_Started, LedState_Blink);
        emit onStartButtonPressed(ButtonTicks);
        StartMeasurementHardware(nullptr);
        break;
    case HardwareState_Started:
        // The run ends when the unit reports it stopped; a press that would not change the pending
        // stop asks nothing and says nothing. The stop is asked before the press is announced, so
        // that a receiver sees that this press stopped the run.
        if (RequestStop())
            emit onStartButtonPressed(0);
        break;
    default:
        break;
    }
}
