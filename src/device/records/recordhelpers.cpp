/*
 * Reads number arrays and date-times from JSON, and builds and checks the names of waveform files.
 */
#include "recordhelpers.h"

#include <QJsonArray>
#include <QRegularExpression>

void ReadJsonDoubleArray(const QJsonObject& object, const QString& key, double* buffer, int count)
{
    // Zeroing first means no old value survives a short or missing array: for a count of 3, [1,
    // "x"] gives 1, 0, 0.
    for (int i = 0; i < count; ++i)
        buffer[i] = 0.0;
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return;
    const QJsonArray array = value.toArray();
    const int n = qMin(count, int(array.size()));
    for (int i = 0; i < n; ++i)
        buffer[i] = array.at(i).isDouble() ? array.at(i).toDouble() : 0.0;
}

QDateTime ReadJsonDateTime(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return QDateTime();
    return QDateTime::fromString(value.toString(), Qt::ISODate);
}

QString MakeGraphFileName(const QDateTime& saved, int index)
{
    const QString date = saved.toString(QStringLiteral("yyyyMMdd_hhmmss"));
    if (index < 0)
        return QStringLiteral("graph_%1_*.bin").arg(date);
    return QStringLiteral("graph_%1_%2.bin").arg(date).arg(index);
}

bool IsGraphFileName(const QString& name)
{
    // Both slash kinds are excluded and both ends anchored, so a path such as "graph_a/b.bin" does
    // not match. The pattern is static and built once.
    static const QRegularExpression pattern(QStringLiteral("^graph_[^/\\\\]*\\.bin$"));
    return pattern.match(name).hasMatch();
}
