/*
 * Shows the step a test program stands at and closes its frame when that step is done: accepted to
 * go on, rejected to stop. SetScheduler fills the list and the tap ranges, and RefreshStep lays
 * the page out for the current step. TimerTick then watches the link, polls the status, counts
 * pauses down and drives automatic tap switchings. A switching goes out in OLTCPressed and is
 * counted only when the link reports its end to SwitchingEnded. The spin boxes and the scheduler
 * share the changers' positions, and ShowingCount marks the changes the page makes itself.
 */
#include "testsschedulerwin.h"

#include "appconfigstruct.h"
#include "devicelocker.h"
#include "deviceseams.h"
#include "hardwareinterface.h"
#include "objectparams.h"
#include "startpicturecover.h"
#include "templatewin.h"
#include "testsscheduler.h"
#include "testtypes.h"
#include "ui_testsschedulerwin.h"

#include <QScopedValueRollback>
#include <QTimerEvent>

#include <algorithm>

using TChangerPositions::Changer_OffCircuit;
using TChangerPositions::Changer_OnLoad;

namespace {
bool IsTapPage(const TTestStep* step)
{
    return step && (step->Kind == TTestStep::StepKind_TapSwitch || step->Kind == TTestStep::StepKind_TapSwitchStart);
}

// A switching step names one changer, 1 for on-load or 2 for off-circuit, while the start step
// holds a mask in which 3 means both. As 1 and 2 are also the mask's bits, PageSets can test
// either with one &. The step must not be null.
int PageChangers(const TTestStep* step)
{
    return step->Kind == TTestStep::StepKind_TapSwitch ? step->LTCChange : step->LTCAdjust;
}
} // namespace

