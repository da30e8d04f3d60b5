/*
 * Keeps test files below a temporary directory: JSON is written through the same raw write as
 * other bytes, and reading turns a file back into a JSON object.
 */
#include "tempprogramdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

TTempDir::TTempDir() = default;

QString TTempDir::Write(const QString& name, const QByteArray& data) const
{
    const QString path = FilePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(data);
    return path;
}

QString TTempDir::WriteJson(const QString& name, const QJsonObject& object) const
{
    return Write(name, QJsonDocument(object).toJson());
}

QJsonObject TTempDir::ReadJson(const QString& name) const
{
    QFile file(FilePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Bytes that are no JSON object give an empty object, like a file that does not open.
    return QJsonDocument::fromJson(file.readAll()).object();
}
