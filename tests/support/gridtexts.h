#pragma once

#include <QStringList>

class QTableWidget;

// The texts of a grid's shown cells, row by row, cells joined by "|" (a hidden column reads empty).
QStringList GridTexts(const QTableWidget* grid);
