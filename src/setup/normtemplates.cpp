/*
 * Names, finds and lists the norm templates kept as JSON files. Listing goes through NormsFiles,
 * and both fill functions load each file found, since the name and test type they use come from
 * its contents, not from the file name. They append without clearing, so calls for both
 * directories add up in one widget.
 */
#include "normtemplates.h"

#include "appconfigstruct.h"
#include "constants.h"
#include "dblevel.h"
#include "icons.h"
#include "normsstructfile.h"
#include "testlevel.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>

QString NormsProgramDir()
{
    return ProgramDir();
}

QString NormsBaseDir()
{
    return GetDatabaseDir(AppConfig).filePath(QStringLiteral("base"));
}

QString NormsFileName(int testMode, const QString& name)
{
    QString file = QStringLiteral("norms_") + TestModeFileWord(testMode) + QLatin1Char('_') + SanitizeName(name)
        + QStringLiteral(".json");
    return file.replace(QLatin1Char(' '), QLatin1Char('_'));
}

QStringList NormsFiles(const QString& dir)
{
    QStringList files;
    // An empty path would make QDir list the current directory.
    if (dir.isEmpty())
        return files;
    const QFileInfoList entries = QDir(dir).entryInfoList({NormsFilePattern}, QDir::Files, QDir::Unsorted);
    for (const QFileInfo& entry : entries)
        files << entry.absoluteFilePath();
    return files;
}

void FillNormsComboBox(const QString& dir, int testMode, QComboBox* combo)
{
    if (!combo)
        return;
    for (const QString& path : NormsFiles(dir)) {
        TNormsStructFile norms;
        if (norms.LoadFromFile(path) && norms.TestMode == testMode)
            combo->addItem(norms.Name, path);
    }
}

void FillNormsListWidget(const QString& dir, QListWidget* list)
{
    if (!list)
        return;
    for (const QString& path : NormsFiles(dir)) {
        TNormsStructFile norms;
        if (!norms.LoadFromFile(path) || norms.TestMode == 0)
            continue;
        // Constructed with the list as parent, the item is appended to it and owned by it.
        auto* item = new QListWidgetItem(QIcon(GetPixmap(TestTypeIconName(norms.TestMode), 0)), norms.Name, list);
        item->setData(Qt::UserRole, path);
    }
}

// Expects a bare file name: QDir::filePath returns an absolute path unchanged, which would bypass
// both directories.
bool NormsFileExists(const QString& fileName)
{
    return QFileInfo::exists(QDir(NormsProgramDir()).filePath(fileName))
        || QFileInfo::exists(QDir(NormsBaseDir()).filePath(fileName));
}
