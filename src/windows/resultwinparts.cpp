/*
 * Collects what the result windows have in common: when a start may be offered, what the status
 * and error labels say, how tables and bar charts are filled, and how a window closes. Much of it
 * rests on the stop state of the unit link, so that buttons, labels and closing agree on whether a
 * stop is still waiting. TOwnUnitRun lets a window tell the end of its own run from that of an
 * earlier one. The free functions keep no state; callers pass in the widgets, the program and the
 * flags.
 */
#include "resultwinparts.h"

#include "chartview.h"
#include "constants.h"
#include "databaseseams.h"
#include "datatable.h"
#include "devicetexts.h"
#include "hardwareinterface.h"
#include "pageform.h"
#include "questionbox.h"
#include "resultcharts.h"
#include "resultgrids.h"
#include "resultstable.h"
#include "statusstruct.h"
#include "templatewin.h"
#include "testlevel.h"
#include "testsscheduler.h"
#include "teststep.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>
#include <memory>

bool UnitStatusReceived()
{
    return HardwareInterface && HardwareInterface->StatusReceived;
}

TStopState LinkStop()
{
    // Without a link a default state is returned, so callers can ask it questions without a null
    // check.
    return HardwareInterface ? HardwareInterface->StopState() : TStopState();
}

bool StartsMayBeOffered()
{
    // A start is offered only once the unit has reported a status and while the link holds no
    // stop.
    return UnitStatusReceived() && !LinkStop().Holds();
}

void OfferRunStarts(TTemplateWin* host, const TTestsScheduler* program, bool stepStarts)
{
    if (!host || !StartsMayBeOffered())
        return;
    host->EnableButtons({TemplateButton_Start});
    // With a single measurement step, starting from a step or running one step alone would do the
    // same as the plain start, so those two buttons stay as they are.
    if (program && stepStarts && program->GetMeasurementStepCount() > 1)
        host->EnableButtons({TemplateButton_StartDown, TemplateButton_StartSingle});
}

int GridRowId(const QTableWidget* grid)
{
    // With no current row the grid reports -1, which the overload below turns into an id of -1.
    return GridRowId(grid, grid->currentRow());
}

