/*
 * Runs one measurement at a time on the unit and shows its data table and calculated values, or
 * shows a saved measurement with its own settings. SetTest opens the live path and LoadMeasurement
 * the read-only one; both prepare the tables through SetSettings. A start gives the test a fresh
 * M_ID and sends it out, then signals from the hardware interface switch Measuring on and off.
 * Tick polls for status or for results according to Measuring, and records with the matching M_ID
 * land in Results. SaveUserMeasurement writes a copy of that record and adds a node for it under
 * the test.
 */
#include "resultwin_user.h"

#include "appconfigstruct.h"
#include "calcparams.h"
#include "calculatedparamwin.h"
#include "constants.h"
#include "datatable.h"
#include "devicelocker.h"
#include "devicetexts.h"
#include "hardwareinterface.h"
#include "measurementfiles.h"
#include "measurementlevel.h"
#include "objectlevel.h"
#include "pageform.h"
#include "resultwinparts.h"
#include "savemeasurementparamswin.h"
#include "setupwin_usermeasurement.h"
#include "showschemewin.h"
#include "statusstruct.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testsschedulerwin.h"
#include "usersettingsstruct.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {
// A new identifier for a run, never 0 (the link would replace it) and never the last one, so
// that late results of the previous run are not taken for this one's.
quint16 NewRunId(quint16 previous)
{
    // Starting from 0 forces at least one draw. The draw covers 0 to 65535, the whole range of the
    // type. With previous = 500, a draw of 0 or 500 is thrown away and a draw of 501 is returned.
    quint16 id = 0;
    while (id == 0 || id == previous)
        id = quint16(QRandomGenerator::global()->bounded(65536));
    return id;
}
} // namespace

// Shared by all windows of this class and read in SetTest, so a change reaches a window only at
// its next SetTest. With 0 or less no timer is started and the caller has to call Tick itself.
int TResultWin_User::TickIntervalMs = TResultWin_User::DefaultTickIntervalMs;

TResultWin_User::TResultWin_User(QWidget* parent)
    : QWidget(parent)
{
    // A save offers the temperatures the operator confirmed last.
    ResultsAdd.Add_TempAir = LastTempAir;
    ResultsAdd.Add_TempRef = LastTempRef;
    ResultsAdd.Add_TempObj = LastTempObj;
    BuildForm();
    // The parent must already sit inside a TTemplateWin for this to succeed. Otherwise Frame stays
    // null and the window works without frame buttons, which is why each use of Frame is guarded.
    Frame = qobject_cast<TTemplateWin*>(window());
    if (Frame) {
        // Cancel goes through the same question about unsaved results as the close event, but ends
        // the frame itself with reject.
        connect(Frame->ui.toolButton_Cancel, &QToolButton::clicked, this, [this] {
            if (Unsaved.MayClose())
                Frame->reject();
        });
        // Every end of the frame, however it comes, asks the unit to stop a live run.
        connect(Frame, &QDialog::finished, this, [this](int) {
            HideStartDialog();
            StopRun();
        });
        connect(Frame->ui.toolButton_Scheme, &QToolButton::clicked, this, &TResultWin_User::ShowSchemeBtn);
        connect(Frame, &TTemplateWin::onCloseEvent, this, &TResultWin_User::onCloseEvent);
        Frame->EnableButtons({TemplateButton_Cancel});
        Frame->DisableButtons(
            {TemplateButton_Database, TemplateButton_Start, TemplateButton_Scheme, TemplateButton_Lock});
    }
    connect(toolButton_Menu, &QToolButton::clicked, this, &TResultWin_User::MenuCalcParams);
}

TResultWin_User::~TResultWin_User()
{
    // The start dialog's frame is parented to Frame when there is one, so it would not go away
    // with this widget and is deleted by hand. Before the first start the pointer is null, and
    // deleting null does nothing.
    if (TimerId != 0)
        killTimer(TimerId);
    delete StartDialogFrame();
    // A window that only showed a saved measurement clears it too.
    MeasurementBusy = false;
}

