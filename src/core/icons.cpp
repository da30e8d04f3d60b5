/*
 * Turns picture names into pixmaps and icons and paints pictures over one another. Pixmaps are
 * kept in the application-wide QPixmapCache, under keys whose prefixes keep plain, two-layer and
 * three-layer pictures apart, so loading and painting happen only on a cache miss. Icons gather
 * the sizes in IconSizes whose files exist.
 */
#include "icons.h"

#include <QFileInfo>
#include <QPainter>
#include <QPixmapCache>

static const int IconSizes[] = {16, 22, 32, 48};

QString IconPath(const QString& name, int size)
{
    // An existing path wins whatever the size, so GetIcon given such a path adds that one file for
    // all four sizes.
    if (QFileInfo::exists(name))
        return name;
    if (size != 0)
        return QStringLiteral(":/icons/%1-%2.png").arg(name).arg(size);
    return QStringLiteral(":/icons/%1.png").arg(name);
}

QPixmap GetPixmap(const QString& name, int size)
{
    const QString key = size != 0 ? QStringLiteral("pixmap:%1:%2").arg(name).arg(size)
                                  : QStringLiteral("pixmap:%1").arg(name);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap.load(IconPath(name, size));
    // A failed load is not cached, so the next call tries the file again.
    if (!pixmap.isNull())
        QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QIcon GetIcon(const QString& name)
{
    QIcon icon;
    for (int size : IconSizes) {
        const QString path = IconPath(name, size);
        if (QFileInfo::exists(path))
            icon.addFile(path, QSize(size, size), QIcon::Normal, QIcon::Off);
    }
    return icon;
}

static QPixmap ComposePixmap(const QString& key, const QStringList& layers, int size)
{
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = QPixmap(size, size);
    // A new pixmap's content is undefined until filled; transparency lets the gaps in the layers
    // show through.
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is cached and returned.
        QPainter painter(&pixmap);
        // The first layer lies at the bottom, each later one over it.
        for (const QString& layer : layers)
            painter.drawPixmap(0, 0, GetPixmap(layer, size));
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QPixmap GetOverlayedPixmap(const QString& base, const QString& overlay, int size)
{
    return ComposePixmap(QStringLiteral("overlayed:%1:%2:%3").arg(base, overlay).arg(size), {base, overlay}, size);
}

QPixmap GetOverlayedPixmap2(const QString& base, const QString& overlay1, const QString& overlay2, int size)
{
    return ComposePixmap(QStringLiteral("overlayed2:%1:%2:%3:%4").arg(base, overlay1, overlay2).arg(size),
                         {base, overlay1, overlay2}, size);
}

QIcon GetOverlayedIcon(const QString& base, const QString& overlay)
{
    QIcon icon;
    for (int size : IconSizes) {
        // A size counts only when both pictures have it; with no such size the icon stays null.
        if (QFileInfo::exists(IconPath(base, size)) && QFileInfo::exists(IconPath(overlay, size)))
            icon.addPixmap(GetOverlayedPixmap(base, overlay, size), QIcon::Normal, QIcon::Off);
    }
    return icon;
}
