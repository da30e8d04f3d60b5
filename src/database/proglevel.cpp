/*
 * Sets up the program level's node: it starts expanded, and its action mask follows from whether
 * its directory, if it exists, can be written.
 */
#include "proglevel.h"

#include <QFileInfo>

TProgLevel::TProgLevel(TDBLevel* parent, const QString& path, const QString& name)
    : TProgPlantLevel(parent, path, name)
{
    Path = path;
    Expanded = true;
    TDBLevel::IconName = QStringLiteral("tree_ostrel");
    if (Writable) {
        const QFileInfo info(Path);
        if (info.exists())
            Writable = info.isWritable();
    }
    Actions = Writable ? 3074 : 1024;
}
