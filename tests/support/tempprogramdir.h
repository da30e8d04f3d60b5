#pragma once

#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

// A temporary directory with helpers to write and read JSON files in it.
class TTempDir
{
public:
    TTempDir();
    bool IsValid() const { return Dir.isValid(); }
    QString Path() const { return Dir.path(); }
    QString FilePath(const QString& name) const { return Dir.filePath(name); }
    // Writes raw bytes (creating parent directories) and returns the full path.
    QString Write(const QString& name, const QByteArray& data) const;
    QString WriteJson(const QString& name, const QJsonObject& object) const;
    QJsonObject ReadJson(const QString& name) const;

private:
    QTemporaryDir Dir;
};