TTestsSchedulerWin::TTestsSchedulerWin(QWidget* parent, int tickIntervalMs)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TTestsSchedulerWin>())
{
    ui->setupUi(this);
    FrameWin = qobject_cast<TTemplateWin*>(window());

    // The list is disabled, yet its current step stays marked.
    QPalette palette = ui->listWidget_Steps->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    }
    ui->listWidget_Steps->setPalette(palette);

    if (FrameWin) {
        connect(FrameWin->ui.toolButton_Scheme, &QToolButton::clicked, this, &TTestsSchedulerWin::ShowSchemeBtn);
        connect(FrameWin->ui.toolButton_Stop, &QToolButton::clicked, FrameWin, &QDialog::reject);
    }
    connect(ui->toolButton_Run, &QToolButton::clicked, this, &TTestsSchedulerWin::AcceptFrame);
    connect(ui->toolButton_OLTCDown, &QToolButton::clicked, this,
        [this]() { OLTCPressed(TOLTCParamStruct::LTCDirection_Down); });
    connect(ui->toolButton_OLTCUp, &QToolButton::clicked, this,
        [this]() { OLTCPressed(TOLTCParamStruct::LTCDirection_Up); });
    if (HardwareInterface) {
        connect(HardwareInterface, &THardwareInterface::onStartButtonPressed, this,
            &TTestsSchedulerWin::onStartButtonPressed);
        connect(
            HardwareInterface, &THardwareInterface::onGetStatusStruct, this, &TTestsSchedulerWin::onGetStatusStruct);
        connect(HardwareInterface, &THardwareInterface::onGetMeasurementResultsStruct, this,
            &TTestsSchedulerWin::onGetMeasurementResultsStruct);
        connect(HardwareInterface, &THardwareInterface::onLTCCommandEnded, this, &TTestsSchedulerWin::SwitchingEnded);
        connect(
            HardwareInterface, &THardwareInterface::onStopStateChanged, this, &TTestsSchedulerWin::onStopStateChanged);
    }
    if (FrameWin) {
        connect(&DeviceLocker, &TDeviceLocker::LockChanged, FrameWin, &TTemplateWin::SetLocked);
        // The signal reports only later changes, so the present state is passed on once by hand.
        FrameWin->SetLocked(DeviceLocker.Locked);
        FrameWin->EnableButtons({TemplateButton_Stop, TemplateButton_Scheme});
        FrameWin->DisableButtons({TemplateButton_Ok, TemplateButton_Database, TemplateButton_Lock});
    }

    ui->label_OLTCInDoubt->setText(TTapSwitching::InDoubtNotice);
    ui->label_NLTCInDoubt->setText(TTapSwitching::OffCircuitInDoubtNotice);
    ShowTapFrames(false, false);
    ui->widget_Button->hide();
    ui->label_Warning->hide();
    // The emulated unit has no front-panel button, so its start dialog offers one on screen.
    TStartPictureCover::Install(ui->label_Button, ui->toolButton_StartStop);
    ui->toolButton_StartStop->setVisible(AppConfig.EmulateHardware != 0);
    connect(ui->toolButton_StartStop, &QToolButton::clicked, this, [] {
        if (HardwareInterface)
            HardwareInterface->HandleStartButton();
    });

    for (const auto changer : {Changer_OnLoad, Changer_OffCircuit}) {
        // valueChanged does not tell who changed the box, so ShowingCount keeps the page's own
        // updates from passing as the operator's answer to a position in doubt.
        connect(PositionBox(changer), qOverload<int>(&QSpinBox::valueChanged), this, [this, changer](int value) {
            // Enter reports the value again unchanged: that is no entry, typing aside.
            const TTestsScheduler* scheduler = Scheduler();
            if (!ShowingCount && scheduler && value != scheduler->Position(changer).Position)
                PositionSet(changer);
        });
        TTapSwitching::OnPositionTyped(PositionBox(changer), this, [this, changer] { PositionSet(changer); });
    }
    // Connected after the handlers above, and Qt calls slots in the order of connecting.
    // onLTCPosChanged hands the on-load value to the scheduler; if it ran first, the comparison
    // above could find no difference, and a new value would not confirm the position.
    connect(ui->spinBox_OLTCTap, qOverload<int>(&QSpinBox::valueChanged), this, &TTestsSchedulerWin::onLTCPosChanged);
    connect(ui->spinBox_NLTCTap, qOverload<int>(&QSpinBox::valueChanged), this, &TTestsSchedulerWin::onLTCPosChanged);
    // Another window's switching, or a set-up entry, moved the count a tap page shows.
    connect(TChangerPositions::Changes(), &TChangerPositions::TChangeSignal::Changed, this, [this](const QString& key) {
        const TTestsScheduler* scheduler = Scheduler();
        // This page's own switching shows its count itself, and its controls come back at its end.
        if (!scheduler || !scheduler->CountsOn(key) || !IsTapPage(CurrentStep()) || Switching.HasCountdown())
            return;
        ShowProgramPosition(scheduler);
        UpdateRunButton();
    });
    // With 0 or less no timer runs, and pauses and automatic switchings advance only when
    // TimerTick is called directly.
    if (tickIntervalMs > 0)
        TimerId = startTimer(tickIntervalMs);
}

TTestsSchedulerWin::~TTestsSchedulerWin()
{
    if (TimerId != 0)
        killTimer(TimerId);
}

TTemplateWin* TTestsSchedulerWin::Frame() const
{
    return FrameWin;
}

// Null until a scheduler is set, and again after SetScheduler(nullptr); qobject_cast passes null
// through, so callers have to test the result.
TTestsScheduler* TTestsSchedulerWin::Scheduler() const
{
    return qobject_cast<TTestsScheduler*>(SchedulerWidget.data());
}

TTestStep* TTestsSchedulerWin::CurrentStep() const
{
    TTestsScheduler* scheduler = Scheduler();
    return scheduler ? scheduler->GetCurrentStep() : nullptr;
}

void TTestsSchedulerWin::AcceptFrame()
{
    if (FrameWin)
        FrameWin->accept();
}

void TTestsSchedulerWin::RejectFrame()
{
    if (FrameWin)
        FrameWin->reject();
}

void TTestsSchedulerWin::ShowTapFrames(bool oltc, bool nltc)
{
    ui->frame_OLTCPos->setVisible(oltc);
    ui->frame_NLTCPos->setVisible(nltc);
    // The flags keep what was asked for. isVisible() would be false as long as the window itself
    // is hidden, and PageSets may be asked before it is shown.
    OLTCFrameShown = oltc;
    NLTCFrameShown = nltc;
}