void TResultWin_User::BuildForm()
{
    setObjectName(QStringLiteral("TResultWin_User"));
    setWindowModality(Qt::WindowModal);
    resize(808, 591);
    setFont(ResultFont(14));
    setWindowTitle(QStringLiteral("Текущие данные измерения"));

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    label_Title = new QLabel(QStringLiteral("Текущие данные измерения"), this);
    label_Title->setObjectName(QStringLiteral("label_Title"));
    label_Title->setFont(ResultFont(16));
    label_Title->setAlignment(Qt::AlignCenter);
    layout->addWidget(label_Title);

    tableWidget_Data = NewDataTable(this);
    layout->addWidget(tableWidget_Data);

    labelTitle_2 = new QLabel(QStringLiteral("Расчетные данные"), this);
    labelTitle_2->setObjectName(QStringLiteral("labelTitle_2"));
    labelTitle_2->setFont(ResultFont(15));
    labelTitle_2->setAlignment(Qt::AlignCenter);
    layout->addWidget(labelTitle_2);

    auto* calc = new QWidget(this);
    calc->setObjectName(QStringLiteral("widget"));
    auto* calcLayout = new QHBoxLayout(calc);
    calcLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    calcLayout->setContentsMargins(0, 0, 0, 0);
    // The selection settings made here hold only until SetSettings, which turns selection and
    // focus off for this table.
    tableWidget_Calc = new QTableWidget(calc);
    tableWidget_Calc->setObjectName(QStringLiteral("tableWidget_Calc"));
    tableWidget_Calc->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tableWidget_Calc->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableWidget_Calc->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidget_Calc->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget_Calc->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    calcLayout->addWidget(tableWidget_Calc);
    auto* menu = new QWidget(calc);
    menu->setObjectName(QStringLiteral("widget_2"));
    auto* menuLayout = new QVBoxLayout(menu);
    menuLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    menuLayout->setContentsMargins(0, 0, 0, 0);
    toolButton_Menu = new QToolButton(menu);
    toolButton_Menu->setObjectName(QStringLiteral("toolButton_Menu"));
    toolButton_Menu->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    toolButton_Menu->setMinimumWidth(64);
    toolButton_Menu->setIcon(QIcon(QStringLiteral(":/icons/onebit_05_mr2.png")));
    toolButton_Menu->setIconSize(QSize(40, 40));
    toolButton_Menu->setPopupMode(QToolButton::InstantPopup);
    toolButton_Menu->setText(QStringLiteral("..."));
    toolButton_Menu->setToolTip(QStringLiteral("Выбрать вычисляемые параметры"));
    menuLayout->addWidget(toolButton_Menu);
    calcLayout->addWidget(menu);
    layout->addWidget(calc);

    // Creates both labels and stores them through the pointers. SetTest, LoadMeasurement and the
    // status methods use them unchecked, so the form must be built before any of these runs.
    AddStatusLabels(this, layout, &label_Status, &label_Error);
}

// Dialogs belong to the frame, the real top-level window, when it exists, and to this widget
// otherwise.
QWidget* TResultWin_User::DialogParent()
{
    return Frame ? static_cast<QWidget*>(Frame) : this;
}

// Null until the first start, because RunStartDialog builds the dialog on demand. Callers must
// check the result.
TTemplateWin* TResultWin_User::StartDialogFrame() const
{
    return StartDialog ? StartDialog->Frame() : nullptr;
}

void TResultWin_User::HideStartDialog()
{
    if (TTemplateWin* frame = StartDialogFrame())
        frame->hide();
}

// A window showing a saved measurement has Live false, so closing it never stops a run on the
// unit. One ending can come here more than once, as when a declined start dialog stops the run in
// RunStartDialog and again in StartMeasurement.
void TResultWin_User::StopRun()
{
    if (Live)
        OwnRun.Stop();
}

