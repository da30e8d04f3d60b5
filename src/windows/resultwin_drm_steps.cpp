#include "resultwin_drm.h"
#include "resultwin_drm_shared.h"

#include "chart.h"
#include "chartview.h"
#include "constants.h"
#include "datatable.h"
#include "drmgraphcontrol.h"
#include "graphfile.h"
#include "hardwareinterface.h"
#include "measurementfiles.h"
#include "measurementlevel.h"
#include "measurementresultsstruct.h"
#include "objectlevel.h"
#include "pageform.h"
#include "questionbox.h"
#include "resultcharts.h"
#include "resultparams.h"
#include "resultwinparts.h"
#include "showschemewin.h"
#include "statusstruct.h"
#include "steppedsave.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testsschedulerwin.h"
#include "teststep.h"

#include <QBuffer>
#include <QCategoryAxis>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QProgressBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <limits>
#include <map>

using namespace DrmWindow;

// ---- grids and the selected step ----

int TResultWin_DRM::CurrentStepIndex(int row) const
{
    return GridRowId(tableWidget_LTC, row);
}

int TResultWin_DRM::CurrentParam() const
{
    return GridRowId(tableWidget_Results);
}

TTestStep* TResultWin_DRM::CurrentEntry() const
{
    return Scheduler ? Scheduler->GetStep(CurrentStepIndex(tableWidget_LTC->currentRow())) : nullptr;
}

void TResultWin_DRM::UpdatePriorities()
{
    const TTestStep* entry = CurrentEntry();
    if (entry && entry->IsMeasurement())
        SetResultPriorities(entry->TestMode, Priorities);
}

void TResultWin_DRM::UpdateStepGrid()
{
    if (Scheduler)
        tableWidget_LTC->setEnabled(FillStepGrid(tableWidget_LTC, Scheduler, Follow, &PendingRow));
}

void TResultWin_DRM::FillResults()
{
    const int chosen = AutoSelectParam ? -1 : CurrentParam();
    FillResultsGrid(
        tableWidget_Results, *Table, Scheduler, CurrentStepIndex(tableWidget_LTC->currentRow()), Priorities, chosen);
}

bool TResultWin_DRM::SelectedStepHasData() const
{
    return StepRowHasData(Scheduler, *Table, CurrentStepIndex(tableWidget_LTC->currentRow()));
}

void TResultWin_DRM::RefreshSelectedStep()
{
    if (SelectedStepHasData()) {
        FillResults();
        ShowStepData(tableWidget_Data, CurrentEntry());
    } else {
        ClearResultsGrid(tableWidget_Results);
        ClearDataTable(tableWidget_Data);
    }
    UpdateCharts(true);
}

void TResultWin_DRM::UpdateStatus(TStatusStruct* status)
{
    ShowRunStatus(label_Status, label_Error, status, Test ? Test->Averages : Settings.Averages, Scheduler);
}

// ---- step controls ----

