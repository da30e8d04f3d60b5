#pragma once

#include "databaseseams.h"
#include "graphfile.h"
#include "measurementsettingsstruct.h"
#include "resultwinparts.h"
#include "testsscheduler.h"
#include "vibrationpointlist.h"
#include "vibrationpoints.h"
#include "vibrationspectrum.h"

#include <QDateTime>
#include <QPixmap>
#include <QWidget>

class Chart;
class ChartView;
class QCloseEvent;
class QGridLayout;
class QLabel;
class QLineEdit;
class QLineSeries;
class QToolButton;
class QValueAxis;
class TMeasurementLevel;
class TMeasurementResultsStruct;
class TObjectLevel;
class TStatusStruct;
class TTemplateWin;

// The result window of the winding pressing check by vibration. The operator measures points
// on the tank one after the other; the window queues its own requests on the unit link and
// averages the vibration of each point from the unit's waveforms. It saves the point list as a
// measurement of the test, shows a saved one, and lays a second one beside it for the report.
class TResultWin_Vibration : public QWidget, public TResultWindow
{
    Q_OBJECT
public:
    enum TVibrationMode : int {
        VibrationMode_Measure = 0,
        VibrationMode_View = 1,
        VibrationMode_Compare = 2,
    };
    using TStep = TTestsScheduler::TStateMachineStep;

    explicit TResultWin_Vibration(QWidget* parent);
    ~TResultWin_Vibration() override;

    QWidget* PageWidget() override { return this; }
    void SetTest(TTestLevel* test) override;
    void LoadMeasurement(TMeasurementLevelBase* node, TVibrationPointList* points) override;
    void LoadSecondMeasurement(TMeasurementLevel* node);

    void BuildPoints(bool withSecond);
    QRect PointBoxRect(int point, bool second) const;
    // i < 0: the current point.
    QString PointCaption(int point) const;
    void SelectPoint(int point);
    TVibrationPoint* CurrentPointRecord() const;
    void ShowPointValues();
    void ShowCurrentValue();
    void ShowSpectrum();
    void UpdateSpectrumMax(const TVibrationPointList* points);
    void ShowStatus(TStatusStruct* status);
    void SetStartButtonMode(bool startMode, bool enabled);
    void SetLoadLabel(QLabel* label, int percent);
    // Places the picture, the point boxes and the load captions for the current size.
    void LayoutPoints();

    void SetStateMachineStep(TStep step, int waitTicks);
    void RunStateMachine(TStatusStruct* status);
    void FinishPoint();
    // One tick of the window's poll: results while the unit measures, else its status.
    void Tick();
    // The number of points the window shows: the settings' count, at most the boxes it has.
    int PointCount() const;
    int SecondPointCount() const;
    // A point is being measured: the current point stays where it is.
    bool PointLocked() const;
    // The transformer's notation and line frequency; notation 0 and 50 Hz without a transformer.
    int Notation() const;
    double LineFrequency() const;

    // The poll period; 0 starts no timer and leaves the ticking to the caller (tests).
    static int PollIntervalMs;

    TTemplateWin* Frame = nullptr; // not owned
    int Mode = VibrationMode_Measure;
    TTestLevel* Test = nullptr;     // not owned
    TObjectLevel* Object = nullptr; // not owned
    bool LayoutDone = false;
    QPixmap SchemePixmap;
    int CurrentPoint = 0;
    bool FocusGuard = true;
    TMeasurementLevel* MeasurementNode = nullptr; // not owned
    TVibrationPointList Points;
    TMeasurementSettingsStruct Settings;
    TMeasurementLevel* SecondNode = nullptr; // not owned
    TVibrationPointList SecondPoints;
    TMeasurementSettingsStruct SecondSettings;
    QLineEdit* PointEdits[MaxWindowVibrationPoints] = {};
    QLineEdit* SecondPointEdits[MaxWindowVibrationPoints] = {};
    QLabel* LoadLabels[4] = {};
    Chart* SpectrumChart = nullptr;
    ChartView* SpectrumView = nullptr;
    QValueAxis* AxisY = nullptr;
    QLineSeries* Series = nullptr;
    QLineSeries* SecondSeries = nullptr;
    double SpectrumMax = 1.0;

    bool Measuring = false;
    int StartPoint = 0;
    int EndPoint = 0;
    QDateTime MeasurementTime;
    int TimerId = 0;
    TStep Step = TTestsScheduler::StartStopState_None;
    int WaitTicks = -1;
    TVibrationRing Ring;
    // Measurements made of the point since it was started; the ring keeps only the last ten.
    int Made = 0;
    TGraphFile Graph;
    float Samples[VibrationBlockSize] = {};
    // The run buttons are offered once, with the unit's first status.
    bool RunButtonsOffered = false;
    // The unit has not answered for the link's no-answer limit; cleared by its next status.
    bool UnitAway = false;
    // This window's run on the link: its stop, and which ends announced by the link are its own.
    TOwnUnitRun OwnRun;

    QWidget* widget_Data = nullptr;
    QWidget* widget_Pic = nullptr;
    QToolButton* toolButton_Prev = nullptr;
    QWidget* widget_Scheme = nullptr;
    QLabel* label_Scheme = nullptr;
    QToolButton* toolButton_Next = nullptr;
    QWidget* widget_Control = nullptr;
    QWidget* widget_Value = nullptr;
    QLabel* label_ValueUnits = nullptr;
    QLabel* label_Value = nullptr;
    QLabel* label_Value2 = nullptr;
    QLabel* label_ValueMMS = nullptr;
    QWidget* widget_Spectrum = nullptr;
    QGridLayout* gridLayout_Spectrum = nullptr;
    QToolButton* toolButton_Start = nullptr;
    QLabel* label_Status = nullptr;
    QLabel* label_Error = nullptr;

public slots:
    void onStartMeasurementHardware();
    void onStopMeasurement();
    void onGetStatus(TStatusStruct* aStatusStruct);
    void onGetResult(TMeasurementResultsStruct* aResult);
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void onGetGraphResult(QIODevice* aGraphFileData);
    void StartMeasurement(int aStartPoint = 0, int aEndPoint = -1);
    void StopMeasurement();
    void SaveMeasurement();
    void onVibrationButtonClicked();
    void ViewMeasurementParams();
    void LoadMeasurement2();
    void DiagReport();
    void onCloseEvent(QCloseEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildForm();
    void BuildChart();
    QWidget* FrameParent();
    void FocusPointBox(int point);
    void MoveToPoint(int point);
    QLineEdit* NewPointBox(const QPalette& palette);
    void FillSeries(QLineSeries* series, const TVibrationPointList& points, double shift);
    void CheckFault(TStatusStruct* status);
    void OfferRunButtons();
    // Ends the run: the stop goes to the link at once.
    void StopRun();
    // Measured points that are not saved yet (a measurement, not a view).
    bool HasUnsavedPoints() const;
    bool AnyPointMeasured() const;
    // True when the frame may close: nothing unsaved, or the operator agrees to lose it.
    bool ConfirmClose();
    // The unit has not answered, or not confirmed the stop, for the link's no-answer limit: what
    // was measured is offered for saving (the window can always be closed).
    void OfferLeaving();
    bool TakeSample(TVibrationSample* sample);
};