// When starts may not be offered yet, RunButtonsOffered stays false. That flag makes
// onStopStateChanged and onGetStatusStruct try again later.
void TResultWin_User::OfferRunButtons()
{
    if (!Frame || !StartsMayBeOffered())
        return;
    Frame->EnableButtons({TemplateButton_Start, TemplateButton_Stop});
    RunButtonsOffered = true;
}

// Call it once per window: the connections are made afresh at each call, so a second call would
// run every slot twice per signal. A null test leaves the window untouched.
void TResultWin_User::SetTest(TTestLevel* test)
{
    if (!test)
        return;
    Live = true;
    MeasurementBusy = true;
    Object = test->Object();
    // The test is passed twice because it is also its own settings. LoadMeasurement passes the two
    // separately, since a file's settings may differ from the test's.
    SetSettings(test, test);
    SetLabelTextColour(label_Error, Qt::red);
    label_Error->hide();
    UpdateStatus(nullptr);
    if (Frame) {
        connect(Frame->ui.toolButton_Start, &QToolButton::clicked, this, &TResultWin_User::StartMeasurement);
        connect(Frame->ui.toolButton_Stop, &QToolButton::clicked, this, &TResultWin_User::StopMeasurement);
        QToolButton* ok = Frame->ui.toolButton_Ok;
        ShowOkAsSave(ok);
        connect(ok, &QToolButton::clicked, this, &TResultWin_User::SaveUserMeasurement);
        connect(&DeviceLocker, &TDeviceLocker::LockChanged, Frame, &TTemplateWin::SetLocked);
    }
    // Sends the present lock state through the signal connected just above, so the frame shows it
    // at once and not only after the next change.
    emit DeviceLocker.LockChanged(DeviceLocker.Locked);
    if (HardwareInterface) {
        connect(HardwareInterface, &THardwareInterface::onStartMeasurement, this, &TResultWin_User::onStartMeasurement);
        connect(HardwareInterface, &THardwareInterface::onStartMeasurementHardware, this,
            &TResultWin_User::onStartMeasurementHardware);
        connect(HardwareInterface, &THardwareInterface::onStopMeasurement, this, &TResultWin_User::onStopMeasurement);
        connect(HardwareInterface, &THardwareInterface::onGetMeasurementResultsStruct, this,
            &TResultWin_User::onGetMeasurementResultsStruct);
        connect(HardwareInterface, &THardwareInterface::onGetStatusStruct, this, &TResultWin_User::onGetStatusStruct);
        connect(HardwareInterface, &THardwareInterface::onStopStateChanged, this, &TResultWin_User::onStopStateChanged);
    }
    if (Frame)
        Frame->EnableButtons({TemplateButton_Scheme, TemplateButton_Lock});
    OfferRunButtons();
    // An earlier timer is ended first, or two timers would call Tick and use up the hold-off twice
    // as fast.
    if (TimerId != 0)
        killTimer(TimerId);
    TimerId = TickIntervalMs > 0 ? startTimer(TickIntervalMs, Qt::CoarseTimer) : 0;
}

// Settings receives the values to be used by the scheme, start and parameter dialogs. Test can be
// null here for a loaded node without a test above it; UpdateStatus then falls back on
// Settings.Averages.
void TResultWin_User::SetSettings(TTestLevel* test, const TMeasurementSettingsStruct* settings)
{
    Test = test;
    settings->CopyTo(&Settings);
    SetupDataTable(tableWidget_Data, settings);
    tableWidget_Calc->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget_Calc->setFocusPolicy(Qt::NoFocus);
    tableWidget_Calc->setSelectionMode(QAbstractItemView::NoSelection);
    tableWidget_Calc->setColumnCount(2);
    tableWidget_Calc->verticalHeader()->hide();
    tableWidget_Calc->horizontalHeader()->hide();
    BuildCalcTable();
    // The order matters: this call sets the mode of all columns, and the next one makes an
    // exception for the value column. Swapped, the exception would be lost. Column 1 must exist by
    // then.
    tableWidget_Calc->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tableWidget_Calc->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    if (tableWidget_Calc->rowCount() > 0)
        tableWidget_Calc->setCurrentCell(0, 0);
}