void TResultWin_DRM::ShowStepControls(TTestStep* entry, TTestsScheduler::TStateMachineStep step)
{
    // An ended run has no page, whatever signal of its sequence or its stop comes late.
    if (!Scheduler || !Scheduler->IsRunning())
        entry = nullptr;
    // A measured step's switching counts down only while the page stays in its state.
    if (!entry || step != TTestsScheduler::DRMState_WaitStopedLTC)
        StepSwitchingFrom.reset();
    widget_Button->hide();
    frame_OLTCPos->hide();
    toolButton_Continue->hide();
    Switching.ShowOn(progressBar_Pause);
    if (!entry || entry->Kind == TTestStep::StepKind_None) {
        label_Title2->hide();
        // A countdown left running would end the switching of a run that is being stopped.
        progressBar_Pause->setValue(0);
        progressBar_Pause->hide();
        return;
    }
    const QString text = TestStepText(entry);
    label_Title2->setText(text);
    label_Title2->show();
    switch (entry->Kind) {
    case TTestStep::StepKind_StartConfirm:
        SelectControlPage(PageStart);
        label_Title1->setText(text);
        label_Title1->show();
        widget_Button->show();
        break;
    case TTestStep::StepKind_TapSwitchStart:
        SelectControlPage(PageSteps);
        if (Scheduler) {
            FitTapRange();
            // The program's count, not an entry of the operator's.
            const QSignalBlocker blocker(spinBox_OLTCTap);
            spinBox_OLTCTap->setValue(Scheduler->OLTCPosition());
        }
        frame_OLTCPos->show();
        // A switching under way keeps the controls, whatever shows the page afresh meanwhile.
        frame_OLTCPos->setEnabled(TTapSwitching::Allowed() && !Switching.IsUnderWay());
        toolButton_Continue->setText(QStringLiteral("Положение\nустановлено"));
        toolButton_Continue->show();
        UpdateStartPositionButton(entry);
        break;
    case TTestStep::StepKind_Measurement:
    case TTestStep::StepKind_Measured:
        SelectControlPage(PageSteps);
        if (step == TTestsScheduler::DRMState_WaitUser) {
            label_Title2->setText(QStringLiteral("Измерение на\nпереключении %1\nиз положения %2\nв положение %3")
                                      .arg(QStringLiteral("РПН"))
                                      .arg(entry->Prev_OLTC_Pos)
                                      .arg(entry->LTCPos));
            toolButton_Continue->setEnabled(true);
            toolButton_Continue->show();
            toolButton_Continue->setText(QStringLiteral("Начать\nизмерение на\nпереключении"));
        } else if (step == TTestsScheduler::DRMState_WaitStopedLTC) {
            // The unit switches within the step's measurement: its switching time runs from the
            // page's entering this state, whatever shows the page afresh meanwhile.
            if (!StepSwitchingFrom) {
                StepSwitchingFrom = TTapSwitching::LinkNow().value_or(0);
                StepSwitchingMs = entry->LTCSwitch;
            }
            TTapSwitching::ShowTimeLeft(progressBar_Pause, StepSwitchingMs, StepSwitchingLeftMs(), false);
            progressBar_Pause->show();
        } else {
            progressBar_Pause->setValue(0);
            progressBar_Pause->hide();
        }
        break;
    default:
        break;
    }
    HoldControlsWhileStopping();
}

void TResultWin_DRM::HoldControlsWhileStopping()
{
    // Nothing of a run goes on while the link holds a stop.
    if (!LinkStop().Holds())
        return;
    frame_OLTCPos->setEnabled(false);
    toolButton_Continue->setEnabled(false);
    StepSwitchingFrom.reset();
    progressBar_Pause->setValue(0);
    progressBar_Pause->hide();
}

void TResultWin_DRM::SelectControlPage(int page)
{
    if (page == 0) {
        TTestStep* entry = CurrentEntry();
        if (IsDrmEntry(entry) && ParsedWaveform(entry, Measurement))
            page = PageMarks;
    }
    if (stackedWidget_Control->currentIndex() != page)
        stackedWidget_Control->setCurrentIndex(page);
}

void TResultWin_DRM::OLTCPressed(TOLTCParamStruct::TLTCDirection aDirection)
{
    // Neither an ended run nor one behind a pending stop switches, and a switching under way is
    // awaited.
    const TTapSwitching::TSent sent = Switching.Send(
        Scheduler, aDirection, spinBox_OLTCTap->value(), spinBox_OLTCTap->minimum(), spinBox_OLTCTap->maximum());
    if (sent == TTapSwitching::Sent_NotSaved)
        TTapSwitching::TellNotSaved(Host ? static_cast<QWidget*>(Host) : this, Scheduler, false);
    if (sent != TTapSwitching::Sent_Yes)
        return;
    Switching.ShowOn(progressBar_Pause);
    progressBar_Pause->show();
    frame_OLTCPos->setEnabled(false);
    toolButton_Continue->setEnabled(false);
}

