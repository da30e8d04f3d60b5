#pragma once

#include <QChart>

// The chart of every result, waveform and report chart of the program.
class Chart : public QChart
{
    Q_OBJECT
public:
    explicit Chart(QGraphicsItem* parent = nullptr, Qt::WindowFlags flags = {});
};