void TTestsSchedulerWin::ShowRun()
{
    ui->toolButton_Run->show();
    ui->widget_Button->hide();
}

// Widens the program's range to where the changers stand now, since a spin box would clamp a
// higher position and show a wrong one. With a program maximum of 9 and the changer at 12 the
// result is 12, as far as MaxTaps allows.
void TTestsSchedulerWin::PositionMaxima(const TTestsScheduler* scheduler, int* oltc, int* nltc)
{
    ProgramMaxima(scheduler, oltc, nltc);
    *oltc = std::min(std::max(*oltc, scheduler->OLTCPosition()), int(TObjectParams::MaxTaps));
    *nltc = std::min(std::max(*nltc, scheduler->NLTCPosition()), int(TObjectParams::MaxTaps));
}

void TTestsSchedulerWin::ProgramMaxima(const TTestsScheduler* scheduler, int* oltc, int* nltc)
{
    // The transformer's own tap count decides the range, stretched to every position the
    // program asks for, so that no step waits for a position the box cannot show.
    int oltcMaximum = DefaultOLTCMaximum;
    int nltcMaximum = DefaultNLTCMaximum;
    const TObjectParams* object = scheduler->Object();
    if (object) {
        // The field serves as an index into CountTaps, so a value outside 0 to 2, or a count of 0,
        // leaves the default.
        if (object->OLTC >= 0 && object->OLTC <= 2 && object->CountTaps[object->OLTC] > 0)
            oltcMaximum = object->CountTaps[object->OLTC];
        if (object->NLTC >= 0 && object->NLTC <= 2 && object->CountTaps[object->NLTC] > 0)
            nltcMaximum = object->CountTaps[object->NLTC];
    }
    for (int i = 0; i < scheduler->GetStepCount(); ++i) {
        const TTestStep* step = scheduler->GetStep(i);
        if (!step)
            continue;
        // Measurements take part because they carry tap positions of their own. With 9 taps on the
        // object and a step that asks for 11, the maximum becomes 11.
        const bool tapStep = step->Kind == TTestStep::StepKind_TapSwitch
            || step->Kind == TTestStep::StepKind_TapSwitchStart || step->IsMeasurement();
        if (!tapStep)
            continue;
        oltcMaximum = std::max(oltcMaximum, step->LTCPos);
        nltcMaximum = std::max(nltcMaximum, step->PBVPos);
    }
    *oltc = std::min(oltcMaximum, int(TObjectParams::MaxTaps));
    *nltc = std::min(nltcMaximum, int(TObjectParams::MaxTaps));
}

void TTestsSchedulerWin::FitPositionRanges(TTestsScheduler* scheduler)
{
    // A narrower range can clamp the value, which emits valueChanged; with the flag up this does
    // not count as an entry. The rollback restores the flag's earlier value, so such scopes may
    // nest.
    const QScopedValueRollback<bool> showing(ShowingCount, true);
    int oltcMaximum = 0;
    int nltcMaximum = 0;
    PositionMaxima(scheduler, &oltcMaximum, &nltcMaximum);
    ui->spinBox_OLTCTap->setRange(1, oltcMaximum);
    ui->spinBox_NLTCTap->setRange(1, nltcMaximum);
}

void TTestsSchedulerWin::SetScheduler(TTestsScheduler* scheduler)
{
    ui->listWidget_Steps->clear();
    // Stored before the boxes are touched, because their handlers ask Scheduler().
    SchedulerWidget = scheduler;
    if (!scheduler)
        return;
    FitPositionRanges(scheduler);
    for (int index = 0; index < scheduler->GetStepCount(); ++index) {
        TTestStep* step = scheduler->GetListedStep(index);
        if (!step)
            continue;
        if (step->Title.isEmpty())
            step->Title = TestStepText(step);
        auto* row = new QListWidgetItem(step->Title, ui->listWidget_Steps);
        // Steps that are not listed get no row, so row and step numbers can differ: with step 1 of
        // 0 to 2 unlisted, step 2 sits in row 1. RefreshStep and ShowSchemeBtn read the step's
        // index from here.
        row->setData(Qt::UserRole, index);
        if (step->Kind == TTestStep::StepKind_TapSwitchStart) {
            const QScopedValueRollback<bool> showing(ShowingCount, true);
            ui->spinBox_OLTCTap->setValue(scheduler->OLTCPosition());
            ui->spinBox_NLTCTap->setValue(scheduler->NLTCPosition());
        }
    }
    RefreshStep();
}

