#pragma once

#include <QString>

class QWidget;
struct TUpdaterOptions;

// The finger-sized file dialog in which the operator picks a firmware file or an update archive.
class TUpdateFileDialog
{
public:
    // Starts in the removable medium when one holds anything, else in the application directory
    // (its "firmware" folder for firmware files). False when the operator cancelled.
    static bool Open(QWidget* parent, const TUpdaterOptions& options, const QString& appDir, QString& path,
        const QString& caption, const QString& filter, bool firmwareStart);
};
