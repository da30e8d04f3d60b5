/*
 * Keeps three forms of the same twelve marks together: the values in the step's block, the cursors
 * on the chart and the link labels. SetChartView has to come first to create the cursors, then
 * SetTestStep loads a step's block and waveform. Edits arrive from a moved cursor through
 * onNewCursorValue or from the automatic search through onAutoClicked; both update the block, its
 * derived figures and the labels, and report changes by onCursorChanged. ApplyingMarks separates
 * the control's own cursor moves from the operator's.
 */
#include "drmgraphcontrol.h"

#include "appconfigstruct.h"
#include "chartcursor.h"
#include "chartview.h"
#include "drmanalysis.h"
#include "drmtimesblock.h"
#include "resultcharts.h"
#include "teststep.h"

#include <QPen>

namespace {
constexpr int CursorCount = DrmPhaseCount * DrmMarkCount;

// Phase 1 with mark 3 gives 7. The same number indexes the block's values, the labels and the
// cursors.
int CursorIndex(int phase, int mark)
{
    return phase * DrmMarkCount + mark;
}

// Sets flag for the lifetime of the guard.
class TFlagGuard
{
public:
    explicit TFlagGuard(bool& flag)
        : Flag(flag)
        , Old(flag)
    {
        Flag = true;
    }
    // Restores the former value instead of false, so that an inner guard would not end an outer
    // one.
    ~TFlagGuard() { Flag = Old; }

private:
    bool& Flag;
    bool Old;
};
} // namespace

TDRMGraphControl::TDRMGraphControl(QWidget* parent)
    : QWidget(parent)
{
    ui.setupUi(this);
    PhaseButtons = {ui.toolButton_A, ui.toolButton_B, ui.toolButton_C};
    // The order must follow CursorIndex: four marks of A, then B, then C.
    MarkLabels = {ui.label_A1, ui.label_A2, ui.label_A3, ui.label_A4, ui.label_B1, ui.label_B2, ui.label_B3,
        ui.label_B4, ui.label_C1, ui.label_C2, ui.label_C3, ui.label_C4};
    for (int phase = 0; phase < DrmPhaseCount; ++phase) {
        QToolButton* button = PhaseButtons.at(phase);
        button->setChecked(true);
        connect(button, &QToolButton::clicked, this, [this, phase] { onPhaseClicked(uint32_t(phase)); });
        for (int mark = 0; mark < DrmMarkCount; ++mark) {
            connect(MarkLabels.at(CursorIndex(phase, mark)), &QLabel::linkActivated, this,
                [this, phase, mark] { handleLink(uint32_t(phase), uint32_t(mark)); });
        }
    }
    connect(ui.toolButton_Cursors, &QToolButton::clicked, this, &TDRMGraphControl::onCursorsClicked);
    connect(ui.toolButton_Auto, &QToolButton::clicked, this, &TDRMGraphControl::onAutoClicked);
}

void TDRMGraphControl::SetChartView(ChartView* view)
{
    // The automatic search stays idle until a waveform is set again.
    GraphFile = nullptr;
    View = view;
    if (!View)
        return;
    for (int phase = 0; phase < DrmPhaseCount; ++phase) {
        const QColor colour = ChannelColors[phase].darker(130);
        for (int mark = 0; mark < DrmMarkCount; ++mark) {
            // Cursors are added phase by phase and mark by mark, matching CursorIndex, by which
            // the other methods address them.
            auto* cursor = new TChartCursor();
            cursor->Value = 0;
            cursor->Shown = false;
            cursor->Colour = colour;
            cursor->setPen(QPen(colour, 3, Qt::DotLine));
            View->AddCursor(cursor);
        }
    }
    View->CurrentCursor = -1;
    ui.toolButton_Auto->setEnabled(false);
    // The unique connection keeps a repeated call with the same view from delivering every cursor
    // move twice.
    connect(View, &ChartView::onNewCursorValue, this, &TDRMGraphControl::onNewCursorValue, Qt::UniqueConnection);
}

