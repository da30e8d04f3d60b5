/*
 * Turns a JSON keyboard description into grids of keys and answers questions about it. Both
 * constructors end in Parse, which first fills the lookup tables for spans, icons and switching
 * keys and then has BuildGrid create a grid for each layout. Presses of all the keys come out
 * through the single keyPressed signal, carrying the key's object name. A grid belongs to nobody
 * until a widget takes it as its layout, which decides who frees it.
 */
#include "virtualkeylayout.h"

#include "appconfigstruct.h"
#include "virtualkey.h"

#include <QDebug>
#include <QGridLayout>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWidget>

TVirtualKeyLayout::TVirtualKeyLayout(QIODevice* device, QObject* parent)
    : QObject(parent)
{
    QByteArray data;
    if (device) {
        if (device->open(QIODevice::ReadOnly | QIODevice::Text)) {
            data = device->readAll();
            device->close();
        } else {
            qDebug() << "Couldn't open keyboard layout" << device->errorString();
        }
    }
    // With no device, or one that fails to open, Parse gets empty data: it logs an error and
    // leaves the object without layouts.
    Parse(data);
}

TVirtualKeyLayout::TVirtualKeyLayout(const QString& description, QObject* parent)
    : QObject(parent)
{
    Parse(description.toUtf8());
}

TVirtualKeyLayout::~TVirtualKeyLayout()
{
    // Grids the keyboard never took over still own nothing; free their keys here.
    for (const QPointer<QGridLayout>& grid : GridList) {
        // A null pointer means that the grid is already gone, deleted with its page; one with a
        // parent is freed by that parent.
        if (!grid || grid->parent())
            continue;
        while (QLayoutItem* item = grid->takeAt(0)) {
            // Deleting a layout or its items does not delete the widgets in it, so each key is
            // deleted explicitly.
            delete item->widget();
            delete item;
        }
        delete grid;
    }
}

QList<QGridLayout*> TVirtualKeyLayout::Grids() const
{
    QList<QGridLayout*> grids;
    // A grid deleted in the meantime stays in the list as null, so that positions still match
    // LayoutNames and LayoutIndex.
    for (const QPointer<QGridLayout>& grid : GridList)
        grids.append(grid);
    return grids;
}

QGridLayout* TVirtualKeyLayout::Grid(int index) const
{
    return index >= 0 && index < GridList.size() ? GridList.at(index).data() : nullptr;
}

QString TVirtualKeyLayout::SwitchKey(const QString& key, bool* isSwitch) const
{
    const auto found = Switches.constFind(key);
    if (isSwitch)
        *isSwitch = found != Switches.constEnd();
    return found != Switches.constEnd() ? found.value() : QString();
}

void TVirtualKeyLayout::Parse(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        qDebug() << "Keyboard layout:" << error.errorString();
    else
        Description = document.object();

    LocaleName = Description.value(QStringLiteral("locale")).toString();

    const QJsonValue modifiers = Description.value(QStringLiteral("modifiers"));
    if (modifiers.isArray()) {
        // This loop must run before the layouts are built, because BuildGrid reads Spans and
        // Icons. One modifier object may fill several tables, and a repeated key replaces the
        // earlier entry.
        for (const QJsonValue& value : modifiers.toArray()) {
            const QJsonObject modifier = value.toObject();
            if (modifier.contains(QStringLiteral("keyspan")))
                Spans.insert(modifier.value(QStringLiteral("keyspan")).toString(),
                    modifier.value(QStringLiteral("span")).toString());
            if (modifier.contains(QStringLiteral("icon")))
                Icons.insert(modifier.value(QStringLiteral("icon")).toString(),
                    modifier.value(QStringLiteral("path")).toString());
            if (modifier.contains(QStringLiteral("switchkey")))
                Switches.insert(modifier.value(QStringLiteral("switchkey")).toString(),
                    modifier.value(QStringLiteral("layout")).toString());
        }
    }

    for (const QJsonValue& value : Description.value(QStringLiteral("layouts")).toArray()) {
        const QJsonObject layout = value.toObject();
        // Names and GridList grow together, so an index from LayoutIndex is also the index of the
        // grid. Of two layouts with one name, LayoutIndex finds the first.
        Names.append(layout.value(QStringLiteral("name")).toString());
        GridList.append(BuildGrid(layout.value(QStringLiteral("keys")).toArray()));
    }
}

QGridLayout* TVirtualKeyLayout::BuildGrid(const QJsonArray& rows)
{
    QWidget* keyboard = qobject_cast<QWidget*>(parent());
    auto grid = new QGridLayout;
    for (int row = 0; row < rows.size(); ++row) {
        int column = 0;
        for (const QJsonValue& keyValue : rows.at(row).toArray()) {
            QString name = keyValue.toString();
            // The name is replaced before the lookups, so spans and icons for this key are found
            // under the locale's decimal point, which is also what a press reports.
            if (name == QLatin1String("decimal"))
                name = AppLocale.decimalPoint();
            int span = 1;
            const auto spanText = Spans.constFind(name);
            if (spanText != Spans.constEnd())
                span = spanText.value().toInt(); // not a number: 0
            auto key = new TVirtualKey(name, Icons.value(name), 24, 24, keyboard);
            connect(key, &TVirtualKey::keyPressed, this, [this, key]() { emit keyPressed(key->objectName()); });
            // A key with a span of 0 or less still needs a cell to be seen and pressed.
            const int width = qMax(span, 1);
            // Columns advance by the width used: keys with spans 1, 2 and 1 start at columns 0, 1
            // and 3.
            grid->addWidget(key, row, column, 1, width);
            column += width;
        }
    }
    return grid;
}