// Makes one row per shown code, in the order of the user's list. UpdateCalcValues finds its rows
// by repeating the same walk, so the filter and order must stay the same in both.
void TResultWin_User::BuildCalcTable()
{
    tableWidget_Calc->setRowCount(0);
    tableWidget_Calc->setColumnCount(2);
    for (int code : UserSettings.CALCUSERDATA) {
        if (!IsShownCalcParam(code))
            continue;
        const int row = tableWidget_Calc->rowCount();
        tableWidget_Calc->insertRow(row);
        tableWidget_Calc->setItem(row, 0, new QTableWidgetItem(CalcParamText(code)));
        auto* value = new QTableWidgetItem(QString());
        value->setData(Qt::TextAlignmentRole, int(Qt::AlignRight | Qt::AlignVCenter));
        tableWidget_Calc->setItem(row, 1, value);
    }
    UpdateCalcValues(&Results);
}

void TResultWin_User::UpdateCalcValues(const TMeasurementDataStruct* data)
{
    int row = 0;
    for (int code : UserSettings.CALCUSERDATA) {
        if (!IsShownCalcParam(code))
            continue;
        // The row moves on only for shown codes. With three codes in the list and the middle one
        // not shown, the first is written to row 0 and the third to row 1. Six decimals are
        // written, so 0.25 appears with the digits 0 and 250000.
        if (QTableWidgetItem* item = tableWidget_Calc->item(row, 1))
            item->setText(AppLocale.toString(CalcParamValue(data, code), 'f', 6));
        ++row;
    }
}

// Blanks only the value column; the parameter names stay, so no rebuild is needed when the next
// record comes.
void TResultWin_User::ClearCalcValues()
{
    for (int row = 0; row < tableWidget_Calc->rowCount(); ++row) {
        if (QTableWidgetItem* item = tableWidget_Calc->item(row, 1))
            item->setText(QString());
    }
}

void TResultWin_User::StartMeasurement()
{
    if (!Test || !HardwareInterface)
        return;
    // A start blanks the window: a record not saved is asked about first.
    if (!Unsaved.MayStartAgain())
        return;
    ClearDataTable(tableWidget_Data);
    ClearCalcValues();
    // The record before is no longer shown, so no save may write it.
    Results = TMeasurementResultsStruct();
    if (Frame)
        Frame->DisableButtons({TemplateButton_Ok});
    // Must come before the test is sent: incoming records are compared with this M_ID, and one
    // still carrying the previous number is then left out of the tables.
    Test->M_ID = NewRunId(Test->M_ID);
    // Counted down by Tick only while Measuring is true, so waiting for the unit to begin does not
    // use it up.
    HoldOff = StartHoldOffTicks;
    HardwareInterface->SetStartErrorMask();
    // The run is noted as ours before the command goes out, so an end signalled during the call
    // already finds it in onStopMeasurement.
    OwnRun.WentOut();
    HardwareInterface->StartMeasurement(Test);
    // The start has already been sent when the dialog opens, so declining it has to stop the run
    // and not merely skip a start.
    if (!RunStartDialog()) {
        HideStartDialog();
        StopRun();
    }
}

// The dialog is built at the first start and kept. The start button's signal is connected in the
// same branch, so repeated starts do not add connections.
bool TResultWin_User::RunStartDialog()
{
    if (!StartDialog) {
        auto* frame = new TTemplateWin(DialogParent());
        StartDialog = new TTestsSchedulerWin(frame->ui.widgetBase);
        frame->SetContent(StartDialog);
        if (HardwareInterface)
            connect(HardwareInterface, &THardwareInterface::onStartButtonPressed, this,
                &TResultWin_User::onStartButtonPressed);
    }
    StartDialog->ShowStartWarning(&Settings);
    TTemplateWin* frame = StartDialog->Frame();
    // The call blocks here but runs its own event loop, so ticks, statuses and link signals still
    // arrive, and their slots may hide or accept this dialog before it returns.
    const bool accepted = frame->exec() == QDialog::Accepted;
    frame->hide();
    if (!accepted)
        StopRun();
    return accepted;
}

