#include "resultgrids.h"

#include "appconfigstruct.h"
#include "testsscheduler.h"
#include "teststep.h"

#include <QEvent>
#include <QHeaderView>
#include <QIcon>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace {
constexpr int FirstProgramStep = 3; // entries 0 to 2 are the scheduler's own
constexpr int ChannelColumns = TResultsTable::ChannelCount;

struct TPriority {
    int Id;
    int Value;
};

void ApplyPriorities(int priorities[ResultPriorityCount], std::initializer_list<TPriority> table)
{
    for (const TPriority& entry : table)
        priorities[entry.Id] = entry.Value;
}

QTableWidgetItem* ItemAt(QTableWidget* grid, int row, int column)
{
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    return item;
}
// Set on a grid while its row captions wrap (and its rows take the height of their captions).
constexpr char CaptionsWrapProperty[] = "captionsWrap";

// The narrowest the caption column may get: its header caption in full (as it stands, a word a
// line when short of room), and the longest word of its row captions, which wrap between words
// but never within one.
int CaptionColumnFloor(const QTableWidget* grid)
{
    const QFontMetrics metrics(grid->font());
    // The cell's text margins on both sides and the grid line.
    const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) + 2;
    int widest = 0;
    for (int row = 0; row < grid->rowCount(); ++row)
        if (const QTableWidgetItem* item = grid->item(row, 0))
            for (const QString& word : item->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
                widest = std::max(widest, metrics.horizontalAdvance(word));
    return std::max(grid->horizontalHeader()->sectionSizeHint(0), widest + margin);
}

// Sizes the caption column (the row captions under "Результаты измерения"): it stretches over the
// room the channel columns leave. Short of room its long captions wrap over more lines so that the
// channel columns, sized to their phase captions and values, stay in view; only where even the
// longest word or the column's header caption does not fit beside them does the grid scroll
// sideways, never cutting a caption.
void FitCaptionColumn(QTableWidget* grid)
{
    if (grid->columnCount() == 0 || grid->isColumnHidden(0))
        return;
    QHeaderView* header = grid->horizontalHeader();
    QHeaderView* rows = grid->verticalHeader();
    const QAbstractItemView* view = grid; // the content width per column is public there
    // The column's own caption is judged on one line, and goes over one line a word short of room.
    QTableWidgetItem* caption = grid->horizontalHeaderItem(0);
    const auto setCaptionBreak = [caption](QChar from, QChar to) {
        if (caption && caption->text().contains(from))
            caption->setText(caption->text().replace(from, to));
    };
    setCaptionBreak(QLatin1Char('\n'), QLatin1Char(' '));
    int channels = 0;
    for (int column = 1; column < grid->columnCount(); ++column)
        if (!grid->isColumnHidden(column))
            channels += std::max(header->sectionSizeHint(column), view->sizeHintForColumn(column));
    const int needed = std::max(header->sectionSizeHint(0), view->sizeHintForColumn(0));
    if (grid->viewport()->width() >= channels + needed) {
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        if (grid->property(CaptionsWrapProperty).toBool()) {
            grid->setProperty(CaptionsWrapProperty, false);
            rows->setSectionResizeMode(QHeaderView::Interactive);
            for (int row = 0; row < grid->rowCount(); ++row)
                grid->setRowHeight(row, rows->defaultSectionSize());
        }
        return;
    }
    // Taller rows may bring the vertical scroll bar: its room is kept from the start, so that its
    // coming does not push the last channel out of view.
    const QScrollBar* scrollBar = grid->verticalScrollBar();
    const int reserve
        = scrollBar->isVisible() ? 0 : grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollBar);
    setCaptionBreak(QLatin1Char(' '), QLatin1Char('\n'));
    const int width = std::max(CaptionColumnFloor(grid), grid->viewport()->width() - reserve - channels);
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, width);
    grid->setWordWrap(true);
    grid->setProperty(CaptionsWrapProperty, true);
    rows->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->resizeRowsToContents();
}