void TResultWin_DRM::SwitchingEnded(const TLTCSwitching& switching)
{
    const TTapSwitching::TEnd end
        = Switching.End(Host ? static_cast<QWidget*>(Host) : this, Scheduler, switching, false);
    if (!end.Mine)
        return;
    if (end.Step != 0) {
        // "Положение установлено" waits for the countdown's end, which shows the page afresh.
        const QSignalBlocker blocker(spinBox_OLTCTap);
        spinBox_OLTCTap->stepBy(end.Step);
        if (Scheduler)
            Scheduler->SetOLTCPosition(spinBox_OLTCTap->value());
        Switching.ShowOn(progressBar_Pause);
        return;
    }
    progressBar_Pause->setValue(0);
    progressBar_Pause->hide();
    if (Scheduler)
        ShowStepControls(Scheduler->GetCurrentStep(), Scheduler->GetState());
}

void TResultWin_DRM::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != TimerId) {
        QWidget::timerEvent(event);
        return;
    }
    CountdownTick();
}

void TResultWin_DRM::CountdownTick()
{
    HoldControlsWhileStopping();
    // The tick only shows the time left: the link's clock tells when a switching time is over.
    if (StepSwitchingFrom) {
        const qint64 remaining = StepSwitchingLeftMs();
        TTapSwitching::ShowTimeLeft(progressBar_Pause, StepSwitchingMs, remaining, false);
        if (remaining > 0)
            return;
        StepSwitchingFrom.reset();
        progressBar_Pause->hide();
        if (Scheduler)
            Scheduler->LTCStopped();
        return;
    }
    // A switching by the position buttons is over once the unit has taken it and its switching
    // time has passed since its writing. A stop meanwhile hides the bar, not the time: the
    // changer may be moving, and the start position's page of a run still on waits for it.
    if (!Switching.HasCountdown())
        return;
    const TTestStep* entry = Scheduler && Scheduler->IsRunning() ? Scheduler->GetCurrentStep() : nullptr;
    const bool startPage = entry && entry->Kind == TTestStep::StepKind_TapSwitchStart;
    if (Switching.ShowOn(progressBar_Pause)) {
        if (startPage && !LinkStop().Holds())
            progressBar_Pause->show();
        return;
    }
    Switching.EndCountdown();
    progressBar_Pause->hide();
    // The start position's page comes back with its controls.
    if (startPage)
        Scheduler->LTCStopped();
}

qint64 TResultWin_DRM::StepSwitchingLeftMs() const
{
    // Without a link there is no clock, and no unit to wait for.
    const std::optional<qint64> now = TTapSwitching::LinkNow();
    if (!StepSwitchingFrom || !now)
        return 0;
    return TTapSwitching::TimeLeft(*StepSwitchingFrom, StepSwitchingMs, *now);
}

void TResultWin_DRM::ContinueClicked()
{
    if (Scheduler)
        Scheduler->Continue();
    frame_OLTCPos->hide();
}

void TResultWin_DRM::onLTCValueChanged(int value)
{
    // Enter reports the value again unchanged: that is no entry, typing aside.
    PositionSet(Scheduler && value != Scheduler->OLTCPosition());
}

void TResultWin_DRM::PositionSet(bool entered)
{
    if (!Scheduler) {
        toolButton_Continue->setEnabled(false);
        return;
    }
    const TTestStep* entry = Scheduler->GetCurrentStep();
    if (!entry)
        return;
    const bool startPosition = entry->Kind == TTestStep::StepKind_TapSwitchStart;
    // A position the operator sets is where the changer stands: the switchings count from it, and
    // it answers a position in doubt.
    if (startPosition && entered)
        Scheduler->ConfirmOLTCPosition(spinBox_OLTCTap->value());
    UpdateStartPositionButton(entry);
}

void TResultWin_DRM::ShowRecordedPosition(const QString& key)
{
    // This page's own switching shows its count itself, and its controls come back at its end.
    if (!Scheduler || !Scheduler->CountsOn(key) || Switching.HasCountdown())
        return;
    const TTestStep* entry = Scheduler->GetCurrentStep();
    if (!entry || entry->Kind != TTestStep::StepKind_TapSwitchStart)
        return;
    {
        const QSignalBlocker blocker(spinBox_OLTCTap);
        spinBox_OLTCTap->setValue(Scheduler->OLTCPosition());
    }
    UpdateStartPositionButton(entry);
}

