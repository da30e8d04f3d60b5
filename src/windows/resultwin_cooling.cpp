#include "resultwin_cooling.h"

#include "hardwareinterface.h"
#include "resultwinparts.h"
#include "testsscheduler.h"
#include "teststep.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QProgressBar>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {
QProgressBar* CountDownBar(QWidget* parent, const QString& name, int maximum, int value, const QString& format)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setMinimumHeight(30);
    bar->setRange(0, maximum);
    bar->setValue(value);
    // Not drawn inverted: the style then paints no text while the count is at or near 0, where a
    // count-down spends much of its time.
    bar->setFormat(format);
    return bar;
}

// A bar's range of at least one unit: a range of 0 to 0 would show a busy indicator.
void SetCountDown(QProgressBar* bar, qint64 maximum, qint64 value)
{
    const int top = int(std::clamp<qint64>(maximum, 1, std::numeric_limits<int>::max()));
    bar->setRange(0, top);
    bar->setValue(int(std::clamp<qint64>(value, 0, top)));
}

qint64 CeilDiv(qint64 value, qint64 unit)
{
    return value <= 0 ? 0 : (value + unit - 1) / unit;
}

// The time left in minutes and seconds: in whole minutes alone a long program would show the
// same figure through many measurements.
QString RestText(qint64 seconds)
{
    if (seconds < 60)
        return QStringLiteral("Осталось %1 сек").arg(seconds);
    const QString minutes = QStringLiteral("Осталось %1 мин").arg(seconds / 60);
    return seconds % 60 == 0 ? minutes : minutes + QStringLiteral(" %1 сек").arg(seconds % 60);
}
} // namespace

TResultWin_Cooling::TResultWin_Cooling(QWidget* parent)
    : TResultWin_Measurement(parent, TLayout::ControlPanel)
    , Clock(SteadyClock())
{
    setObjectName(QStringLiteral("TResultWin_Cooling"));
    resize(852, 558);
    setWindowTitle(QStringLiteral("Измерение сопротивления при охлаждении"));
    setWhatsThis(QString());
    BuildControlPanel();
    SetCoolingPriorities(Priorities);
}

void TResultWin_Cooling::BuildControlPanel()
{
    page_Params = new QWidget;
    page_Params->setObjectName(QStringLiteral("page_Params"));
    auto* layout = new QVBoxLayout(page_Params);
    layout->setObjectName(QStringLiteral("verticalLayout_3"));

    auto* timeLabel = new QLabel(QStringLiteral("Прошло с откл. до\nпервого измер., сек"), page_Params);
    timeLabel->setObjectName(QStringLiteral("label"));
    spinBox_Time = new QSpinBox(page_Params);
    spinBox_Time->setObjectName(QStringLiteral("spinBox_Time"));
    spinBox_Time->setMinimumHeight(30);
    spinBox_Time->setMaximumWidth(140);
    spinBox_Time->setRange(0, 600);
    spinBox_Time->setSingleStep(10);
    spinBox_Time->setValue(120);
    auto* tempLabel = new QLabel(QStringLiteral("Темп. охл. жидк. в\nмомент откл., °С"), page_Params);
    tempLabel->setObjectName(QStringLiteral("label_2"));
    doubleSpinBox_Temp0 = new QDoubleSpinBox(page_Params);
    doubleSpinBox_Temp0->setObjectName(QStringLiteral("doubleSpinBox_Temp0"));
    doubleSpinBox_Temp0->setMinimumHeight(30);
    doubleSpinBox_Temp0->setMaximumWidth(140);
    doubleSpinBox_Temp0->setDecimals(1);
    doubleSpinBox_Temp0->setRange(-70.0, 235.0);
    doubleSpinBox_Temp0->setValue(20.0);
    progressBar_Pause
        = CountDownBar(page_Params, QStringLiteral("progressBar_Pause"), 5, 1, QStringLiteral("Пауза %v сек"));
    progressBar_Rest
        = CountDownBar(page_Params, QStringLiteral("progressBar_Rest"), 30, 25, QStringLiteral("Осталось %v мин"));

    layout->addWidget(timeLabel);
    layout->addWidget(spinBox_Time);
    layout->addWidget(tempLabel);
    layout->addWidget(doubleSpinBox_Temp0);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    layout->addWidget(progressBar_Pause);
    layout->addWidget(progressBar_Rest);

    page_Start = new QWidget;
    page_Start->setObjectName(QStringLiteral("page_Start"));
    stackedWidget_Control->addWidget(page_Params);
    stackedWidget_Control->addWidget(page_Start);
    stackedWidget_Control->setCurrentWidget(page_Params);
}

void TResultWin_Cooling::SetCoolingPriorities(int priorities[ResultPriorityCount])
{
    std::fill(priorities, priorities + ResultPriorityCount, 4);
    priorities[ResultParam_Current] = 7;
    priorities[ResultParam_ResistanceRk] = 6;
    priorities[ResultParam_Temperature] = 5;
}

void TResultWin_Cooling::UpdatePriorities()
{
    const TTestStep* step = Program ? Program->GetStep(CurrentStepIndex()) : nullptr;
    if (step && step->IsMeasurement())
        SetCoolingPriorities(Priorities);
}

