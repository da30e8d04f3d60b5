#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// Fills count doubles from the array under key; missing entries and non-numbers read 0.
void ReadJsonDoubleArray(const QJsonObject& object, const QString& key, double* buffer, int count);

// The ISO 8601 date-time under key, or a null date-time.
QDateTime ReadJsonDateTime(const QJsonObject& object, const QString& key);

// "graph_<yyyyMMdd_hhmmss>_<index>.bin"; a negative index gives the pattern of all of them.
QString MakeGraphFileName(const QDateTime& saved, int index);

// True for a bare waveform file name "graph_*.bin": the name is later joined to a measurement
// directory, so anything with a directory part or another form is refused.
bool IsGraphFileName(const QString& name);
