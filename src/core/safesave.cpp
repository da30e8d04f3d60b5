/*
 * Saves files so that the old content stays until the new is complete: data goes to QSaveFile's
 * temporary, and the commit renames that over the target. The order is OpenSaveFile, the writes,
 * then CommitSaveFile with the byte count written; SafeSaveFile does all three for one byte array.
 * Failures are logged and returned as false.
 */
#include "safesave.h"

#include "messagebox.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

bool OpenSaveFile(QSaveFile& file)
{
    // Unbuffered, so a failed write shows in the result of write itself, not at a later flush.
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return true;
    qWarning() << "Couldn't open" << file.fileName() << "for saving:" << file.errorString();
    return false;
}

bool CommitSaveFile(QSaveFile& file, qint64 writtenSize)
{
    const QString path = file.fileName();
    // The toolkit's commit has reported success after a write that failed at close, so the
    // error is checked before and after it, and the result on disk is measured.
    if (!file.flush() || file.error() != QFileDevice::NoError || file.size() != writtenSize) {
        qWarning().noquote() << QStringLiteral("Error saveFile.commit() ") + path;
        file.cancelWriting();
        return false;
    }
    if (!file.commit() || file.error() != QFileDevice::NoError) {
        qWarning().noquote() << QStringLiteral("Error saveFile.commit() ") + path;
        return false;
    }
    // The target has already been replaced here, so unlike a failure before the commit, this one
    // does not leave the old content.
    if (QFileInfo(path).size() != writtenSize) {
        qWarning() << "Saved file" << path << "is cut short";
        return false;
    }
    return true;
}

bool SafeSaveFile(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    if (!OpenSaveFile(file))
        return false;
    // A short count and the -1 of an error both fail this test.
    if (file.write(data) != data.size()) {
        qDebug().noquote() << QStringLiteral("Invalid SaveJsonToFile() ") + path;
        file.cancelWriting();
        return false;
    }
    return CommitSaveFile(file, data.size());
}

void ShowSaveFailure(const QString& path)
{
    ShowMessage(QMessageBox::Critical, QStringLiteral("Ошибка"), QStringLiteral("Не удалось сохранить файл:\n") + path,
        QStringLiteral("OK"));
}

// Gives the target's name, or a null string for a name of another form: "a.json.AbCdEf" has 13
// characters, a dot at index 6, and yields "a.json".
QString SavedFileOfTemporary(const QString& name)
{
    constexpr int suffix = 7; // "." and six letters
    if (name.size() <= suffix || name.at(name.size() - suffix) != QLatin1Char('.'))
        return {};
    for (const QChar c : QStringView(name).right(suffix - 1)) {
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return {};
    }
    return name.chopped(suffix);
}

// Not to be run while one of these files is being saved, since its live temporary can match too.
void RemoveSaveTemporaries(const QString& dir, const QStringList& savedNames)
{
    QStringList filters;
    for (const QString& saved : savedNames)
        filters << saved + QStringLiteral(".??????");
    const QDir directory(dir);
    for (const QString& name : directory.entryList(filters, QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        // The filter's question marks match any character, so "a.json.backu1" gets this far and is
        // kept because of its digit.
        if (savedNames.contains(SavedFileOfTemporary(name)))
            QFile::remove(directory.filePath(name));
    }
}
