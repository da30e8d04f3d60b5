#include "safesave.h"

#include "messagebox.h"

#include <QDebug>
#include <QFileInfo>
#include <QSaveFile>

bool OpenSaveFile(QSaveFile& file)
{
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
