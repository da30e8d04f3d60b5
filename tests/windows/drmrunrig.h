#pragma once

// A run in the program's DRM window, led as the operator and the unit lead it: the window opened on
// the rig's DRM test, the unit's states handed to the link, the run taken to its start position or
// to its first switching.

#include "resultwin_drm.h"
#include "resultwinrig.h"
#include "schedulertestkit.h"
#include "statusstruct.h"
#include "testsscheduler.h"

#include <QtTest>

#include <memory>

class TDrmRunRig : public TResultWinRig<TResultWin_DRM>
{
protected:
    std::unique_ptr<TSignalUnit> Unit;

    void OpenRun()
    {
        OpenFrame();
        Window->SetTest(Test);
        Link->StatusReceived = true;
    }

    TTestsScheduler* Program() const { return Window->Scheduler; }

    void Status(int state)
    {
        TStatusStruct status;
        status.Status = state;
        emit Link->onGetStatusStruct(&status);
    }

    // Starts a run and leads it as the operator does to the start position (1) or to the first
    // switching, waiting for the operator (3).
    void RunTo(int entry)
    {
        TTestsScheduler* program = Program();
        Window->StartMeasurement();
        program->TimerTick();
        Window->toolButton_StartStop->click();
        program->TimerTick();
        QCOMPARE(program->CurrentStep, 1);
        if (entry == 1)
            return;
        Window->toolButton_Continue->click();
        program->TimerTick();
        Status(DeviceState_Stopped);
        Status(DeviceState_Stopped);
        Unit->Pump();
        Status(DeviceState_Standby);
        program->TimerTick();
        QCOMPARE(program->CurrentStep, 3);
        Status(DeviceState_Standby);
        QCOMPARE(program->GetState(), TTestsScheduler::DRMState_WaitUser);
    }
};