// Has to run again whenever the current step changes. It may close the frame at once, for a step
// that needs no window, or send a switching for an automatic one.
void TTestsSchedulerWin::RefreshStep()
{
    TTestsScheduler* scheduler = Scheduler();
    if (!scheduler)
        return;
    // A current step without a row leaves the mark where it was.
    for (int row = 0; row < ui->listWidget_Steps->count(); ++row) {
        QListWidgetItem* item = ui->listWidget_Steps->item(row);
        if (item->data(Qt::UserRole).toInt() == scheduler->CurrentStep) {
            ui->listWidget_Steps->setCurrentItem(item);
            break;
        }
    }
    TTestStep* step = scheduler->GetCurrentStep();
    if (!step)
        return;

    ui->progressBar_Pause->setValue(0);
    // Every page counts in seconds; a switching's tick says when it waits for the unit instead.
    ui->progressBar_Pause->setFormat(QStringLiteral("%v сек"));
    ui->label_Title->setText(TestStepText(step));
    ui->label_Warning->hide();

    switch (step->Kind) {
    case TTestStep::StepKind_StartConfirm: {
        ShowTapFrames(false, false);
        ui->toolButton_Run->hide();
        ui->widget_Button->show();
        ui->progressBar_Pause->hide();
        // The no-load test needs the cables off the bushings and a demagnetised core.
        for (int i = scheduler->CurrentStep + 1; i < scheduler->GetStepCount(); ++i) {
            const TTestStep* next = scheduler->GetStep(i);
            if (next && next->IsMeasurement()) {
                if (next->Settings().TestMode == TDevice::Test_LossesAndNoLoadCurrent)
                    ui->label_Warning->show();
                // Only the next measurement counts, whatever its mode: a no-load test further on
                // gives no warning yet.
                break;
            }
        }
        break;
    }
    case TTestStep::StepKind_Pause:
        // A range of at least a second: one of 0 to 0 shows a busy bar without its text.
        ui->progressBar_Pause->setMaximum(qMax(1, step->PauseMs / 1000));
        // After the maximum, since a progress bar ignores a value outside its range. 2500 ms gives
        // 2; less than a second gives 0, and the next tick accepts the step.
        ui->progressBar_Pause->setValue(step->PauseMs / 1000);
        ShowTapFrames(false, false);
        ShowRun();
        ui->progressBar_Pause->show();
        break;
    case TTestStep::StepKind_WaitUser:
        ShowTapFrames(false, false);
        ShowRun();
        ui->progressBar_Pause->hide();
        break;
    case TTestStep::StepKind_TapSwitch: {
        ShowTapFrames(step->LTCChange == 1, step->LTCChange == 2);
        ShowProgramPosition(scheduler);
        // In an automatic switching the arrows are hidden, as the page presses them itself through
        // SwitchAutomatically.
        const bool manual = step->LTCActive == 0;
        ui->toolButton_OLTCDown->setVisible(manual);
        ui->toolButton_OLTCUp->setVisible(manual);
        ShowRun();
        ui->progressBar_Pause->hide();
        // Called by hand because a box that already held this position has emitted nothing. The
        // argument is not used.
        onLTCPosChanged(0);
        UpdateTapControls();
        // Last, because it reads the position filled in above; on a manual step it does nothing.
        SwitchAutomatically();
        break;
    }
    case TTestStep::StepKind_TapSwitchStart: {
        const bool oltc = (step->LTCAdjust & 1) != 0;
        ShowTapFrames(oltc, (step->LTCAdjust & 2) != 0);
        ShowProgramPosition(scheduler);
        ui->toolButton_OLTCDown->setVisible(oltc);
        ui->toolButton_OLTCUp->setVisible(oltc);
        ShowRun();
        ui->progressBar_Pause->hide();
        onLTCPosChanged(0);
        UpdateTapControls();
        break;
    }
    default:
        // The step needs no window.
        AcceptFrame();
        break;
    }
}