int GridRowId(const QTableWidget* grid, int row)
{
    // The id is kept in the user data of the row's first cell. A row outside the grid or without
    // that cell gives -1.
    const QTableWidgetItem* item = row < 0 ? nullptr : grid->item(row, 0);
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

bool StepRowHasData(TTestsScheduler* program, const TResultsTable& table, int index)
{
    const TTestStep* step = program ? program->GetStep(index) : nullptr;
    // The index is checked against MaxRows before it is used on the table, since a program may
    // have more steps than the table has rows.
    return step && step->IsMeasurement() && index < TResultsTable::MaxRows && table.RowHasData[index];
}

void StoreResultRow(TResultsTable& table, int row, TMeasurementResultsStruct* result)
{
    // The new results have to be in the row before it is propagated and its derived values are
    // worked out.
    table.StoreResults(row, result);
    table.PropagateRow(row);
    table.CalcDerivedRow(row);
}

void FollowPendingRow(QTableWidget* grid, bool follow, int* pendingRow)
{
    // A row the grid does not have yet stays pending: row 4 waits while there are 3 rows and is
    // selected once there are at least 5. Afterwards the pending row is cleared, so that a later
    // choice by the user is not undone.
    if (follow && *pendingRow >= 0 && *pendingRow < grid->rowCount()) {
        grid->setCurrentCell(*pendingRow, 0);
        *pendingRow = -1;
    }
}

void ShowRunningButtons(TTemplateWin* host)
{
    host->EnableButtons({TemplateButton_Stop});
    // While a run is on, the window can be neither confirmed nor cancelled with these buttons;
    // stopping comes first.
    host->DisableButtons({TemplateButton_Start, TemplateButton_StartDown, TemplateButton_StartSingle,
        TemplateButton_Cancel, TemplateButton_Ok, TemplateButton_Report, TemplateButton_Lock});
}

QPalette SelectionKeepingPalette(QPalette palette)
{
    palette.setBrush(QPalette::Inactive, QPalette::Highlight, palette.brush(QPalette::Active, QPalette::Highlight));
    palette.setBrush(
        QPalette::Inactive, QPalette::HighlightedText, palette.brush(QPalette::Active, QPalette::HighlightedText));
    return palette;
}

void KeepGridSelectionColours(QTableWidget* grid)
{
    // The grid loses the focus whenever the user works elsewhere in the window, and the selected
    // row should stay as visible as before.
    grid->setPalette(SelectionKeepingPalette(grid->palette()));
}

void SetLabelTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

void AddStatusLabels(QWidget* window, QBoxLayout* layout, QLabel** status, QLabel** error)
{
    *status = new QLabel(QStringLiteral("Остановлено"), window);
    (*status)->setObjectName(QStringLiteral("label_Status"));
    (*status)->setFont(ResultFont(10));
    *error = new QLabel(QStringLiteral("Ошибка"), window);
    (*error)->setObjectName(QStringLiteral("label_Error"));
    (*error)->setFont(ResultFont(10));
    (*error)->setWordWrap(true);
    // Both labels have the window as parent, which deletes them; the caller only receives the
    // pointers through status and error.
    layout->addWidget(*status);
    layout->addWidget(*error);
}

QTableWidget* NewDataTable(QWidget* parent)
{
    auto* table = new QTableWidget(parent);
    table->setObjectName(QStringLiteral("tableWidget_Data"));
    table->setMinimumHeight(230);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Whole rows are selected, one at a time.
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    return table;
}

void ShowStepData(QTableWidget* table, const TTestStep* step)
{
    // The table is decorated for the step in either case; a step without results then has its
    // values cleared, so that those of the step shown before do not remain. The step must not be
    // null.
    DecorateDataTable(table, step);
    if (!step->IsMeasured()) {
        ClearDataTable(table);
        return;
    }
    FillDataTable(table, step->Results().METHODID, step);
}

void ShowOkAsSave(QToolButton* ok)
{
    ok->setIcon(QIcon(QStringLiteral(":/icons/onebit_save_file.png")));
    ok->setToolTip(QStringLiteral("Сохранить измерение"));
}

void CloseResultFrame(QCloseEvent* event, TTemplateWin* frame)
{
    event->accept();
    // The error mask goes back to the idle one, since no result window is there any longer to
    // watch a run.
    if (HardwareInterface)
        HardwareInterface->ErrorMask = ErrorMask_Idle;
    // The window sits inside a dialog frame, which has to end as well or it would stay open around
    // a closed page.
    if (frame)
        frame->reject();
}

bool ConfirmCloseUnsaved()
{
    // Anything but Yes, including closing the question, counts as a refusal and keeps the results.
    return QuestionBox(QStringLiteral("Потверждение"),
               QStringLiteral("Результаты измерения не сохранены. Закрыть окно?"), TYesAnswer::LosesData)
        == QMessageBox::Yes;
}

bool ConfirmStartAgainUnsaved()
{
    return QuestionBox(QStringLiteral("Потверждение"),
               QStringLiteral("Результаты измерения не сохранены. Начать измерение заново?"), TYesAnswer::LosesData)
        == QMessageBox::Yes;
}

void TOwnUnitRun::Stop()
{
    // The flag is set before the request, so that an end reported during the call is already
    // recognised as this run's. It also covers a start that was refused, where the window still
    // waits for the end.
    Out = true;
    if (HardwareInterface)
        HardwareInterface->RequestStop();
}

bool TOwnUnitRun::IsStopping() const
{
    const TStopState stop = LinkStop();
    // A stop counts as this window's only while its own run is out and the link knows of no newer
    // run after the stop.
    return Out && stop.Holds() && !stop.HasNewerRun;
}

bool TOwnUnitRun::TakeEnd()
{
    // The end of an earlier run leaves the flag alone, so the end of this one can still be taken
    // later. Each run's end is taken once: a second call returns false.
    if (!Out || (HardwareInterface && HardwareInterface->IsEndOfEarlierRun()))
        return false;
    Out = false;
    return true;
}

void FollowLinkForOwnRun(QLabel* status, QLabel* error, bool* unitAway, const std::function<void()>& letGo)
{
    const bool away = ShowUnitLinkNotice(status, error);
    // Only the change from present to away counts. If the link is away for three calls in a row,
    // letGo runs at the first; the flag stays set until the caller clears it when the unit
    // answers.
    const bool newlyAway = away && !*unitAway;
    if (away)
        *unitAway = true;
    // Once the stop state lets the operator go, letGo runs at every call, so it must do no harm
    // when repeated.
    if (newlyAway || LinkStop().LetsOperatorGo())
        letGo();
}

void ShowLinkStopState(
    TTemplateWin* host, const TTestsScheduler* program, bool stepStarts, QLabel* status, QLabel* error)
{
    ShowUnitLinkNotice(status, error);
    // A running program manages its own buttons, so only the notice is refreshed then.
    if (!host || (program && program->IsRunning()))
        return;
    if (LinkStop().Holds())
        host->DisableButtons({TemplateButton_Start, TemplateButton_StartDown, TemplateButton_StartSingle});
    else
        OfferRunStarts(host, program, stepStarts);
}

bool TUnsavedRun::MayStartAgain()
{
    if (!Unsaved)
        return true;
    // A refusal keeps the results marked as unsaved. A consent drops the mark, so the user is not
    // asked again about the same results.
    if (!ConfirmStartAgainUnsaved())
        return false;
    Unsaved = false;
    return true;
}

bool CloseSteppedWindow(QCloseEvent* event, TTemplateWin* frame, TTestsScheduler* program, const TUnsavedRun& run,
    const std::function<void()>& stopping)
{
    // Closing during a run only asks the program to stop and keeps the window open; the user
    // closes it again once the run has ended.
    if (program && program->IsRunning()) {
        // The callback runs before the stop, so the window can prepare for an end that is reported
        // during the call.
        if (stopping)
            stopping();
        program->StopMeasurement();
        event->ignore();
        return false;
    }
    // The question about unsaved results can turn the closing down, so it comes before the event
    // is accepted and the frame is ended.
    if (!run.MayClose()) {
        event->ignore();
        return false;
    }
    CloseResultFrame(event, frame);
    return true;
}

QToolButton* MakeChartAxisButton(QWidget* parent, const QString& name, const QString& icon, bool checkable)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(QStringLiteral("..."));
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(48, 48));
    button->setCheckable(checkable);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // A parent without a layout still gets the button as a child, but then the caller has to place
    // it.
    if (auto* layout = parent->layout())
        layout->addWidget(button);
    return button;
}

