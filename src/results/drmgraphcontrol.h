#pragma once

#include "graphfile.h"
#include "ui_drmgraphcontrol.h"

#include <QList>
#include <QWidget>

#include <cstdint>

class ChartView;
class QLabel;
class QToolButton;
class TTestStep;
struct TDrmTimesBlock;

// The panel beside the DRM waveform: the four switching marks of each phase as links, a button
// per phase that shows or hides its curve, the automatic marks and the moving of the twelve mark
// cursors (index phase × 4 + mark) on the chart view. Keeps the step's marks in step with the
// cursors the operator moves.
class TDRMGraphControl : public QWidget
{
    Q_OBJECT
public:
    explicit TDRMGraphControl(QWidget* parent = nullptr);

    // Once, after the window made its chart view: the twelve cursors go onto it.
    void SetChartView(ChartView* view);
    // Whenever the window draws a step's waveform.
    void SetTestStep(TTestStep* step);
    void SetGraphFile(TGraphFile* file);
    void UpdateCursors();
    void UpdateMarkLabel(int phase, int mark);

    Ui::TDRMGraphControl ui;
    TGraphFile* GraphFile = nullptr; // not owned
    ChartView* View = nullptr;       // not owned
    TGraphPhaseChannels PhaseChannels;
    TDrmTimesBlock* Times = nullptr; // not owned
    QList<QToolButton*> PhaseButtons;
    QList<QLabel*> MarkLabels;
    // Phases A, B, C and the extra curve, as the window draws them.
    bool PhaseVisible[4] = {true, true, true, true};

signals:
    void onCursorChanged();
    void onPhaseVisible(uint32_t aPhase, bool aVisible);

public slots:
    void handleLink(uint32_t aPhase, uint32_t aTime);
    void onPhaseClicked(uint32_t aPhase);
    void onCursorsClicked();
    void onAutoClicked();
    void onNewCursorValue(uint32_t aCurNum, double aValue);

private:
    int PhaseChannel(int phase) const;
    // Places a phase's cursors at the block's marks, shown where set and the phase visible.
    void ShowPhaseMarks(int phase);

    // Set while the control moves cursors to the block's own values: those are no edits.
    bool ApplyingMarks = false;
};