// Fits the caption column again whenever the grid's view changes size: with the grid, or as its
// vertical scroll bar comes or goes. The fit runs once the resize has settled (the view's new width
// is known only then), once for any number of resizes in between.
class TCaptionColumnFitter : public QObject
{
public:
    explicit TCaptionColumnFitter(QTableWidget* grid)
        : QObject(grid)
        , Grid(grid)
        , View(grid->viewport())
    {
        setObjectName(QStringLiteral("CaptionColumnFitter"));
        View->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == View && event->type() == QEvent::Resize && !Pending) {
            Pending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    Pending = false;
                    FitCaptionColumn(Grid);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QTableWidget* Grid;
    QObject* View; // compared only: resizes come also while the grid is taken down
    bool Pending = false;
};
} // namespace

bool FillStepGrid(QTableWidget* grid, TTestsScheduler* scheduler, bool follow, int* pendingRow)
{
    if (grid->columnCount() < 1)
        grid->setColumnCount(1);
    int row = 0;
    for (int index = FirstProgramStep; index < scheduler->GetStepCount(); ++index) {
        const TTestStep* step = scheduler->GetStep(index);
        if (!step || !step->IsMeasurement())
            continue;
        if (row >= grid->rowCount())
            grid->setRowCount(row + 1);
        QTableWidgetItem* item = ItemAt(grid, row, 0);
        item->setText(TestStepText(step));
        const bool running = scheduler->IsRunning() && index == scheduler->CurrentStep;
        item->setIcon(QIcon(running  ? QStringLiteral(":/icons/onebit_20_lighting_red.png")
                : step->IsMeasured() ? QStringLiteral(":/icons/onebit_34_ok.png")
                                     : QStringLiteral(":/icons/onebit_empty.png")));
        item->setData(GridIdRole, index);
        if (follow && running && pendingRow)
            *pendingRow = row;
        ++row;
    }
    if (grid->currentRow() < 0 && grid->rowCount() > 0)
        grid->setCurrentCell(0, 0);
    return scheduler->GetMeasurementStepCount() > 1;
}

bool SelectFirstUnmeasuredStep(QTableWidget* grid, const TTestsScheduler* scheduler)
{
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QTableWidgetItem* item = grid->item(row, 0);
        const TTestStep* step = item ? scheduler->GetStep(item->data(GridIdRole).toInt()) : nullptr;
        if (step && step->IsMeasurement() && !step->IsMeasured()) {
            grid->setCurrentCell(row, 0);
            return true;
        }
    }
    return false;
}

void SetResultPriorities(int testMode, int priorities[ResultPriorityCount])
{
    for (int id = 0; id < ResultPriorityCount; ++id)
        priorities[id] = 4;
    switch (testMode) {
    case 1:
        ApplyPriorities(priorities,
            {{1, 3}, {3, 2}, {4, 7}, {5, 1}, {17, 3}, {18, 3}, {29, 7}, {50, 6}, {51, 5}, {52, 4}, {58, 6}, {59, 5},
                {60, 4}});
        break;
    case 2:
        ApplyPriorities(priorities, {{1, 4}, {3, 3}, {5, 5}, {17, 1}, {18, 1}, {62, 2}});
        break;
    case 3:
        ApplyPriorities(priorities, {{1, 5}, {2, 5}, {6, 7}, {7, 6}, {8, 7}, {9, 6}, {10, 4}, {57, 6}});
        break;
    case 4:
    case 9:
    case 12:
        ApplyPriorities(priorities,
            {{1, 8}, {2, 8}, {3, 7}, {11, 1}, {12, 7}, {13, 8}, {14, 8}, {15, 8}, {40, 4}, {53, 5}, {54, 7}, {55, 6},
                {67, 7}});
        break;
    case 5:
        ApplyPriorities(priorities, {{1, 6}, {2, 6}, {3, 6}, {11, 7}, {16, 5}, {56, 7}});
        break;
    case 8:
        ApplyPriorities(priorities, {{1, 7}, {25, 7}, {68, 7}});
        break;
    default:
        break;
    }
}

