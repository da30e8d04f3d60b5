#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// Picture names resolve to ":/icons/<name>.png" or ":/icons/<name>-<size>.png", unless
// the name is itself the path of an existing file.
QString IconPath(const QString& name, int size);
QPixmap GetPixmap(const QString& name, int size);
QIcon GetIcon(const QString& name);
QPixmap GetOverlayedPixmap(const QString& base, const QString& overlay, int size);
QIcon GetOverlayedIcon(const QString& base, const QString& overlay);
QPixmap GetOverlayedPixmap2(const QString& base, const QString& overlay1, const QString& overlay2, int size);
