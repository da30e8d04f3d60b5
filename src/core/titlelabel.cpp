/*
 * Draws the label's text itself, line by line, in place of QLabel's own painting. Lines breaks the
 * text for a width with QTextLayout, ShownLines cuts that list to what the height holds, and
 * paintEvent places and draws what remains. The size hint counts lines with the same breaking, so
 * a change of width has to make the layout ask for it again.
 */
#include "titlelabel.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>

TTitleLabel::TTitleLabel(QWidget* parent)
    : QLabel(parent)
{
    setWordWrap(true);
}

QStringList TTitleLabel::Lines(int width) const
{
    QStringList lines;
    const QString content = text();
    if (content.isEmpty() || width <= 0)
        return lines;
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(content, font());
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << content.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// The result is at least 1 even for a label lower than one line; ShownLines relies on that when it
// takes fit - 1.
int TTitleLabel::LinesInRoom() const
{
    return qMax(1, contentsRect().height() / qMax(1, fontMetrics().lineSpacing()));
}

QStringList TTitleLabel::ShownLines(bool* cut) const
{
    const int width = contentsRect().width();
    QStringList lines = Lines(width);
    const int fit = LinesInRoom();
    if (cut)
        *cut = lines.size() > fit;
    if (lines.size() <= fit)
        return lines;
    // The last line shown takes what is left of the text, cut short.
    const QString rest = lines.mid(fit - 1).join(QLatin1Char(' '));
    lines = lines.mid(0, fit - 1);
    lines << fontMetrics().elidedText(rest, Qt::ElideRight, width);
    return lines;
}

QSize TTitleLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // Before the label has a width of its own, QLabel's hint stands in, since Lines returns
    // nothing for a width of 0.
    const int width = contentsRect().width() > 0 ? contentsRect().width() : QLabel::sizeHint().width();
    const int lines = qMax(1, int(Lines(width).size()));
    return {minimumSizeHint().width(), lines * fontMetrics().lineSpacing() + margins.top() + margins.bottom()};
}

QSize TTitleLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return {fontMetrics().averageCharWidth() * 10, fontMetrics().lineSpacing() + margins.top() + margins.bottom()};
}

void TTitleLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // Another width takes another number of lines.
    if (event->size().width() != event->oldSize().width())
        updateGeometry();
}

void TTitleLabel::paintEvent(QPaintEvent*)
{
    bool cut = false;
    const QStringList lines = ShownLines(&cut);
    const QString tip = cut ? text() : QString();
    // Setting a tip sends a change event, so repaints with the same tip leave it alone.
    if (toolTip() != tip)
        setToolTip(tip);
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect room = contentsRect();
    const int step = fontMetrics().lineSpacing();
    const int height = int(lines.size()) * step;
    int top = room.top();
    // In a room 100 high, three lines of 20 start 20 below its top when centred and 40 below when
    // set to the bottom.
    if (alignment() & Qt::AlignVCenter)
        top += (room.height() - height) / 2;
    else if (alignment() & Qt::AlignBottom)
        top += room.height() - height;
    const Qt::Alignment across = alignment() & Qt::AlignHorizontal_Mask;
    for (const QString& line : lines) {
        painter.drawText(QRect(room.left(), top, room.width(), step), int(across | Qt::AlignVCenter), line);
        top += step;
    }
}
