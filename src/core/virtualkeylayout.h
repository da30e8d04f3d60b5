#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QGridLayout;
class QIODevice;

// The parsed keyboard description and the key grids built from it, one grid per layout.
// Keys are created as children of the parent widget (the keyboard).
class TVirtualKeyLayout : public QObject
{
    Q_OBJECT
public:
    TVirtualKeyLayout(QIODevice* device, QObject* parent = nullptr);
    TVirtualKeyLayout(const QString& description, QObject* parent = nullptr);
    ~TVirtualKeyLayout() override;

    QString Locale() const { return LocaleName; }
    QStringList LayoutNames() const { return Names; }
    QList<QGridLayout*> Grids() const;
    QGridLayout* Grid(int index) const;
    int LayoutIndex(const QString& name) const { return Names.indexOf(name); }
    // The layout a switching key leads to; isSwitch tells whether the key is one.
    QString SwitchKey(const QString& key, bool* isSwitch = nullptr) const;

signals:
    void keyPressed(QString key);

private:
    void Parse(const QByteArray& data);
    QGridLayout* BuildGrid(const QJsonArray& rows);

    QString LocaleName;
    QJsonObject Description;
    QStringList Names;
    QHash<QString, QString> Spans;
    QHash<QString, QString> Icons;
    QHash<QString, QString> Switches;
    QList<QPointer<QGridLayout>> GridList;
};