// Only asks for the stop. Measuring and the frame's buttons change when onStopMeasurement reports
// the end.
void TResultWin_User::StopMeasurement()
{
    HideStartDialog();
    StopRun();
}

// A press reported by the hardware interface counts as accepting the start dialog. Its argument is
// not used, and before the first start there is nothing to accept.
void TResultWin_User::onStartButtonPressed(int)
{
    if (TTemplateWin* frame = StartDialogFrame())
        frame->accept();
}

// While a run is starting or going on, a second start, Cancel and the lock are out of reach. They
// come back in onStopMeasurement, and Cancel also through FollowLink.
void TResultWin_User::onStartMeasurement()
{
    if (Frame)
        Frame->DisableButtons({TemplateButton_Start, TemplateButton_Cancel, TemplateButton_Lock});
}

void TResultWin_User::onStartMeasurementHardware()
{
    HideStartDialog();
    // From here on Tick asks for results instead of status and begins to count the hold-off down.
    Measuring = true;
}

void TResultWin_User::onStopMeasurement()
{
    // Not ours: the end of an earlier run, whose stop was still pending when this one began.
    if (!OwnRun.TakeEnd())
        return;
    HideStartDialog();
    if (Frame) {
        Frame->EnableButtons({TemplateButton_Cancel, TemplateButton_Lock});
        if (StartsMayBeOffered()) {
            Frame->EnableButtons({TemplateButton_Start});
            RunButtonsOffered = true;
        }
    }
    Measuring = false;
}

void TResultWin_User::onStopStateChanged()
{
    if (!Live)
        return;
    FollowLink();
    // The stop of an earlier run has settled: the starts held back behind it are offered.
    if (!RunButtonsOffered)
        OfferRunButtons();
}

// Called at each tick of a live window and whenever the stop state changes. UnitAway is handed
// over by address, and onGetStatusStruct clears it as soon as a status arrives.
void TResultWin_User::FollowLink()
{
    // The run cannot be ended from here: the window may be closed, and nothing starts while the
    // stop stays in the link until the unit is back or confirms it.
    FollowLinkForOwnRun(label_Status, label_Error, &UnitAway, [this] {
        HideStartDialog();
        if (Frame)
            Frame->EnableButtons({TemplateButton_Cancel});
    });
}

void TResultWin_User::timerEvent(QTimerEvent*)
{
    Tick();
}

void TResultWin_User::Tick()
{
    if (!HardwareInterface)
        return;
    if (Live)
        FollowLink();
    // Only one kind of request is sent per tick. Stop conditions are still watched during a run,
    // because onGetMeasurementResultsStruct passes each record on to onGetStatusStruct.
    if (!Measuring) {
        HardwareInterface->RequestStatus();
        return;
    }
    // Lowered before the request is sent, so the answer to the request that brings it to 0 is
    // already judged in full. Starting from 3, that is the third tick of the run.
    if (HoldOff > 0)
        --HoldOff;
    HardwareInterface->RequestResults();
}

void TResultWin_User::onGetStatusStruct(TStatusStruct* aStatusStruct)
{
    if (!aStatusStruct)
        return;
    if (Measuring) {
        // The emergency button stops at once; the unit's own stop and its stopping faults only
        // once the start has settled.
        bool stop = (aStatusStruct->Errors & DeviceError_EmergencyButton) != 0;
        // With HoldOff at 1 a reported stop is passed over, and the same report at 0 stops the
        // run. The emergency bit found above counts in both cases.
        if (HoldOff == 0)
            stop = stop || aStatusStruct->ReportsStopped() || (aStatusStruct->Errors & ErrorMask_Stop) != 0;
        if (stop) {
            HideStartDialog();
            StopRun();
        }
    }
    // The unit may answer only after set-up: its first status offers the run buttons then.
    if (Live && !RunButtonsOffered)
        OfferRunButtons();
    UnitAway = false;
    UpdateStatus(aStatusStruct);
}