void TResultWin_DRM::UpdateStartPositionButton(const TTestStep* entry)
{
    const bool ready = entry && entry->Kind == TTestStep::StepKind_TapSwitchStart && Scheduler
        && spinBox_OLTCTap->value() == entry->LTCPos && !Scheduler->IsOLTCPositionInDoubt() && !Switching.IsUnderWay();
    toolButton_Continue->setEnabled(ready);
    TTapSwitching::ShowDoubt(label_OLTCInDoubt, Scheduler, entry && entry->Kind == TTestStep::StepKind_TapSwitchStart);
}

void TResultWin_DRM::StartStopButtonClicked()
{
    if (Scheduler && HardwareInterface)
        HardwareInterface->HandleStartButton();
}

void TResultWin_DRM::onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    const bool shown = bytesTotal != 0 && bytesReceived != 0 && bytesReceived < bytesTotal && Scheduler
        && Scheduler->IsGraphDownloading();
    if (shown)
        progressBar_Download->setValue(int(bytesReceived * 100 / bytesTotal));
    progressBar_Download->setVisible(shown);
}

void TResultWin_DRM::onStateMachineStepChanged(TTestsScheduler::TStateMachineStep aStep)
{
    // The sequence of an ended run may still settle (its stop reported late): ShowStepControls
    // keeps its page away.
    if (Scheduler)
        ShowStepControls(Scheduler->GetCurrentStep(), aStep);
}

// ---- run commands ----

void TResultWin_DRM::ResetViews()
{
    Follow = true;
    UpdateStepGrid();
    UpdatePriorities();
    ClearResultsGrid(tableWidget_Results);
    ClearDataTable(tableWidget_Data);
    UpdateCharts(true);
    if (stackedWidget_Control->currentIndex() != PageStart)
        stackedWidget_Control->setCurrentIndex(PageStart);
    ShowStepControls(nullptr, TTestsScheduler::StartStopState_None);
}

void TResultWin_DRM::StartMeasurement()
{
    StartRun(TTestsScheduler::RunMode_All);
}

void TResultWin_DRM::StartMeasurementDown()
{
    StartRun(TTestsScheduler::RunMode_Down);
}

void TResultWin_DRM::StartMeasurementSingle()
{
    StartRun(TTestsScheduler::RunMode_Single);
}

void TResultWin_DRM::StartRun(int mode)
{
    if (mode == TTestsScheduler::RunMode_All && !Unsaved.MayStartAgain())
        return;
    // A new run's marks belong to no saved file yet.
    Measurement = nullptr;
    MarksChanged = false;
    if (mode == TTestsScheduler::RunMode_All)
        Table->ClearValues();
    if (Scheduler) {
        if (mode == TTestsScheduler::RunMode_Down)
            Scheduler->StartMeasurementDown(CurrentStepIndex(tableWidget_LTC->currentRow()));
        else if (mode == TTestsScheduler::RunMode_Single)
            Scheduler->StartMeasurementSingle(CurrentStepIndex(tableWidget_LTC->currentRow()));
        else
            Scheduler->StartMeasurement();
    }
    ResetViews();
}

void TResultWin_DRM::StopMeasurement()
{
    ShowStepControls(nullptr, TTestsScheduler::StartStopState_None);
    if (Scheduler)
        Scheduler->StopMeasurement();
    else
        onStopScheduler();
}

void TResultWin_DRM::StopMeasurementAndNext()
{
    if (Scheduler)
        Scheduler->StopMeasurementAndNext();
    UpdateTapChart();
    UpdateWaveChart();
}

void TResultWin_DRM::SaveMeasurement()
{
    // After the save, Ok writes marks moved since into that file.
    if (Measurement) {
        SaveTimeMarks();
        return;
    }
    TMeasurementLevel* node
        = SaveSteppedMeasurement(Host ? static_cast<QWidget*>(Host) : this, Scheduler, &Settings, Test);
    if (!node)
        return;
    Measurement = node;
    MarksChanged = false;
    Unsaved.Saved();
    if (Host)
        Host->DisableButtons({TemplateButton_Ok});
}

