#pragma once

#include "monotonicclock.h"
#include "resultwin_measurement.h"

#include <optional>

class QDoubleSpinBox;
class QProgressBar;
class QSpinBox;

// The result window of the cooling test: the generic window's run, grids and charts without the
// FRSL tab, with a fixed order of the result parameters, the cooling fit after every result and
// the operator's two cooling extras, which the first result of the saved measurement keeps. Its
// bars count down the pause before the next measurement and the minutes the program has left.
class TResultWin_Cooling : public TResultWin_Measurement
{
    Q_OBJECT
public:
    explicit TResultWin_Cooling(QWidget* parent);

    void SetTest(TTestLevel* test) override;
    void LoadMeasurement(TMeasurementLevelBase* node, TVibrationPointList* points) override;
    void UpdatePriorities() override;

    // The cooling window's display priorities, the same for every entry.
    static void SetCoolingPriorities(int priorities[ResultPriorityCount]);

    // Times the pauses; tests turn it by hand.
    TMonotonicClock Clock;

    QWidget* page_Params = nullptr;
    QWidget* page_Start = nullptr;
    QSpinBox* spinBox_Time = nullptr;
    QDoubleSpinBox* doubleSpinBox_Temp0 = nullptr;
    QProgressBar* progressBar_Pause = nullptr;
    QProgressBar* progressBar_Rest = nullptr;

protected:
    bool OffersStepStarts() const override { return false; }
    // No report is made of a cooling test.
    bool OffersReport() const override { return false; }
    void ResultStored(int row) override;
    void CorrectProgramForSave(const TMeasurementSettingsStruct& confirmed) override;
    void CorrectLoadedProgram() override { }

private:
    void BuildControlPanel();
    void onProgramStep(int step);
    void onRunStopped();
    void UpdateProgress();

    int PauseStep = -1; // the pause entry being counted down
    qint64 PauseStartMs = 0;
    // Where the bars hold: when the run's stop began, or when it ended; empty while it counts.
    std::optional<qint64> HeldAtMs;
};