void TTestsSchedulerWin::GetPositions(int* oltc, int* nltc) const
{
    if (oltc)
        *oltc = ui->spinBox_OLTCTap->value();
    if (nltc)
        *nltc = ui->spinBox_NLTCTap->value();
}

// The start confirmation without a program: the list stays empty, and the temporary step serves
// only to fetch the title text.
void TTestsSchedulerWin::ShowStartWarning(TMeasurementSettingsStruct* settings)
{
    Q_UNUSED(settings)
    ui->listWidget_Steps->clear();
    ui->listWidget_Steps->setFocusPolicy(Qt::NoFocus);
    TTestStep confirm(TTestStep::StepKind_StartConfirm);
    ui->label_Title->setText(TestStepText(&confirm));
    ui->label_Warning->hide();
    ShowTapFrames(false, false);
    ui->toolButton_Run->hide();
    ui->widget_Button->show();
    ui->progressBar_Pause->hide();
}

void TTestsSchedulerWin::ShowProgramPosition(const TTestsScheduler* scheduler)
{
    const QScopedValueRollback<bool> showing(ShowingCount, true);
    ui->spinBox_OLTCTap->setValue(scheduler->OLTCPosition());
    ui->spinBox_NLTCTap->setValue(scheduler->NLTCPosition());
}

// Only the on-load position is passed on here; the off-circuit one reaches the scheduler through
// PositionSet.
void TTestsSchedulerWin::onLTCPosChanged(int value)
{
    Q_UNUSED(value)
    // The position the operator sets is where the changer stands: the program counts on from it.
    if (PageSets(Changer_OnLoad))
        Scheduler()->SetOLTCPosition(ui->spinBox_OLTCTap->value());
    UpdateRunButton();
}

QSpinBox* TTestsSchedulerWin::PositionBox(TChangerPositions::TChanger changer) const
{
    return changer == Changer_OnLoad ? ui->spinBox_OLTCTap : ui->spinBox_NLTCTap;
}

// True when the current step is a tap page, the changer's frame is shown and the step names that
// changer. It also proves that a scheduler exists, which is why callers then use Scheduler() and
// the step without a test.
bool TTestsSchedulerWin::PageSets(TChangerPositions::TChanger changer) const
{
    const TTestStep* step = CurrentStep();
    const bool onLoad = changer == Changer_OnLoad;
    return IsTapPage(step) && (onLoad ? OLTCFrameShown : NLTCFrameShown) && (PageChangers(step) & (onLoad ? 1 : 2));
}

void TTestsSchedulerWin::PositionSet(TChangerPositions::TChanger changer)
{
    if (!PageSets(changer))
        return;
    // An automatic switching waits for this answer to a position in doubt; the next tick goes on.
    Scheduler()->ConfirmPosition(changer, PositionBox(changer)->value());
    UpdateRunButton();
}

bool TTestsSchedulerWin::PositionInDoubt(TChangerPositions::TChanger changer) const
{
    const TTestsScheduler* scheduler = Scheduler();
    return scheduler && scheduler->Position(changer).InDoubt;
}

void TTestsSchedulerWin::UpdateRunButton()
{
    const TTestStep* step = CurrentStep();
    bool enabled = true;
    if (IsTapPage(step)) {
        // A changer this page does not set counts as ready. For an on-load step to position 5 the
        // button is off at 4 and on at 5, provided the position is not in doubt and no switching
        // is under way. Pages without tap changers keep it on.
        const bool oltcReady = !PageSets(Changer_OnLoad)
            || (ui->spinBox_OLTCTap->value() == step->LTCPos && !PositionInDoubt(Changer_OnLoad));
        const bool nltcReady = !PageSets(Changer_OffCircuit)
            || (ui->spinBox_NLTCTap->value() == step->PBVPos && !PositionInDoubt(Changer_OffCircuit));
        enabled = oltcReady && nltcReady && !SwitchingUnderWay();
    }
    TTapSwitching::ShowDoubt(ui->label_OLTCInDoubt, Scheduler(), PageSets(Changer_OnLoad));
    ui->label_NLTCInDoubt->setVisible(PageSets(Changer_OffCircuit) && PositionInDoubt(Changer_OffCircuit));
    ui->toolButton_Run->setEnabled(enabled);
}

