#pragma once

#include "changerpositions.h"
#include "oltcparamstruct.h"
#include "tapswitching.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class TTestsSchedulerWin;
}
class QSpinBox;
class TMeasurementResultsStruct;
class TMeasurementSettingsStruct;
class TStatusStruct;
class TTemplateWin;
class TTestsScheduler;
class TTestStep;

// The page through which the test scheduler talks to the operator during a run: the program's
// steps, the current instruction, the tap-changer controls, pause and switching count-downs and
// the start-button picture. The scheduler runs its frame modally for the steps that need the
// operator; the user-defined measurement shows it, without a scheduler, as its start dialog.
class TTestsSchedulerWin : public QWidget
{
    Q_OBJECT
public:
    static constexpr int DefaultTickIntervalMs = 1000;
    // Position ranges shown when the transformer names no tap count.
    static constexpr int DefaultOLTCMaximum = 21;
    static constexpr int DefaultNLTCMaximum = 5;

    // tickIntervalMs: the count-down and poll period; 0 starts no timer (the owner calls TimerTick).
    explicit TTestsSchedulerWin(QWidget* parent, int tickIntervalMs = DefaultTickIntervalMs);
    ~TTestsSchedulerWin() override;

    // The highest positions the tap-changer boxes offer for a program: the transformer's tap
    // count of each changer's winding, stretched to every position the program asks for.
    static void PositionMaxima(const TTestsScheduler* scheduler, int* oltc, int* nltc);
    // The same without the program's counts: the range a count must lie in.
    static void ProgramMaxima(const TTestsScheduler* scheduler, int* oltc, int* nltc);

    void SetScheduler(TTestsScheduler* scheduler);
    void RefreshStep();
    void GetPositions(int* oltc, int* nltc) const;
    // Turns the page into the start dialog; the settings are not used.
    void ShowStartWarning(TMeasurementSettingsStruct* settings = nullptr);
    // What the timer does once a tick.
    void TimerTick();

    // The frame the page was built in.
    TTemplateWin* Frame() const;

public slots:
    void ShowSchemeBtn();
    void OLTCPressed(TOLTCParamStruct::TLTCDirection aDirection);
    void onStartButtonPressed(int aSeconds);
    void onGetMeasurementResultsStruct(TMeasurementResultsStruct* aResult);
    void onGetStatusStruct(TStatusStruct* aStatusStruct);
    void onLTCPosChanged(int value);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    TTestsScheduler* Scheduler() const;
    TTestStep* CurrentStep() const;
    void ShowTapFrames(bool oltc, bool nltc);
    void ShowRun();
    void FitPositionRanges(TTestsScheduler* scheduler);
    // The on-load changer's box shows the program's count, which the box's corrections then set.
    void ShowProgramPosition(const TTestsScheduler* scheduler);
    void AcceptFrame();
    // A switching's outcome: the count moves only when the unit took this window's switching; a
    // loss is said, and at an automatic switching the run ends.
    void SwitchingEnded(const TLTCSwitching& switching);
    // A switching is on its way or its switching time counts down: the changer may be moving.
    bool SwitchingUnderWay() const;
    // The position buttons follow the switching under way and the link's stop.
    void UpdateTapControls();
    QSpinBox* PositionBox(TChangerPositions::TChanger changer) const;
    // The page asks for the changer's position: its box is shown, and the page sets it.
    bool PageSets(TChangerPositions::TChanger changer) const;
    // The operator set the changer's box: the program's count, even where its value stays.
    void PositionSet(TChangerPositions::TChanger changer);
    bool PositionInDoubt(TChangerPositions::TChanger changer) const;
    // No measurement starts before the changers stand at the step's positions, nor while nobody
    // can tell where a changer the page sets stands.
    void UpdateRunButton();
    // A switching the unit makes without the operator: the page ends once the changer is there.
    static bool IsAutomaticSwitching(const TTestStep* step);
    // At an automatic switching, the next switching towards the step's position, when none is
    // under way and the changer is not there yet; a run that takes no command switches nothing.
    void SwitchAutomatically();
    void onStopStateChanged();
    void RejectFrame();

    std::unique_ptr<Ui::TTestsSchedulerWin> ui;
    QPointer<TTemplateWin> FrameWin;
    // Held as a plain widget and used only while it is a scheduler: the start dialog has none.
    QPointer<QWidget> SchedulerWidget;
    int TimerId = 0;
    bool OLTCFrameShown = false;
    // The switching this page asked last; the position moves on the unit's answer.
    TTapSwitching Switching;
    bool NLTCFrameShown = false;
    // The page itself shows the program's count in the box: no entry of the operator's.
    bool ShowingCount = false;
};