QWidget* AddChartTab(QTabWidget* tabs, const QString& tabName, const QString& caption, const QString& layoutName,
    const QString& buttonsName, const QString& buttonsLayoutName)
{
    auto* page = new QWidget;
    page->setObjectName(tabName);
    auto* outer = new QVBoxLayout(page);
    // The row is found by its name ("layout_Graph") to take the chart view; the tab's own layout
    // is named after it ("gridLayout_Graph"), although it is a vertical box.
    outer->setObjectName(QStringLiteral("grid") + QString(layoutName).replace(0, 1, QLatin1Char('L')));
    outer->setContentsMargins(0, 0, 0, 0);
    // This row holds the button column and has room for the chart view, which is added to it
    // later.
    auto* inner = new QHBoxLayout;
    inner->setObjectName(layoutName);
    outer->addLayout(inner);
    auto* buttons = new QWidget(page);
    buttons->setObjectName(buttonsName);
    auto* buttonsLayout = new QVBoxLayout(buttons);
    if (!buttonsLayoutName.isEmpty())
        buttonsLayout->setObjectName(buttonsLayoutName);
    buttonsLayout->setSpacing(0);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(buttons);
    // The tab widget takes the page over, so it needs no parent when it is created. The caller
    // gets the column that MakeChartAxisButton can fill.
    tabs->addTab(page, caption);
    return buttons;
}

void ConnectAxisModeButtons(QObject* context, QToolButton* maxMin, QToolButton* max0, std::function<void(int)> apply)
{
    // The click handler holds its own copy of apply, because it outlives this call. The button has
    // already toggled when clicked arrives, so a press that releases it gives mode 0.
    const auto wire = [context, &apply](QToolButton* button, int mode) {
        QObject::connect(
            button, &QToolButton::clicked, context, [button, mode, apply] { apply(button->isChecked() ? mode : 0); });
    };
    wire(maxMin, 1);
    wire(max0, 2);
}

