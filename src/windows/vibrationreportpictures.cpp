// The scheme pictures of the vibration diagnosis report: regions coloured point by point.
#include "vibrationreport.h"

#include <QImage>
#include <QPoint>

#include <vector>

namespace {
const QRgb OpaqueWhite = 0xFFFFFFFFu;
} // namespace

void PaintPointRegions(QImage& image, int count, const QPoint* seeds, const double* values, double warning,
    double alarm, std::uint64_t rated)
{
    if (!seeds || !values)
        return;
    for (int i = 0; i < count; ++i) {
        if (!IsPointRated(rated, i))
            continue;
        QRgb colour = qRgb(255, 0, 0);
        if (values[i] >= warning)
            colour = qRgb(0, 255, 0);
        else if (values[i] >= alarm)
            colour = qRgb(255, 255, 0);
        FloodFillWhite(image, seeds[i].x(), seeds[i].y(), colour);
    }
}

void FloodFillWhite(QImage& image, int x, int y, QRgb colour)
{
    if (!image.valid(x, y))
        return;
    // In these formats opaque white is FFFFFFFF as in ARGB; others are brought to ARGB.
    QImage::Format format = image.format();
    if (format != QImage::Format_ARGB32 && format != QImage::Format_ARGB32_Premultiplied
        && format != QImage::Format_RGB32) {
        image.convertTo(QImage::Format_ARGB32);
        format = QImage::Format_ARGB32;
    }
    if (format == QImage::Format_ARGB32_Premultiplied)
        colour = qPremultiply(colour);
    else if (format == QImage::Format_RGB32)
        colour |= 0xFF000000u;
    // White painted white would be met again and again.
    if (colour == OpaqueWhite)
        return;
    const int width = image.width();
    const int height = image.height();
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    auto pixel = [bits, stride](int px, int py) -> QRgb& { return reinterpret_cast<QRgb*>(bits + py * stride)[px]; };
    if (pixel(x, y) != OpaqueWhite)
        return;
    // Each pixel is coloured as it is queued, so none is queued twice.
    std::vector<QPoint> pending;
    pending.reserve(1024);
    pixel(x, y) = colour;
    pending.emplace_back(x, y);
    while (!pending.empty()) {
        const QPoint p = pending.back();
        pending.pop_back();
        const QPoint neighbours[] = {{p.x() - 1, p.y()}, {p.x() + 1, p.y()}, {p.x(), p.y() - 1}, {p.x(), p.y() + 1}};
        for (const QPoint& n : neighbours) {
            if (n.x() < 0 || n.y() < 0 || n.x() >= width || n.y() >= height)
                continue;
            QRgb& value = pixel(n.x(), n.y());
            if (value == OpaqueWhite) {
                value = colour;
                pending.push_back(n);
            }
        }
    }
}
