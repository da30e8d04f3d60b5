#pragma once

#include <QColor>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QBarCategoryAxis;
class QCategoryAxis;
class QChart;
class QWidget;
class TResultsTable;

// Colours of the six result channels: A and a, B and b, C and c.
extern const QColor ChannelColors[6];

// Range of the chart's first vertical value axis: mode 2 keeps zero on the axis (symmetric when
// the data lie on both sides of it); any other mode takes min to max.
void SetValueAxisMode(QChart* chart, int mode, double min, double max);
// The dashed norm lines at +limit and -limit, kept out of the legend.
void DrawLimitLines(QChart* chart, double xFrom, double xTo, double limit);
// Parameter id over the FRSL frequencies, a point where both were measured; false for an id below 1.
bool DrawFrslChart(QChart* chart, TResultsTable* table, int id, double* xMin, double* xMax, double* yMin, double* yMax);
// Parameter id over the rows' link groups, labelled by the rows' labels; a row without a label
// is left off the axis.
bool DrawTapChart(
    QChart* chart, TResultsTable* table, int id, int* firstGroup, int* lastGroup, double* yMin, double* yMax);
// The groups' labels on the chart's category axis, each at its group's value; equal labels are
// told apart by trailing blanks. Where the axis is too narrow for every label whole, only every
// n-th group is labelled, since the chart would cut each label down to its first character.
void AppendGroupLabels(QChart* chart, QCategoryAxis* axis, QMap<int, QString> labels);
// Puts the captions on a bar chart's category axis, a category a bar, each read whole below its
// bar: a caption keeps its own line breaks and wraps between words into its bar's share of the
// plot, as the grids wrap theirs, again whenever the plot changes its width.
void SetBarCategories(QChart* chart, QBarCategoryAxis* axis, const QStringList& captions);
// The chart of parameter id as a 630 x 340 report picture; null without measurements.
QPixmap RenderReportChart(TResultsTable* table, QWidget* fontSource, int id);