QString ResultValueText(int id, double value)
{
    const auto fixed = [value](int decimals) { return AppLocale.toString(value, 'f', decimals); };
    switch (id) {
    case 3:
        return fixed(2);
    case 4:
    case 29:
    case 50:
    case 51:
    case 52:
    case 58:
    case 59:
    case 60:
        return fixed(4);
    case 5:
    case 22:
        return fixed(0);
    case 6:
    case 7:
    case 8:
    case 9:
        // An open winding reads as a huge resistance; a huge negative one is a fault worth seeing.
        return value > 1000 ? QStringLiteral("∞") : fixed(6);
    case 33:
    case 35:
    case 48:
        return fixed(1);
    case 57:
        return std::fabs(value) > 90 ? QStringLiteral("∞") : fixed(3);
    default:
        return fixed(3);
    }
}

QColor NormColour(double norm, double value)
{
    if (norm == 0)
        return QColor(255, 255, 255);
    if (norm < value || value < -norm)
        return QColor(255, 208, 208);
    return QColor(208, 255, 208);
}

void FillResultsGrid(QTableWidget* grid, const TResultsTable& table, TTestsScheduler* scheduler, int step,
    const int priorities[ResultPriorityCount], int chosen)
{
    const TTestStep* entry = scheduler ? scheduler->GetStep(step) : nullptr;
    if (!entry || !entry->IsMeasurement() || step >= TResultsTable::MaxRows || !table.RowHasData[step]) {
        ClearResultsGrid(grid);
        return;
    }
    if (grid->columnCount() < ChannelColumns + 1)
        grid->setColumnCount(ChannelColumns + 1);
    int row = 0;
    for (int priority = MaxResultPriority; priority >= 0; --priority) {
        for (int id = 1; id < ResultPriorityCount; ++id) {
            if (table.Params[id].Id <= 0 || priorities[id] != priority)
                continue;
            if (row >= grid->rowCount())
                grid->setRowCount(row + 1);
            QTableWidgetItem* name = ItemAt(grid, row, 0);
            name->setText(ResultParamName(id));
            name->setData(GridIdRole, id);
            const double norm = table.Params[id].Norm;
            for (int channel = 0; channel < ChannelColumns; ++channel) {
                QTableWidgetItem* cell = ItemAt(grid, row, channel + 1);
                // Nothing measured is nothing judged: no placeholder 0 on the colour of a pass.
                if (table.HasValue(step, id, channel)) {
                    const double value = table.Values[step][id][channel];
                    cell->setText(ResultValueText(id, value));
                    // The colour says what the report says of the cell: the loss ratio, for one,
                    // is judged by its deviation from the factory ratio, and not at all without one.
                    double judged = 0;
                    cell->setBackground(
                        table.NormedValue(step, id, channel, &judged) ? QBrush(NormColour(norm, judged)) : QBrush());
                } else {
                    cell->setText(QString());
                    cell->setBackground(QBrush());
                }
            }
            if (chosen < 0)
                chosen = id;
            ++row;
        }
    }
    grid->setRowCount(row);
    if (row == 0)
        return;
    if (chosen > 0) {
        for (int r = 0; r < row; ++r) {
            if (grid->item(r, 0)->data(GridIdRole).toInt() == chosen) {
                grid->setCurrentCell(r, 0);
                break;
            }
        }
    } else {
        grid->setCurrentCell(0, 0);
    }
    grid->setColumnHidden(0, false);
    QHeaderView* header = grid->horizontalHeader();
    for (int channel = 0; channel < ChannelColumns; ++channel) {
        const int column = channel + 1;
        grid->setColumnHidden(column, !table.ChannelPresent[channel]);
        if (!table.ChannelPresent[channel])
            continue;
        QTableWidgetItem* caption = grid->horizontalHeaderItem(column);
        if (!caption) {
            caption = new QTableWidgetItem;
            grid->setHorizontalHeaderItem(column, caption);
        }
        caption->setText(table.ChannelName[channel]);
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    if (!grid->findChild<QObject*>(QStringLiteral("CaptionColumnFitter"), Qt::FindDirectChildrenOnly))
        new TCaptionColumnFitter(grid);
    FitCaptionColumn(grid);
}

void ClearResultsGrid(QTableWidget* grid)
{
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int column = 1; column < grid->columnCount(); ++column)
            if (QTableWidgetItem* item = grid->item(row, column)) {
                item->setText(QString());
                item->setBackground(QBrush());
            }
    for (int column = 1; column <= ChannelColumns && column < grid->columnCount(); ++column)
        grid->setColumnHidden(column, true);
}