void TDRMGraphControl::SetTestStep(TTestStep* step)
{
    // Must be set before SetGraphFile, whose label updates read the marks from it.
    Times = step;
    SetGraphFile(StepGraphFile(step));
    UpdateCursors();
}

void TDRMGraphControl::SetGraphFile(TGraphFile* file)
{
    GraphFile = file;
    // Drops the channels of the former file, which would otherwise remain when the new file is
    // null.
    PhaseChannels = TGraphPhaseChannels();
    if (GraphFile)
        GraphFile->FindPhaseChannels(&PhaseChannels, 0);
    for (int phase = 0; phase < DrmPhaseCount; ++phase) {
        const bool present = PhaseChannel(phase) >= 0;
        PhaseButtons.at(phase)->setEnabled(present);
        if (!present)
            PhaseButtons.at(phase)->setChecked(false);
        for (int mark = 0; mark < DrmMarkCount; ++mark) {
            MarkLabels.at(CursorIndex(phase, mark))->setVisible(present);
            if (present)
                UpdateMarkLabel(phase, mark);
        }
    }
}

void TDRMGraphControl::UpdateCursors()
{
    if (!View || !Times)
        return;
    // Without the guard, a 0 written below that came back through onNewCursorValue would turn an
    // invalid block valid.
    const TFlagGuard guard(ApplyingMarks);
    for (int phase = 0; phase < DrmPhaseCount; ++phase) {
        if (Times->DRMTimesValid) {
            ShowPhaseMarks(phase);
            continue;
        }
        for (int mark = 0; mark < DrmMarkCount; ++mark) {
            View->SetCursorValue(CursorIndex(phase, mark), 0);
            View->HideCursor(CursorIndex(phase, mark));
        }
    }
}