// Serves the arrows and the automatic switching alike. The box does not move here: the position is
// counted in SwitchingEnded. With any result but Sent_Yes the bar and the controls stay as they
// were.
void TTestsSchedulerWin::OLTCPressed(TOLTCParamStruct::TLTCDirection aDirection)
{
    const QSpinBox* position = ui->spinBox_OLTCTap;
    const TTapSwitching::TSent sent
        = Switching.Send(Scheduler(), aDirection, position->value(), position->minimum(), position->maximum());
    if (sent == TTapSwitching::Sent_NotSaved)
        TTapSwitching::TellNotSaved(this, Scheduler(), IsAutomaticSwitching(CurrentStep()));
    if (sent != TTapSwitching::Sent_Yes)
        return;
    Switching.ShowOn(ui->progressBar_Pause);
    ui->progressBar_Pause->show();
    UpdateTapControls();
}

void TTestsSchedulerWin::SwitchingEnded(const TLTCSwitching& switching)
{
    const bool automatic = IsAutomaticSwitching(CurrentStep());
    const TTapSwitching::TEnd end = Switching.End(this, Scheduler(), switching, automatic);
    // The link's signal also brings switchings this page did not send; those must not move its
    // count.
    if (!end.Mine)
        return;
    if (end.Step != 0) {
        // Counted; the switching time counts down on.
        const QScopedValueRollback<bool> showing(ShowingCount, true);
        ui->spinBox_OLTCTap->stepBy(end.Step);
        // The scheduler gets the box's value after the step, so both agree even if the range
        // stopped it. The box's own handler passes the value on only while PageSets holds; this
        // call does not depend on that.
        if (TTestsScheduler* scheduler = Scheduler())
            scheduler->SetOLTCPosition(ui->spinBox_OLTCTap->value());
        Switching.ShowOn(ui->progressBar_Pause);
        // The controls stay off here; TimerTick brings them back once the countdown is over.
        return;
    }
    // Nothing moved, or nobody can tell: there is nothing to count down.
    Switching.ShowOn(ui->progressBar_Pause);
    ui->progressBar_Pause->setValue(0);
    ui->progressBar_Pause->hide();
    UpdateTapControls();
    // Without its switching the program cannot go on by itself.
    if (end.Lost && automatic)
        RejectFrame();
}

bool TTestsSchedulerWin::SwitchingUnderWay() const
{
    return Switching.IsUnderWay();
}

bool TTestsSchedulerWin::IsAutomaticSwitching(const TTestStep* step)
{
    return step && step->Kind == TTestStep::StepKind_TapSwitch && step->LTCActive != 0;
}

void TTestsSchedulerWin::SwitchAutomatically()
{
    const TTestStep* step = CurrentStep();
    // The next switching waits for the changer to have finished this one, and for the operator
    // where nobody can tell where it stands.
    if (!IsAutomaticSwitching(step) || SwitchingUnderWay() || PositionInDoubt(Changer_OnLoad))
        return;
    // Sends one switching at a time: from 3 to 5 the first goes up to 4, and a later tick, finding
    // it over, sends the second. At the target nothing is sent, and TimerTick accepts the step.
    const int position = ui->spinBox_OLTCTap->value();
    if (position != step->LTCPos)
        OLTCPressed(position < step->LTCPos ? TOLTCParamStruct::LTCDirection_Up : TOLTCParamStruct::LTCDirection_Down);
}

void TTestsSchedulerWin::UpdateTapControls()
{
    // Off while a switching is on its way or counted down, and while the link holds a stop.
    ui->frame_OLTCPos->setEnabled(TTapSwitching::Allowed() && !SwitchingUnderWay());
    UpdateRunButton();
}