void ShowAxisMode(QChart* chart, int mode, double min, double max, QToolButton* maxMin, QToolButton* max0)
{
    SetValueAxisMode(chart, mode, min, max);
    // At most one button is down: mode 2 presses max0 and releases maxMin, and mode 0 releases
    // both. setChecked does not emit clicked, so the handlers wired above are not run again.
    maxMin->setChecked(mode == 1);
    max0->setChecked(mode == 2);
}

void ShowDeviceStatus(QLabel* status, QLabel* error, const TStatusStruct* record, int averages)
{
    if (ShowHardwareInitNotice(status, error))
        return;
    // Without a record the status line keeps its last text and only the error label is emptied.
    if (!record) {
        SetErrorLabelText(error, QString());
        return;
    }
    status->setText(DeviceStatusLine(*record, record->Avrgs, averages));
    SetErrorLabelText(error, record->Errors != 0 ? DeviceErrorsText(unsigned(record->Errors)) : QString());
    // The link notice comes last, because it must replace the texts just written when the unit is
    // silent or a stop is waiting.
    ShowUnitLinkNotice(status, error);
}

bool IsStepUnderway(const TTestsScheduler* program)
{
    if (!program || !program->IsRunning())
        return false;
    const TTestStep* step = program->GetStep(program->CurrentStep);
    // A held stop ends the step as far as the display goes, even if the program still counts as
    // running.
    return step && (step->IsMeasurement() || step->Kind == TTestStep::StepKind_Preliminary) && !LinkStop().Holds();
}

void ShowRunStatus(
    QLabel* status, QLabel* error, const TStatusStruct* record, int averages, const TTestsScheduler* program)
{
    // The copy is declared outside the branch because record may point to it until the labels are
    // written. The caller's record is not changed.
    TStatusStruct shown;
    // Between the measurements of a step the unit reports idle for a moment; showing that would
    // make the line flicker although the step goes on.
    if (record && record->ReportsIdle() && IsStepUnderway(program)) {
        shown = *record;
        shown.Status = DeviceState_Measuring;
        record = &shown;
    }
    ShowDeviceStatus(status, error, record, averages);
}

QString UnitNotAnsweringText()
{
    return QStringLiteral("Прибор не отвечает. Проверьте подключение прибора к сети.");
}

QString StopUnconfirmedText()
{
    return QStringLiteral("Остановка измерения: ожидание подтверждения прибора");
}

QString StopOverdueText()
{
    return QStringLiteral("Прибор не подтвердил остановку измерения. Окно можно закрыть.");
}

bool ShowUnitLinkNotice(QLabel* status, QLabel* error)
{
    if (!HardwareInterface)
        return false;
    // The stop notice and the missing answer are separate: both can show at once, one in each
    // label. With no notice the status text stays as it was.
    switch (HardwareInterface->StopState().Notice()) {
    case TStopState::Notice_Overdue:
        status->setText(StopOverdueText());
        status->show();
        break;
    case TStopState::Notice_BeingStopped:
        status->setText(StopUnconfirmedText());
        status->show();
        break;
    case TStopState::Notice_None:
        break;
    }
    // The result speaks only of the missing answer. A stop that is waiting while the unit still
    // answers writes its notice and yet returns false.
    if (!HardwareInterface->IsAnswerTimeout())
        return false;
    SetErrorLabelText(error, UnitNotAnsweringText());
    return true;
}

void ShowSavedFaults(QLabel* error, unsigned errors)
{
    // Faults of a stored measurement are shown in grey, which sets them apart from those of a live
    // run; without faults the label is hidden.
    if (errors != 0) {
        SetLabelTextColour(error, Qt::gray);
        error->setText(DeviceErrorsText(errors));
    }
    error->setVisible(errors != 0);
}

unsigned SavedErrorWord(TTestsScheduler* program)
{
    // Only steps from index 3 on are looked at, and the first measurement step among them gives
    // the errors. Without a program or such a step the word is 0.
    for (int index = 3; program && index < program->GetStepCount(); ++index) {
        const TTestStep* step = program->GetStep(index);
        if (step && step->IsMeasurement())
            return unsigned(step->Results().Errors);
    }
    return 0;
}