void TResultWin_Cooling::SetTest(TTestLevel* test)
{
    TResultWin_Measurement::SetTest(test);
    connect(Program, &TTestsScheduler::onStepChanged, this, &TResultWin_Cooling::onProgramStep);
    connect(Program, &TTestsScheduler::onStartScheduler, this, &TResultWin_Cooling::UpdateProgress);
    connect(Program, &TTestsScheduler::onStopScheduler, this, &TResultWin_Cooling::onRunStopped);
    if (HardwareInterface) {
        connect(HardwareInterface, &THardwareInterface::onStopStateChanged, this, [this] {
            // The count-down holds where a stop of the run found it, while the unit is still being
            // stopped; between two steps it counts on.
            if (!HeldAtMs && Program->IsRunning() && LinkStop().IsFull()) {
                HeldAtMs = Clock();
                UpdateProgress();
            }
        });
    }
    connect(Program, &TTestsScheduler::onGetStatus, this, &TResultWin_Cooling::UpdateProgress);
    connect(Program, &TTestsScheduler::onGetResult, this, &TResultWin_Cooling::UpdateProgress);
    UpdateProgress();
}

void TResultWin_Cooling::LoadMeasurement(TMeasurementLevelBase* node, TVibrationPointList* points)
{
    TResultWin_Measurement::LoadMeasurement(node, points);
    // 0 is "not given": the boxes keep their defaults then.
    const TTestStep* first = Program->GetStep(Program->GetFirstResultStep());
    if (first && first->Add_CoolingStartPeriod != 0) {
        spinBox_Time->setValue(first->Add_CoolingStartPeriod);
        doubleSpinBox_Temp0->setValue(first->Add_CoolingTempLiquid);
    }
    progressBar_Pause->hide();
    progressBar_Rest->hide();
}

void TResultWin_Cooling::ResultStored(int)
{
    // The row's time is known now: the chart places it by that.
    Results().LabelRows();
    Results().CalcCooling();
}

void TResultWin_Cooling::CorrectProgramForSave(const TMeasurementSettingsStruct&)
{
    // Whatever the entry held before, a 0 of an earlier save included: the operator's values
    // are the ones to keep.
    TTestStep* first = Program->GetStep(Program->GetFirstResultStep());
    if (!first)
        return;
    first->Add_CoolingStartPeriod = spinBox_Time->value();
    first->Add_CoolingTempLiquid = doubleSpinBox_Temp0->value();
}

void TResultWin_Cooling::onProgramStep(int step)
{
    // A new run counts its pauses afresh, the first one at the same entry as the last run's too.
    if (step < 0) {
        PauseStep = -1;
        HeldAtMs.reset();
    }
    const TTestStep* entry = Program->GetStep(step);
    if (entry && entry->Kind == TTestStep::StepKind_Pause && step != PauseStep) {
        PauseStep = step;
        PauseStartMs = Clock();
    }
    UpdateProgress();
}

void TResultWin_Cooling::onRunStopped()
{
    if (!HeldAtMs)
        HeldAtMs = Clock();
    UpdateProgress();
}

void TResultWin_Cooling::UpdateProgress()
{
    // The pauses make the program's time: the bars count them down, the one under way by the
    // clock.
    const bool running = Program->IsRunning() && !HeldAtMs;
    const int current = Program->CurrentStep;
    // A run stopped before its final entry keeps the count-down where the stop found it.
    const bool stopped = !running && current >= 0 && current < Program->GetStepCount() - 1;
    const qint64 now = running ? Clock() : HeldAtMs.value_or(0);
    qint64 longestMs = 0;
    qint64 totalMs = 0;
    qint64 leftMs = 0;
    qint64 pauseLeftMs = 0;
    for (int index = 3; index < Program->GetStepCount(); ++index) {
        const TTestStep* step = Program->GetStep(index);
        if (!step || step->Kind != TTestStep::StepKind_Pause)
            continue;
        const qint64 pauseMs = std::max(0, step->PauseMs);
        longestMs = std::max(longestMs, pauseMs);
        totalMs += pauseMs;
        if (!(running || stopped) || index < current)
            continue;
        if (index > current) {
            leftMs += pauseMs;
            continue;
        }
        const qint64 elapsed = index == PauseStep ? now - PauseStartMs : 0;
        pauseLeftMs = std::clamp<qint64>(pauseMs - elapsed, 0, pauseMs);
        leftMs += pauseLeftMs;
    }
    // Before the first run the whole program lies ahead; once a run has ended nothing does.
    if (!running && !stopped)
        leftMs = current < 0 ? totalMs : 0;
    SetCountDown(progressBar_Pause, CeilDiv(longestMs, 1000), CeilDiv(pauseLeftMs, 1000));
    progressBar_Pause->setFormat(stopped ? QStringLiteral("Остановлено") : QStringLiteral("Пауза %v сек"));
    SetCountDown(progressBar_Rest, CeilDiv(totalMs, 1000), CeilDiv(leftMs, 1000));
    progressBar_Rest->setFormat(RestText(CeilDiv(leftMs, 1000)));
}
