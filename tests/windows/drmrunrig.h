#pragma once

// A run in the program's DRM window, led as the operator and the unit lead it: the window opened on
// the rig's DRM test, the unit's states handed to the link, the run taken to its start position or
// to its first switching.

#include "databaseseams.h"
#include "resultwin_drm.h"
#include "resultwinrig.h"
#include "schedulertestkit.h"
#include "statusstruct.h"
#include "templatewin.h"
#include "testsscheduler.h"

#include <QtTest>

#include <functional>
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

    // The window as the program opens the rig's DRM test from the database: the test's own start
    // makes it and its frame with the program's factory and runs the frame. atWindow acts in it as
    // the operator, with Window set, and the frame is closed after it.
    void RunAsTheProgram(const std::function<void(TTemplateWin* frame)>& atWindow)
    {
        QVERIFY(TDatabaseSeams::ResultWins.Require());
        TModalScript script({ExpectModalOf<TResultWin_DRM>([&](TResultWin_DRM* window) {
            Window = window;
            Link->StatusReceived = true;
            auto* frame = qobject_cast<TTemplateWin*>(window->window());
            QVERIFY(frame);
            atWindow(frame);
            frame->reject();
        })});
        Test->StartTest();
        // The window went with its frame.
        Window = nullptr;
        script.Finish();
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
        if (entry != 1)
            FromStartToFirstSwitching();
    }

    // From the start position on to the first switching, waiting for the operator.
    void FromStartToFirstSwitching()
    {
        TTestsScheduler* program = Program();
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
