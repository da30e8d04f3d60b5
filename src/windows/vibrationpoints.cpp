/*
 * Holds the calculations behind a vibration measurement: where the point boxes and the scheme
 * between them go, how points and values are written, a ring that averages the latest samples, and
 * the warning text for a save. The first half of the point indices is the high side, and parity
 * picks the upper or lower row; layout and captions both rely on this numbering. The ring must be
 * sized by Reset before samples go in, and Mean depends on Count to know how far back to read.
 */
#include "vibrationpoints.h"

#include "appconfigstruct.h"
#include "constants.h"
#include "vibrationpointlist.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

QRect VibrationPointBoxRect(
    int point, bool second, int pointCount, int width, int height, int top, const QRect& current)
{
    const int half = pointCount / 2;
    if (half == 0)
        return current;
    const int cx = width / 2;
    int left = 0;
    if (point < half) {
        // High-side columns are counted outwards from the centre, so point 0 lands furthest left.
        // With 12 points and width 800, point 0 gets column 2 and left = 400 - 8 - 160 - 64 = 168,
        // while point 6 on the other side starts at 408.
        const int column = (half - 1 - point) / 2;
        left = cx - 8 - 80 * column - 64;
    } else {
        const int column = (point - half) / 2;
        left = cx + 8 + 80 * column;
    }
    int upper = 0;
    if (point % 2 == 0) {
        upper = top + (second ? 40 : 0);
    } else {
        // A second box sits 40 pixels nearer the middle than the first. For height 600 the first
        // lower box spans 563 to 599 and the second 523 to 559; an odd height is rounded down to
        // even.
        const int bottom = (height / 2) * 2 - (second ? 41 : 1);
        upper = bottom - 36;
    }
    return QRect(QPoint(left, upper), QPoint(left + 64, upper + 36));
}

QRect VibrationSchemeRect(int pointCount, bool withSecond, int width, int height, int top)
{
    const QRect whole(0, 0, width, height);
    if (pointCount / 2 == 0)
        return whole;
    // Vertical position depends only on parity, so points 0 and 1 stand for the whole upper and
    // lower rows. With height 600, top 10 and second boxes, the upper row ends at 86 and the lower
    // starts at 523, leaving 87 to 522. If the rows leave no gap, the whole area is returned.
    const QRect upper = VibrationPointBoxRect(0, withSecond, pointCount, width, height, top, QRect());
    const QRect lower = VibrationPointBoxRect(1, withSecond, pointCount, width, height, top, QRect());
    const int from = std::max(upper.bottom() + 1, 0);
    const int to = std::min(lower.top() - 1, height - 1);
    if (to < from)
        return whole;
    return QRect(0, from, width, to - from + 1);
}

QString VibrationPointCaption(int point, int pointCount, int notation)
{
    if (point < 0 || point >= pointCount)
        return QString();
    const bool highSide = point < pointCount / 2;
    int phase = 0;
    // The low side counts phases backwards, mirroring the high side: of 12 points, 4 and 5 are
    // phase 2, and so are 6 and 7, while 10 and 11 return to phase 0.
    if (pointCount != 4)
        phase = highSide ? point / 2 : (pointCount - point - 1) / 2;
    // A file may name a notation or a point count the terminal table does not have.
    const int mark = notation >= 0 && notation <= 2 ? notation : 0;
    const QString terminal = phase <= 2 ? TerminalNames2W[mark][phase][highSide ? 0 : 2] : QString();
    return terminal + QLatin1Char(' ') + (highSide ? QStringLiteral("ВН") : QStringLiteral("НН")) + QLatin1Char(' ')
        + (point % 2 == 0 ? QStringLiteral("Верх") : QStringLiteral("Низ"));
}

QString FormatVibrationValue(double value)
{
    static const QRegularExpression trailingZeros(QStringLiteral("0+$"));
    QString text = AppLocale.toString(value, 'f', 1);
    text.remove(trailingZeros);
    // Stripping zeros can leave a bare separator, "2.0" becoming "2.", so one zero is put back.
    // Both separators are checked because the locale decides which is used.
    if (text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char(',')))
        text += QLatin1Char('0');
    return text;
}

