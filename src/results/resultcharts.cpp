#include "resultcharts.h"

#include "chart.h"
#include "chartview.h"
#include "resultstable.h"
#include "testsscheduler.h"

#include <QBarCategoryAxis>
#include <QCategoryAxis>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMap>
#include <QValueAxis>
#include <QWidget>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

const QColor ChannelColors[6] = {
    QColor(221, 221, 0),
    QColor(0, 221, 0),
    QColor(255, 0, 0),
    QColor(221, 221, 0),
    QColor(0, 221, 0),
    QColor(255, 0, 0),
};

namespace {
constexpr int ReportChartWidth = 630;
constexpr int ReportChartHeight = 340;

// Replaces the chart's first axis of that alignment's orientation by `axis`.
void ReplaceAxis(QChart* chart, QAbstractAxis* axis, Qt::Alignment alignment)
{
    QAbstractAxis* old = alignment == Qt::AlignBottom ? FirstHorizontalAxis(chart) : FirstVerticalAxis(chart);
    if (old) {
        chart->removeAxis(old);
        delete old;
    }
    axis->setLabelsFont(chart->font());
    chart->addAxis(axis, alignment);
}

QValueAxis* NewValueAxis(QChart* chart, int ticks, Qt::Alignment alignment)
{
    auto* axis = new QValueAxis();
    axis->setTickCount(ticks);
    ReplaceAxis(chart, axis, alignment);
    return axis;
}

QLineSeries* NewChannelSeries(const TResultsTable* table, int channel)
{
    auto* series = new QLineSeries();
    series->setName(table->ChannelName[channel]);
    series->setPointsVisible(true);
    QPen pen(ChannelColors[channel]);
    pen.setWidth(channel < 3 ? 4 : 2);
    series->setPen(pen);
    return series;
}

void AttachSeries(QChart* chart, QLineSeries* series, QAbstractAxis* x, QAbstractAxis* y)
{
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

// Without points 0 to 1; a flat curve gets a span of 1 %.
void FinishValueRange(double& yMin, double& yMax)
{
    if (yMin > yMax) {
        yMin = 0;
        yMax = 1;
    } else if (yMin == yMax) {
        if (yMin == 0)
            yMax = 1;
        else
            yMax = yMin * 1.01;
    }
}

template <typename T> void Report(T* out, T value)
{
    if (out)
        *out = value;
}
} // namespace

void SetValueAxisMode(QChart* chart, int mode, double min, double max)
{
    auto* axis = qobject_cast<QValueAxis*>(FirstVerticalAxis(chart));
    if (!axis)
        return;
    double lo = min;
    double hi = max;
    if (mode == 2) {
        if (max >= 0 && min < 0) {
            const double m = qMax(std::fabs(min), std::fabs(max));
            lo = -m;
            hi = m;
        } else if (max <= 0) {
            hi = 0;
        } else {
            lo = 0;
        }
    }
    SetAxisRange(axis, 0, lo, hi);
}

void DrawLimitLines(QChart* chart, double xFrom, double xTo, double limit)
{
    if (!chart)
        return;
    QPen pen(QBrush(Qt::red), 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    QAbstractAxis* x = FirstHorizontalAxis(chart);
    QAbstractAxis* y = FirstVerticalAxis(chart);
    for (const double level : {limit, -limit}) {
        auto* line = new QLineSeries();
        line->setPointsVisible(false);
        line->setPen(pen);
        line->append(xFrom, level);
        line->append(xTo, level);
        chart->addSeries(line);
        if (x)
            line->attachAxis(x);
        if (y)
            line->attachAxis(y);
        const QList<QLegendMarker*> markers = chart->legend()->markers(line);
        if (!markers.isEmpty())
            markers.first()->setVisible(false);
    }
}

bool DrawFrslChart(QChart* chart, TResultsTable* table, int id, double* xMin, double* xMax, double* yMin, double* yMax)
{
    if (!chart)
        return false;
    chart->removeAllSeries();
    if (id < 1 || id >= TResultsTable::ParamCount || !table)
        return false;
    chart->setTitle(ResultParamName(id));

    auto* xAxis = NewValueAxis(chart, 10, Qt::AlignBottom);
    xAxis->setLabelFormat(QStringLiteral("%.0fГц"));
    QValueAxis* yAxis = NewValueAxis(chart, 5, Qt::AlignLeft);

    double x0 = DBL_MAX;
    double x1 = 0;
    double y0 = DBL_MAX;
    double y1 = -DBL_MAX;
    for (int c = 0; c < TResultsTable::ChannelCount; ++c) {
        if (!table->ChannelPresent[c])
            continue;
        QLineSeries* series = NewChannelSeries(table, c);
        for (int r = 3; r < qMin(table->RowCount, TResultsTable::MaxRows); ++r) {
            // A point needs both its values: a unit that reports no frequency gives a row no place
            // on the axis, not one at 0 Hz.
            if (!table->RowHasData[r] || table->RowTestMode[r] != 9 || !table->HasValue(r, id, c)
                || !table->HasValue(r, ResultParam_Frequency, c))
                continue;
            const double x = table->Value(r, ResultParam_Frequency, c);
            const double y = table->Value(r, id, c);
            series->append(x, y);
            x0 = qMin(x0, x);
            x1 = qMax(x1, x);
            y0 = qMin(y0, y);
            y1 = qMax(y1, y);
        }
        AttachSeries(chart, series, xAxis, yAxis);
    }
    FinishValueRange(y0, y1);
    if (x1 == 0)
        x0 = x1 = 0;
    SetAxisRange(xAxis, 0, x0, x1);
    const double norm = table->Params[id].Norm;
    if (norm > 0)
        DrawLimitLines(chart, x0, x1, norm);
    Report(xMin, x0);
    Report(xMax, x1);
    Report(yMin, y0);
    Report(yMax, y1);
    return true;
}

bool DrawTapChart(
    QChart* chart, TResultsTable* table, int id, int* firstGroup, int* lastGroup, double* yMin, double* yMax)
{
    if (!chart)
        return false;
    chart->removeAllSeries();
    chart->setTitle(ResultParamName(id));
    const double limit = TResultsTable::InfinityLimit(id);

    auto* xAxis = new QCategoryAxis();
    xAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    ReplaceAxis(chart, xAxis, Qt::AlignBottom);
    QValueAxis* yAxis = NewValueAxis(chart, 5, Qt::AlignLeft);

    int first = INT_MAX;
    int last = 0;
    double y0 = DBL_MAX;
    double y1 = -DBL_MAX;
    QMap<int, QString> labels;
    const bool validId = table && id >= 0 && id < TResultsTable::ParamCount;
    for (int c = 0; table && c < TResultsTable::ChannelCount; ++c) {
        if (!table->ChannelPresent[c])
            continue;
        QLineSeries* series = NewChannelSeries(table, c);
        for (int r = 3; r < qMin(table->RowCount, TResultsTable::MaxRows); ++r) {
            // A row without a label has no known place on the axis yet (a cooling row before its
            // measurement, whose time it is): the chart spans the rows that have one.
            if (!table->RowHasData[r] || table->RowLabel[r].isEmpty())
                continue;
            const int group = table->RowGroup[r];
            first = qMin(first, group);
            last = qMax(last, group);
            labels[group] = table->RowLabel[r];
            // A cell the results grid leaves blank is no point either, not one at its placeholder 0.
            if (!validId || !table->HasValue(r, id, c))
                continue;
            double y = table->Value(r, id, c);
            // An open circuit is drawn at 0 rather than stretching the axis.
            if (limit > 0 && std::fabs(y) > limit)
                y = 0;
            series->append(group, y);
            y0 = qMin(y0, y);
            y1 = qMax(y1, y);
        }
        AttachSeries(chart, series, xAxis, yAxis);
    }
    if (first == INT_MAX) {
        first = last = 1;
        xAxis->setRange(0, 2);
    } else {
        xAxis->setRange(first - 1, last + 1);
    }
    xAxis->setStartValue(0);
    const double norm = validId && TResultsTable::NormBoundsValue(id) ? table->Params[id].Norm : 0;
    if (norm > 0)
        DrawLimitLines(chart, first - 1, last + 1, norm);

    AppendGroupLabels(chart, xAxis, labels);

    FinishValueRange(y0, y1);
    Report(firstGroup, first);
    Report(lastGroup, last);
    Report(yMin, y0);
    Report(yMax, y1);
    return true;
}

void AppendGroupLabels(QChart* chart, QCategoryAxis* axis, QMap<int, QString> labels)
{
    // Equal labels of different groups would make one category of two: later ones get blanks.
    for (auto it = labels.begin(); it != labels.end(); ++it) {
        for (auto later = std::next(it); later != labels.end(); ++later)
            if (later.value() == it.value())
                later.value() += QLatin1Char(' ');
    }
    // The chart shares the axis width out evenly among the categories and one more, and cuts a
    // label longer than its share. Before the chart has been laid out its plot area is unknown:
    // its size, or a narrow screen chart's, stands in then.
    const QFontMetrics metrics(axis->labelsFont());
    int widest = 0;
    for (const QString& label : std::as_const(labels))
        widest = std::max(widest, metrics.horizontalAdvance(label));
    const double needed = widest + 2 * metrics.averageCharWidth() + 10;
    double width = chart->plotArea().width();
    if (width < 200)
        width = chart->size().width() - 120;
    if (width < 200)
        width = 480;
    const int count = int(labels.size());
    int every = 1;
    while (every < count && ((count + every - 1) / every + 1) * needed > width)
        ++every;
    int index = 0;
    for (auto it = labels.constBegin(); it != labels.constEnd(); ++it, ++index)
        if (index % every == 0)
            axis->append(it.value(), it.key());
}

namespace {
// The captions a bar axis shows, kept on the axis for its re-wrapping.
constexpr char BarCaptionsProperty[] = "barCaptions";

// A caption as an axis label (rich text): its own line breaks kept, its words wrapped into lines
// no wider than width where they can be. Whether every line fits goes to *fits.
QString WrappedLabel(const QString& caption, const QFontMetrics& metrics, double width, bool* fits)
{
    QStringList lines;
    for (const QString& line : caption.split(QLatin1Char('\n'))) {
        QString current;
        for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString longer = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
            if (!current.isEmpty() && metrics.horizontalAdvance(longer) > width) {
                lines << current;
                current = word;
            } else {
                current = longer;
            }
        }
        lines << current;
    }
    for (QString& line : lines) {
        if (metrics.horizontalAdvance(line) > width)
            *fits = false;
        line = line.toHtmlEscaped();
    }
    return lines.join(QStringLiteral("<br>"));
}

void WrapBarCategories(QChart* chart, QBarCategoryAxis* axis)
{
    const QStringList captions = axis->property(BarCaptionsProperty).toStringList();
    if (captions.isEmpty())
        return;
    // Each category has its share of the plot's width; a label's text item takes a margin on
    // either side. Before the chart has been laid out its own width stands in for the plot's.
    double plot = chart->plotArea().width();
    if (plot < 100)
        plot = chart->size().width() - 120;
    if (plot < 100)
        plot = 480;
    const QFontMetrics metrics(axis->labelsFont());
    const double width = plot / captions.size() - 12;
    bool fits = true;
    QStringList labels;
    for (const QString& caption : captions)
        labels << WrappedLabel(caption, metrics, width, &fits);
    // The axis would cut lines that fit the category (it keeps a wider margin than the overlap of
    // neighbours needs) and hide a line that does not: lines that fit are drawn whole, a word
    // wider than its category is cut.
    axis->setTruncateLabels(!fits);
    if (labels != axis->categories())
        axis->setCategories(labels);
}
} // namespace

void SetBarCategories(QChart* chart, QBarCategoryAxis* axis, const QStringList& captions)
{
    const bool following = axis->property(BarCaptionsProperty).isValid();
    axis->setProperty(BarCaptionsProperty, captions);
    WrapBarCategories(chart, axis);
    // The plot area changes in the midst of the chart's layout, which new labels lay out again:
    // the labels follow it once that is done.
    if (!following)
        QObject::connect(
            chart, &QChart::plotAreaChanged, axis, [chart, axis] { WrapBarCategories(chart, axis); },
            Qt::QueuedConnection);
}

QPixmap RenderReportChart(TResultsTable* table, QWidget* fontSource, int id)
{
    if (!table || id == 0)
        return QPixmap();
    if (!table->IsFrsl && !(table->Scheduler && table->Scheduler->GetMeasurementStepCount() > 0))
        return QPixmap();

    QFont font = fontSource ? fontSource->font() : QFont();
    font.setPointSize(10);

    auto* chart = new Chart();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setTitleFont(font);
    chart->setFont(font);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setLocalizeNumbers(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
    chart->legend()->setFont(font);
    chart->legend()->setVisible(true);

    // The view owns the chart; both go when the function returns.
    ChartView view(chart, nullptr);
    SetupChartView(&view, nullptr);
    view.setGeometry(0, 0, ReportChartWidth, ReportChartHeight);
    view.setRenderHint(QPainter::Antialiasing, true);
    view.setFont(font);

    double yMin = 0;
    double yMax = 0;
    bool drawn = false;
    if (table->IsFrsl) {
        double xMin = 0;
        double xMax = 0;
        drawn = DrawFrslChart(chart, table, id, &xMin, &xMax, &yMin, &yMax);
    } else {
        int firstGroup = 0;
        int lastGroup = 0;
        drawn = DrawTapChart(chart, table, id, &firstGroup, &lastGroup, &yMin, &yMax);
    }
    if (drawn)
        SetValueAxisMode(chart, 1, yMin, yMax);
    return view.grab();
}