// A null status is allowed and is what SetTest passes before the unit has answered. The number of
// averages comes from the test, or from the window's own settings when there is no test.
void TResultWin_User::UpdateStatus(TStatusStruct* status)
{
    ShowDeviceStatus(label_Status, label_Error, status, Test ? Test->Averages : Settings.Averages);
}

void TResultWin_User::onGetMeasurementResultsStruct(TMeasurementResultsStruct* aMeasurementResultsStruct)
{
    if (!aMeasurementResultsStruct)
        return;
    // The status part is handled before the M_ID check, since faults and stops matter even when
    // the record itself belongs to another run.
    onGetStatusStruct(aMeasurementResultsStruct);
    if (!Test || aMeasurementResultsStruct->M_ID != Test->M_ID)
        return;
    Results = *aMeasurementResultsStruct;
    ResultsAdd.Add_DateTime = QDateTime::currentDateTime();
    // A record with counter 0 has already replaced Results, but it is neither drawn nor marked as
    // unsaved, and SaveUserMeasurement refuses it.
    if (Results.counter == 0)
        return;
    FillDataTable(tableWidget_Data, Results.Metod, &Results);
    UpdateCalcValues(&Results);
    // Lets SaveUserMeasurement tell whether another record was shown while its dialog was open.
    ++RecordsShown;
    Unsaved.Stored();
    if (Frame)
        Frame->EnableButtons({TemplateButton_Ok});
}

void TResultWin_User::SaveUserMeasurement()
{
    if (Results.counter == 0 || !Test)
        return;
    // What is shown now is saved: records arriving while the operator confirms replace the
    // window's, not this one.
    TMeasurementResultsStruct shown = Results;
    TMeasurementResultsAddStruct shownAdd = ResultsAdd;
    const int shownRecords = RecordsShown;
    auto frame = std::make_unique<TTemplateWin>(DialogParent());
    auto* page = new TSaveMeasurementParamsWin(frame->ui.widgetBase);
    frame->SetContent(page);
    page->SetResult(&shownAdd, QString(), nullptr, nullptr);
    QString comment;
    // If GetResult refuses the entries, the same page is shown again. Leaving the dialog any other
    // way than by accepting it ends the save with nothing written or changed.
    for (;;) {
        if (frame->exec() != QDialog::Accepted)
            return;
        if (page->GetResult(&shownAdd, &comment, nullptr))
            break;
    }
    // The confirmed temperatures and positions are offered again at the next save.
    ResultsAdd.Add_TempAir = shownAdd.Add_TempAir;
    ResultsAdd.Add_TempObj = shownAdd.Add_TempObj;
    ResultsAdd.Add_TempRef = shownAdd.Add_TempRef;
    ResultsAdd.Add_LTC_Pos = shownAdd.Add_LTC_Pos;
    ResultsAdd.Add_Prev_OLTC_Pos = shownAdd.Add_Prev_OLTC_Pos;

    Test->EnsureLoaded();
    QDateTime time = QDateTime::currentDateTime();
    // Milliseconds are dropped, so 14:05:09.731 becomes 14:05:09.000. The time then goes by
    // address into the path search, and the node and the test take the value it has after that
    // call.
    time.setTime(QTime(time.time().hour(), time.time().minute(), time.time().second()));
    // Two saves within a second must not write over each other.
    const QString path = FreeMeasurementFilePath(Test->Path, Test->TestMode, &time);
    TMeasurementSettingsStruct fileSettings;
    Test->CopyTo(&fileSettings);
    // The file carries the M_ID of the record being saved, whatever the test holds by now.
    fileSettings.M_ID = shown.M_ID;
    // On failure the record stays marked as unsaved and the save button stays enabled, so the
    // operator can try again. The tree gets its node only once the file is written.
    if (!SaveMeasurementFile(path, &fileSettings, &shown, &shownAdd, comment))
        return;
    auto* node = new TMeasurementLevel(Test, QFileInfo(path).fileName());
    node->Comment = comment;
    node->DateTime = time;
    Test->AppendChild(node);
    Test->DateTime = time;
    // A newer record shown meanwhile has not been saved yet.
    if (RecordsShown == shownRecords) {
        Unsaved.Saved();
        if (Frame)
            Frame->DisableButtons({TemplateButton_Ok});
    }
}

