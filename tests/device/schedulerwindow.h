#pragma once

// The scheduler's control window as the window tests drive it: in a frame of its own, at a step of
// a run, or modally through a run's start to its start position.

#include "hardwareinterface.h"
#include "modaldriver.h"
#include "templatewin.h"
#include "testsscheduler.h"
#include "testsschedulerwin.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include <functional>

// The control window in its own frame, showing a scheduler's program.
class TWindowUnderTest
{
public:
    explicit TWindowUnderTest(TTestsScheduler* scheduler)
        : Frame(new TTemplateWin(nullptr))
        , Page(new TTestsSchedulerWin(Frame->ui.widgetBase, 0))
    {
        Frame->SetContent(Page);
        Page->SetScheduler(scheduler);
        // The frame shows a page added to it once events run.
        QCoreApplication::processEvents();
    }
    ~TWindowUnderTest() { delete Frame; }

    template <typename T> T* Child(const char* name) const
    {
        T* child = Page->findChild<T*>(QLatin1String(name));
        if (!child)
            qFatal("no widget %s", name);
        return child;
    }
    QSpinBox* OLTC() const { return Child<QSpinBox>("spinBox_OLTCTap"); }
    QSpinBox* NLTC() const { return Child<QSpinBox>("spinBox_NLTCTap"); }
    QToolButton* Run() const { return Child<QToolButton>("toolButton_Run"); }
    QProgressBar* Bar() const { return Child<QProgressBar>("progressBar_Pause"); }
    bool Accepted() const { return Frame->isHidden() && Frame->result() == QDialog::Accepted; }
    bool Rejected() const { return Frame->isHidden() && Frame->result() == QDialog::Rejected; }

    TTemplateWin* Frame;
    TTestsSchedulerWin* Page;
};

// The scheduler as a run that is on, at a program index, its page showing that step.
inline void RunAt(TTestsScheduler& scheduler, TWindowUnderTest& window, int index)
{
    scheduler.Running = true;
    scheduler.CurrentStep = index;
    window.Page->RefreshStep();
}

// A started run of the scheduler in its own window, through the start confirmation to the start
// position's page, where atPage acts as the operator and ends the page. A check failed on the way
// ends the page (and so the run): the caller returns on QTest::currentTestFailed().
inline void ThroughTheStartPosition(TTestsScheduler& scheduler, const std::function<void(TTestsSchedulerWin*)>& atPage)
{
    TModalScript script(
        {ExpectModalOf<TTestsSchedulerWin>([](TTestsSchedulerWin*) { HardwareInterface->HandleStartButton(); }),
            ExpectModalOf<TTestsSchedulerWin>(atPage)});
    scheduler.TimerTick(); // the start confirmation
    scheduler.TimerTick(); // the start position
    script.Finish();
}

// A run of the scheduler through its start position's page, where atPage acts as the operator;
// the page is then accepted where its Run is on, else refused (which ends the run). True when it
// was accepted; as ThroughTheStartPosition where a check failed.
inline bool RunToTheStartPosition(TTestsScheduler& scheduler, const std::function<void(TTestsSchedulerWin*)>& atPage)
{
    if (!scheduler.StartMeasurement())
        return false;
    bool accepted = false;
    ThroughTheStartPosition(scheduler, [&](TTestsSchedulerWin* page) {
        atPage(page);
        if (QTest::currentTestFailed())
            return;
        auto* run = page->findChild<QToolButton*>(QStringLiteral("toolButton_Run"));
        accepted = run->isEnabled();
        if (accepted)
            run->click();
        else
            scheduler.WindowFrame()->ui.toolButton_Stop->click();
    });
    return accepted && scheduler.CurrentStep == 1 && !scheduler.Busy;
}