void TResultWin_DRM::ShowSchemeBtn()
{
    TShowSchemeWin::ShowScheme(Host ? static_cast<QWidget*>(Host) : this, Object, &Settings);
}

void TResultWin_DRM::ShowSettings()
{
    ShowSettingsReadOnly(Host ? static_cast<QWidget*>(Host) : this, Test, Object, &Settings);
}

// ---- scheduler slots ----

void TResultWin_DRM::onStartScheduler()
{
    if (Host)
        ShowRunningButtons(Host);
}

void TResultWin_DRM::onStopScheduler()
{
    if (Host) {
        Host->EnableButtons({TemplateButton_Cancel, TemplateButton_Lock});
        OfferRunStarts(Host, Scheduler);
        Host->DisableButtons({TemplateButton_StopAndNext});
        if (Scheduler && Scheduler->GetResultStepCount() != 0)
            Host->EnableButtons({TemplateButton_Ok, TemplateButton_Report});
    }
    UpdateStepGrid();
    SelectControlPage(0);
    ShowStepControls(nullptr, TTestsScheduler::StartStopState_None);
}

void TResultWin_DRM::onStepChanged(int current_step)
{
    if (current_step < 0)
        return;
    ShowStepControls(Scheduler ? Scheduler->GetStep(current_step) : nullptr, TTestsScheduler::StartStopState_None);
    UpdateStepGrid();
    UpdatePriorities();
    RefreshSelectedStep();
    UpdateStatus(nullptr);
    if (Host)
        Host->DisableButtons({TemplateButton_StopAndNext});
}

void TResultWin_DRM::onGetResult(TMeasurementResultsStruct* aResult)
{
    TTestStep* entry = Scheduler ? Scheduler->GetCurrentStep() : nullptr;
    if (entry && entry->IsMeasurement() && entry->Settings().M_ID == aResult->M_ID && aResult->Averages != 0) {
        const int row = Scheduler->CurrentStep;
        StoreResultRow(*Table, row, aResult);
        Unsaved.Stored();
        UpdateStepGrid();
        FollowPendingRow(tableWidget_LTC, Follow, &PendingRow);
        FillResults();
        UpdateCharts();
        DecorateDataTable(tableWidget_Data, entry);
        FillDataTable(tableWidget_Data, entry->TestMode, aResult);
    }
    UpdateStatus(aResult);
    HoldControlsWhileStopping();
}

void TResultWin_DRM::onStopStateChanged()
{
    ShowLinkStopState(Host, Scheduler, true, label_Status, label_Error);
    if (LinkStop().Holds()) {
        HoldControlsWhileStopping();
        return;
    }
    // An earlier run's stop has settled behind this run: its page comes back as it stands (an
    // ended run's does not).
    if (Scheduler)
        ShowStepControls(Scheduler->GetCurrentStep(), Scheduler->GetState());
}

void TResultWin_DRM::onGetStatus(TStatusStruct* aStatusStruct)
{
    // The unit may answer only after set-up: its first status offers the starts then.
    if (Scheduler && !Scheduler->IsRunning())
        OfferRunStarts(Host, Scheduler);
    UpdateStatus(aStatusStruct);
    HoldControlsWhileStopping();
}

// ---- grid slots ----

void TResultWin_DRM::onCellClicked_GridLTC(int, int)
{
    Follow = false;
}

void TResultWin_DRM::onCellChanged_GridLTC(int, int, int, int)
{
    if (!Scheduler)
        return;
    UpdatePriorities();
    if (MarksHaveFile() && TimeMarksChanged()) {
        MarksChanged = true;
        if (Host)
            Host->EnableButtons({TemplateButton_Ok});
    }
    RefreshSelectedStep();
    UpdateStatus(nullptr);
}

void TResultWin_DRM::onCellClicked_ID(int, int)
{
    AutoSelectParam = false;
    if (auto* axis = qobject_cast<QValueAxis*>(FirstHorizontalAxis(WaveChart))) {
        WaveFrom = axis->min();
        WaveTo = axis->max();
    }
    UpdateCharts();
}