void TResultWin_User::onCloseEvent(QCloseEvent* event)
{
    if (!Unsaved.MayClose()) {
        // Ignoring the event keeps the window open when the operator does not agree to lose
        // unsaved results.
        event->ignore();
        return;
    }
    CloseResultFrame(event, Frame);
}

// Live is cleared before the null check, so StopRun and onStopStateChanged do nothing afterwards.
// No timer is started and no hardware signal is connected on this path.
void TResultWin_User::LoadMeasurement(TMeasurementLevelBase* node, TVibrationPointList*)
{
    Live = false;
    if (!node)
        return;
    Object = static_cast<TObjectLevel*>(node->FindParentOfType(typeid(TObjectLevel)));
    // The measurement is shown as it was made: with the settings stored in its file, which may
    // differ from the test's since. The node's own type is the one of its file name, "user".
    node->LoadRecord();
    TMeasurementSettingsStruct stored;
    node->CopyTo(&stored);
    QJsonObject json;
    // Read after the node's own settings are copied, so values from the file win. If the file
    // cannot be read, the node's settings remain in use.
    if (ReadMeasurementJson(node, &json))
        stored.LoadFromJSON(json);
    SetSettings(static_cast<TTestLevel*>(node->FindParentOfType(typeid(TTestLevel))), &stored);
    // SetSettings has already filled the calculated values from the earlier Results, so they are
    // worked out again once the node's record is in place.
    Results = node->Results;
    if (Results.counter != 0) {
        FillDataTable(tableWidget_Data, Results.Metod, &Results);
        UpdateCalcValues(&Results);
    }
    label_Status->hide();
    ShowSavedFaults(label_Error, unsigned(Results.Errors));
    if (Frame) {
        QToolButton* config = Frame->ui.toolButton_TestConfig;
        connect(config, &QToolButton::clicked, this, &TResultWin_User::ViewMeasurementParams);
        config->setToolTip(QStringLiteral("Просмотр параметров измерения"));
        Frame->EnableButtons({TemplateButton_Scheme, TemplateButton_TestConfig});
        Frame->DisableButtons({TemplateButton_Start, TemplateButton_Lock});
    }
}

// Shows the settings held by this window, which for a loaded measurement are those from its file.
// The form is filled first and then made read-only, and the outcome of the dialog is ignored.
void TResultWin_User::ViewMeasurementParams()
{
    auto frame = std::make_unique<TTemplateWin>(DialogParent());
    auto* page = new TSetupWin_UserMeasurement(frame->ui.widgetBase);
    frame->SetContent(page);
    page->SettingsToForm(Object, &Settings);
    ShowTestNameAndComment(page, Test);
    frame->SetReadOnly();
    page->adjustSize();
    frame->exec();
}

void TResultWin_User::ShowSchemeBtn()
{
    TShowSchemeWin::ShowScheme(DialogParent(), Object, &Settings);
}

void TResultWin_User::MenuCalcParams()
{
    auto frame = std::make_unique<TTemplateWin>(DialogParent());
    auto* chooser = new TCalculatedParamWin(frame->ui.widgetBase);
    frame->SetContent(chooser);
    chooser->SetParams(UserSettings.CALCUSERDATA);
    // Cancelling leaves the user's list as it was, because the chooser's selection is read back
    // only after this check.
    if (frame->exec() != QDialog::Accepted)
        return;
    chooser->GetParams(UserSettings.CALCUSERDATA);
    // The list is normalized before it is saved and shown, so the stored setting and the table
    // agree. The table is rebuilt rather than updated, since the number and order of rows may have
    // changed.
    NormalizeCalcParams(UserSettings.CALCUSERDATA);
    UserSettings.Save();
    BuildCalcTable();
}
