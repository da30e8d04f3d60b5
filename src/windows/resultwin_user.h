#pragma once

#include "databaseseams.h"
#include "measurementresultsaddstruct.h"
#include "measurementresultsstruct.h"
#include "measurementsettingsstruct.h"
#include "resultwinparts.h"

#include <QPointer>
#include <QWidget>

class QCloseEvent;
class QLabel;
class QTableWidget;
class QToolButton;
class TMeasurementDataStruct;
class TObjectLevel;
class TStatusStruct;
class TTemplateWin;
class TTestsSchedulerWin;

// The result window of the user-defined measurements, where the unit works as a power source:
// it drives the unit link itself on a timer (no program of steps), shows the live channel data
// of its own run with the calculated parameters the operator chose, and saves one record at a
// time as a measurement of its test. It also shows a saved measurement read-only.
class TResultWin_User : public QWidget, public TResultWindow
{
    Q_OBJECT
public:
    static constexpr int DefaultTickIntervalMs = 1200;
    // Timer ticks after a start during which only the emergency button stops the run.
    static constexpr int StartHoldOffTicks = 5;
    // The poll period of windows made from now on; 0 starts no timer, the caller ticks (tests).
    static int TickIntervalMs;

    explicit TResultWin_User(QWidget* parent);
    ~TResultWin_User() override;

    QWidget* PageWidget() override { return this; }
    void SetTest(TTestLevel* test) override;
    void LoadMeasurement(TMeasurementLevelBase* node, TVibrationPointList* points) override;

    // The settings shown and their tables: the test's own for a run, the stored ones of a
    // viewed measurement.
    void SetSettings(TTestLevel* test, const TMeasurementSettingsStruct* settings);
    bool RunStartDialog();
    void UpdateStatus(TStatusStruct* status);
    void BuildCalcTable();
    void UpdateCalcValues(const TMeasurementDataStruct* data);
    void ClearCalcValues();
    // One poll of the unit: its status while idle, its results while it measures.
    void Tick();
    // The link's stop changed: its notice, and the way out once it is overdue.
    void onStopStateChanged();
    // The link's notice, and the operator let go when the unit does not confirm the stop or answer.
    void FollowLink();
    // The start dialog's frame once a start has made it, else null.
    TTemplateWin* StartDialogFrame() const;

    TTemplateWin* Frame = nullptr;  // not owned
    TTestLevel* Test = nullptr;     // not owned
    TObjectLevel* Object = nullptr; // not owned
    QPointer<TTestsSchedulerWin> StartDialog;
    bool Live = false;
    bool Measuring = false;
    int HoldOff = 0;
    int TimerId = 0;
    TMeasurementResultsStruct Results;
    TMeasurementResultsAddStruct ResultsAdd;
    TMeasurementSettingsStruct Settings;
    // Accepted records with data so far: tells whether one arrived while a save was confirmed.
    int RecordsShown = 0;
    // A record with data is shown that has not been saved: closing asks first.
    TUnsavedRun Unsaved;
    // The unit has not answered for the link's no-answer limit; cleared by its next status.
    bool UnitAway = false;
    // This window's run on the link: which ends announced by the link are its own.
    TOwnUnitRun OwnRun;

    QLabel* label_Title = nullptr;
    QTableWidget* tableWidget_Data = nullptr;
    QLabel* labelTitle_2 = nullptr;
    QTableWidget* tableWidget_Calc = nullptr;
    QToolButton* toolButton_Menu = nullptr;
    QLabel* label_Status = nullptr;
    QLabel* label_Error = nullptr;

public slots:
    void StartMeasurement();
    void StopMeasurement();
    void MenuCalcParams();
    void SaveUserMeasurement();
    void ViewMeasurementParams();
    void ShowSchemeBtn();
    void onStopMeasurement();
    void onStartMeasurement();
    void onStartMeasurementHardware();
    void onGetMeasurementResultsStruct(TMeasurementResultsStruct* aMeasurementResultsStruct);
    void onGetStatusStruct(TStatusStruct* aStatusStruct);
    void onStartButtonPressed(int aSeconds);
    void onCloseEvent(QCloseEvent* event);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void BuildForm();
    QWidget* DialogParent();
    void HideStartDialog();
    // Asks the unit to stop a live run.
    void StopRun();
    void OfferRunButtons();

    // Start and Stop have been offered once the unit's status was known.
    bool RunButtonsOffered = false;
};