void DrawRowBars(QChart* chart, TResultsTable& table, int param, int row, bool rowHasData, double infinityLimit,
    const QFont& font, double* min, double* max)
{
    for (QAbstractAxis* axis : chart->axes()) {
        // removeAxis hands the axis back to the caller, so it has to be deleted here; otherwise
        // every redraw would leave the old axes behind.
        chart->removeAxis(axis);
        delete axis;
    }
    auto* categories = new QBarCategoryAxis;
    categories->setLabelsFont(font);
    chart->addAxis(categories, Qt::AlignBottom);
    auto* values = new QValueAxis;
    values->setLabelsFont(font);
    values->setTickCount(5);
    chart->addAxis(values, Qt::AlignLeft);
    QStringList captions;
    for (int channel = 0; channel < TResultsTable::ChannelCount; ++channel)
        if (table.ChannelPresent[channel])
            captions << table.ChannelName[channel];
    SetBarCategories(chart, categories, captions);
    bool any = false;
    double low = 0;
    double high = 0;
    for (int channel = 0; channel < TResultsTable::ChannelCount; ++channel) {
        if (!table.ChannelPresent[channel])
            continue;
        // Each channel gets a series of its own, because the label format applies to a whole
        // series and every bar needs its own text.
        auto* set = new QBarSet(table.ChannelName[channel]);
        set->setColor(ChannelColors[channel]);
        set->setLabelColor(Qt::black);
        set->setLabelFont(font);
        QString label;
        // A cell the grid leaves blank gets no bar either, not a bar of its placeholder 0.
        if (rowHasData && table.HasValue(row, param, channel)) {
            double value = table.Value(row, param, channel);
            // The bar says what the table's cell says, with its decimals and its "∞".
            label = ResultValueText(param, value);
            // Reported as infinite: drawn as nothing.
            if (infinityLimit > 0 && std::fabs(value) > infinityLimit)
                value = 0;
            // A value drawn as nothing is appended as 0 and also counts in the range below, while
            // its label keeps the text made before.
            set->append(value);
            // The first value sets both ends, so the starting zeros do not count. Values of 5, 3
            // and 8 give a range of 3 to 8.
            low = any ? std::min(low, value) : value;
            high = any ? std::max(high, value) : value;
            any = true;
        }
        auto* series = new QBarSeries;
        series->append(set);
        series->setLabelsVisible(true);
        series->setLabelsFormat(label);
        series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
        chart->addSeries(series);
        series->attachAxis(values);
    }
    // The limit is drawn only for a parameter with a positive norm that applies to the value
    // itself.
    if (table.Params[param].Norm > 0 && TResultsTable::NormBoundsValue(param))
        DrawLimitLines(chart, -1, 6, table.Params[param].Norm);
    // A chart without bars still needs an axis, so it gets the range 0 to 1.
    if (!any) {
        low = 0;
        high = 1;
    } else if (high == low) {
        // Equal ends would leave the axis without height. A single value of 20 gives 20 to 20.2,
        // and a single 0 gives 0 to 1.
        high = low == 0 ? low + 1 : low * 1.01;
    }
    *min = low;
    *max = high;
}

void ShowTestNameAndComment(QWidget* page, const TTestLevel* test)
{
    // A settings record carries neither: the test's own page fills them from the test as well.
    if (!page || !test)
        return;
    // The fields are found by their object names, so a page without one of them is simply filled
    // as far as it goes.
    if (auto* name = page->findChild<QLineEdit*>(QStringLiteral("lineEdit_Name")))
        name->setText(test->LevelName);
    if (auto* comment = page->findChild<QPlainTextEdit*>(QStringLiteral("plainTextEdit_Comment")))
        comment->setPlainText(test->Comment);
}

void ShowSettingsReadOnly(QWidget* host, TTestLevel* test, TObjectLevel* object, TMeasurementSettingsStruct* settings)
{
    if (!test)
        return;
    auto frame = std::make_unique<TTemplateWin>(host);
    // The test builds the page that fits its kind; a kind without one shows nothing.
    TSetupPage* page = test->CreateSetupWin(frame->ui.widgetBase);
    if (!page)
        return;
    frame->SetContent(page->PageWidget());
    // The form is filled with the settings passed in, which can differ from the test's own, for
    // example those stored with a measurement.
    page->SettingsToForm(object, settings);
    ShowTestNameAndComment(page->PageWidget(), test);
    // The frame is made read-only after the page is in place and filled, so that the setting
    // reaches the page's fields too.
    frame->SetReadOnly();
    page->PageWidget()->adjustSize();
    frame->exec();
}