int VibrationRingSize(int averages)
{
    return averages >= 1 && averages <= TVibrationRing::MaxSize ? averages : TVibrationRing::MaxSize;
}

bool VibrationPointFinished(int averages, int made)
{
    // With averages at zero or below, a point never counts as finished, however many were made.
    return averages > 0 && made >= averages;
}

// Slot indices run from 0 to N inclusive, one more than the samples kept, because the slot at Tail
// is a gap just before the oldest sample.
void TVibrationRing::Reset(int size)
{
    N = qBound(1, size, MaxSize);
    Head = 0;
    Tail = 0;
    Empty = true;
}

void TVibrationRing::Insert(const TVibrationSample& sample)
{
    // Head moves first, then pushes Tail on if it caught up, dropping the oldest sample. With N =
    // 3 the fourth insert wraps Head to 0 and moves Tail to 1, so slots 2, 3 and 0 hold the
    // samples.
    Head = Head == N ? 0 : Head + 1;
    if (Head == Tail)
        Tail = Tail == N ? 0 : Tail + 1;
    Slots[size_t(Head)] = sample;
    Empty = false;
}

int TVibrationRing::Count() const
{
    // Head equals Tail after Reset, and the walk below would go round and report N; the flag is
    // what tells an empty ring apart.
    if (Empty)
        return 0;
    int count = 1;
    for (int slot = Head; count < N;) {
        slot = slot == 0 ? N : slot - 1;
        if (slot == Tail)
            break;
        ++count;
    }
    return count;
}

TVibrationSample TVibrationRing::Mean() const
{
    TVibrationSample mean;
    const int count = Count();
    int slot = Head;
    for (int i = 0; i < count; ++i) {
        const TVibrationSample& sample = Slots[size_t(slot)];
        mean.Rms += sample.Rms;
        for (size_t k = 0; k < mean.Spectrum.size(); ++k)
            mean.Spectrum[k] += sample.Spectrum[k];
        slot = slot == 0 ? N : slot - 1;
    }
    // An empty ring skips the division by zero and returns the sample as constructed.
    if (count > 0) {
        mean.Rms /= count;
        for (double& line : mean.Spectrum)
            line /= count;
    }
    return mean;
}

bool IsVibrationPointMeasured(const TVibrationPointList* points, int index)
{
    const TVibrationPoint* point = points ? points->Point(index) : nullptr;
    return point && point->Readed && point->Averages > 0;
}

QStringList UnmeasuredVibrationPoints(const TVibrationPointList& points, int pointCount)
{
    QStringList numbers;
    for (int index = 0; index < pointCount; ++index) {
        if (!IsVibrationPointMeasured(&points, index))
            numbers << QString::number(index + 1);
    }
    return numbers;
}

QString VibrationSaveWarning(const TVibrationPointList& points, int pointCount, double lineFrequency)
{
    const QStringList missing = UnmeasuredVibrationPoints(points, pointCount);
    QStringList low;
    QStringList noMain;
    for (int index = 0; index < pointCount; ++index) {
        const TVibrationPoint* point = points.Point(index);
        const QString number = QString::number(index + 1);
        // Skipping unmeasured points also keeps a null point from being dereferenced below.
        if (!IsVibrationPointMeasured(&points, index))
            continue;
        // A point is listed once at most: a low RMS hides the check of the main line. Exactly 0.1
        // passes both tests.
        if (point->RMS < 0.1)
            low << number;
        // Harmonic 1.0 of the vibration fundamental: the second line of the spectrum.
        else if (point->Spectrum[1] < 0.1)
            noMain << number;
    }
    const QString separator = QStringLiteral(", ");
    QString text;
    if (!missing.isEmpty())
        text += QStringLiteral("Точки ") + missing.join(separator) + QStringLiteral(" не измерены.\n");
    if (!low.isEmpty())
        text += QStringLiteral("В точках ") + low.join(separator) + QStringLiteral(" низкое значение СКЗ вибрации.\n");
    if (!noMain.isEmpty())
        text += QStringLiteral("В точках ") + noMain.join(separator)
            + QStringLiteral(" отсутствует основной сигнал с частотой ") + AppLocale.toString(2 * lineFrequency, 'f', 6)
            + QStringLiteral(" Гц.\n");
    // Empty when there is nothing to warn about.
    return text;
}