void TTestsSchedulerWin::onStopStateChanged()
{
    const TTestStep* step = CurrentStep();
    if (!step || (step->Kind != TTestStep::StepKind_TapSwitch && step->Kind != TTestStep::StepKind_TapSwitchStart))
        return;
    UpdateTapControls();
    // A switching the link refused behind a stop between the run's own steps goes now that it has
    // settled; one of a run that has ended does not (the tap routine refuses it).
    SwitchAutomatically();
}

void TTestsSchedulerWin::onStartButtonPressed(int aSeconds)
{
    Q_UNUSED(aSeconds)
    // Away from the start confirmation the same press stops the run, which the scheduler hears
    // first: its stop wins over this accept.
    AcceptFrame();
}

void TTestsSchedulerWin::onGetMeasurementResultsStruct(TMeasurementResultsStruct* aResult)
{
    Q_UNUSED(aResult)
}

void TTestsSchedulerWin::onGetStatusStruct(TStatusStruct* aStatusStruct)
{
    Q_UNUSED(aStatusStruct)
}

void TTestsSchedulerWin::ShowSchemeBtn()
{
    TTestsScheduler* scheduler = Scheduler();
    const QListWidgetItem* row = ui->listWidget_Steps->currentItem();
    if (!scheduler || !row)
        return;
    const int index = row->data(Qt::UserRole).toInt();
    if (index < 0)
        return;
    // Looks for the first measurement at or after the marked row: with a pause marked at step 2
    // and the next measurement at 4, the scheme of step 4 is shown. With none left nothing opens.
    for (int i = index; i < scheduler->GetStepCount(); ++i) {
        const TTestStep* step = scheduler->GetStep(i);
        if (step && step->IsMeasurement()) {
            if (auto schemes = TDeviceSeams::Schemes.Require())
                schemes->ShowScheme(FrameWin, scheduler->Object(), step);
            return;
        }
    }
}

void TTestsSchedulerWin::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != TimerId) {
        QWidget::timerEvent(event);
        return;
    }
    TimerTick();
}

void TTestsSchedulerWin::TimerTick()
{
    // A page without a visible frame neither polls the unit nor counts a pause down.
    if (!FrameWin || FrameWin->isHidden())
        return;
    // Checked before anything else is asked or counted: a unit that has stopped answering ends the
    // window as rejected, so a pause or switching cannot run on to an accept.
    if (HardwareInterface && HardwareInterface->IsAnswerTimeout()) {
        RejectFrame();
        return;
    }
    if (HardwareInterface)
        HardwareInterface->RequestStatus();
    const TTestStep* step = CurrentStep();
    if (!step)
        return;
    QProgressBar* bar = ui->progressBar_Pause;
    switch (step->Kind) {
    case TTestStep::StepKind_Pause:
    case TTestStep::StepKind_StopAndNext:
        // The bar itself holds the time left, one unit a tick, so the tick interval has to be a
        // second for the pause to be true. A pause of 3 is accepted on the third tick, the same
        // one that brings the bar to 0.
        if (bar->value() > 0) {
            bar->setValue(bar->value() - 1);
            bar->show();
        }
        if (bar->value() <= 0)
            AcceptFrame();
        break;
    case TTestStep::StepKind_TapSwitch:
    case TTestStep::StepKind_TapSwitchStart:
        // The tick only shows the time left: the switching is over once the unit has confirmed it
        // and its switching time has passed since its writing, on the link's clock.
        if (Switching.ShowOn(bar)) {
            bar->show();
            break;
        }
        if (IsAutomaticSwitching(step)) {
            // Over only with the changer at the step's position: a switching the link refused
            // (behind a pending stop) moved nothing, and one position may not be the last.
            if (ui->spinBox_OLTCTap->value() == step->LTCPos && !PositionInDoubt(Changer_OnLoad))
                AcceptFrame();
            else
                SwitchAutomatically();
        } else {
            // On a manual page this is where the controls return after a countdown; with none
            // running, each tick sets them again from the present state.
            UpdateTapControls();
            bar->hide();
        }
        break;
    default:
        break;
    }
}