void TDRMGraphControl::UpdateMarkLabel(int phase, int mark)
{
    if (!Times || phase < 0 || phase >= DrmPhaseCount || mark < 0 || mark >= DrmMarkCount)
        return;
    QLabel* label = MarkLabels.value(CursorIndex(phase, mark));
    if (!label)
        return;
    label->setTextInteractionFlags(
        Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // With external opening on, QLabel would open the link itself and not emit linkActivated, on
    // which handleLink depends.
    label->setOpenExternalLinks(false);
    const QString name = QLatin1String(DrmMarkName(mark));
    // With T1 at 1.5 and T2 at 1.5432 the T2 label shows the difference 0.0432, while the block
    // keeps the absolute time.
    double x = Times->DRMTimes[CursorIndex(phase, mark)];
    if (Times->DRMTimesValid && x > 0) {
        // The later marks read from the start of switching.
        if (mark != DrmMark_T1)
            x -= Times->DRMTimes[CursorIndex(phase, DrmMark_T1)];
        label->setText(QStringLiteral("<a href=\".\">%1= %2 с</a>").arg(name, AppLocale.toString(x, 'f', 4)));
    } else {
        // An unset mark remains a link, so its cursor can still be selected and placed by hand.
        label->setText(QStringLiteral("<a href=\".\">%1=</a>").arg(name));
    }
    label->show();
}

void TDRMGraphControl::handleLink(uint32_t aPhase, uint32_t aTime)
{
    if (!View || aPhase >= uint32_t(DrmPhaseCount) || aTime >= uint32_t(DrmMarkCount))
        return;
    View->SelectCursor(CursorIndex(int(aPhase), int(aTime)));
    ui.toolButton_Cursors->setChecked(true);
    ui.toolButton_Auto->setEnabled(true);
}

void TDRMGraphControl::onPhaseClicked(uint32_t aPhase)
{
    if (aPhase >= uint32_t(DrmPhaseCount))
        return;
    QToolButton* button = PhaseButtons.at(int(aPhase));
    if (!button->isEnabled())
        return;
    // A checkable button has already switched its state when clicked arrives, so this is the new
    // state.
    const bool visible = button->isChecked();
    PhaseVisible[aPhase] = visible;
    emit onPhaseVisible(aPhase, visible);
    const int first = CursorIndex(int(aPhase), 0);
    // A hidden phase must not keep the cursor being moved. For phase 1 the range is 4 to 7.
    if (!visible && View && View->CurrentCursor >= first && View->CurrentCursor < first + DrmMarkCount) {
        View->CurrentCursor = -1;
        ui.toolButton_Auto->setEnabled(false);
    }
}

void TDRMGraphControl::onCursorsClicked()
{
    int firstVisible = -1;
    for (int phase = 0; phase < DrmPhaseCount && firstVisible < 0; ++phase) {
        if (PhaseVisible[phase])
            firstVisible = phase;
    }
    // Moving needs a visible phase and starts at its T1; otherwise -1 deselects the cursor and the
    // automatic button is disabled.
    const bool moving = ui.toolButton_Cursors->isChecked() && firstVisible >= 0;
    if (View)
        View->CurrentCursor = moving ? CursorIndex(firstVisible, DrmMark_T1) : -1;
    ui.toolButton_Auto->setEnabled(moving);
}

void TDRMGraphControl::onAutoClicked()
{
    if (!GraphFile || !View || !Times)
        return;
    // The result can be ignored: it is false only for null pointers, which were ruled out above.
    AutoDrmTimeMarks(GraphFile, Times);
    {
        const TFlagGuard guard(ApplyingMarks);
        for (int phase = 0; phase < DrmPhaseCount; ++phase) {
            if (PhaseChannel(phase) < 0) {
                for (int mark = 0; mark < DrmMarkCount; ++mark)
                    View->HideCursor(CursorIndex(phase, mark));
            } else if (Times->DRMTimesValid) {
                // Also runs when the search found nothing but valid marks from before were kept.
                ShowPhaseMarks(phase);
            }
        }
    }
    // Refreshes the derived figures for kept marks too, where the search returned before
    // calculating them.
    RecalcDrmParams(GraphFile, Times);
    // Setting the same file again rewrites the labels from the new marks.
    SetGraphFile(GraphFile);
    if (Times->DRMTimesChanged)
        emit onCursorChanged();
}

void TDRMGraphControl::onNewCursorValue(uint32_t aCurNum, double aValue)
{
    // Ignores the control's own moves and cursors numbered 12 or higher, which have no place in
    // the block.
    if (ApplyingMarks || !Times || aCurNum >= uint32_t(CursorCount))
        return;
    // An unchanged value makes the block valid but neither recalculates nor signals.
    if (Times->DRMTimes[aCurNum] != aValue) {
        Times->DRMTimes[aCurNum] = aValue;
        Times->DRMTimesValid = true;
        Times->DRMTimesChanged = true;
        RecalcDrmParams(GraphFile, Times);
        emit onCursorChanged();
    } else {
        Times->DRMTimesValid = true;
    }
    // Reverses CursorIndex: cursor 6 is phase 1, mark 2.
    const int phase = int(aCurNum) / DrmMarkCount;
    const int mark = int(aCurNum) % DrmMarkCount;
    if (mark != DrmMark_T1) {
        UpdateMarkLabel(phase, mark);
        return;
    }
    // The other labels show times relative to T1, so moving it changes all four.
    for (int m = 0; m < DrmMarkCount; ++m)
        UpdateMarkLabel(phase, m);
}

int TDRMGraphControl::PhaseChannel(int phase) const
{
    return DrmPhaseChannel(PhaseChannels, phase);
}

// Callers check View and Times and hold the ApplyingMarks guard. The value is set even for a
// cursor that stays hidden, so it is in place when shown later.
void TDRMGraphControl::ShowPhaseMarks(int phase)
{
    for (int mark = 0; mark < DrmMarkCount; ++mark) {
        const int index = CursorIndex(phase, mark);
        const double value = Times->DRMTimes[index];
        View->SetCursorValue(index, value);
        if (value > 0 && PhaseVisible[phase])
            View->ShowCursor(index);
        else
            View->HideCursor(index);
    }
}
