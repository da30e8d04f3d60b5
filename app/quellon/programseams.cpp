/*
 * Connects the subsystems at start-up. Five install calls let them register what they provide,
 * then the touch file dialog defined here goes into the database side's file dialog seam. The
 * other two functions only build names for reporting unfilled seams.
 */
#include "programseams.h"

#include "databaseseams.h"
#include "deviceseams.h"
#include "filedialog.h"
#include "resultsservices.h"
#include "setupservices.h"
#include "windowsservices.h"

namespace {
class TTouchFileDialog : public TFileDialog
{
public:
    bool GetFileName(QWidget* parent, const QString& title, const QString& filters, QString& name, bool save) override
    {
        return GetFileNameDialog(parent, title, filters, name, save);
    }
};
} // namespace

void InstallProgramSeams()
{
    InstallDeviceProvisions();
    InstallDatabaseProvisions();
    InstallSetupServices();
    InstallResultsServices();
    InstallWindowsServices();
    // Static, because the seam is given the object's address and it must outlive this function.
    static TTouchFileDialog fileDialog;
    TDatabaseSeams::FileDialog.Fill(&fileDialog);
}

QString ResultWinSeamName(TResultWinKind kind)
{
    // Indexed by the kind's integer value, so the order must follow TResultWinKind.
    static const char* const words[] = {"measurement", "cooling", "DRM", "user", "vibration"};
    return QString::fromUtf8(TDatabaseSeams::ResultWins.Name()) + QStringLiteral(": ")
        + QString::fromLatin1(words[int(kind)]);
}

QStringList SeamsStillToCome()
{
    // Every seam has its subsystem; a seam added before its subsystem is listed here.
    return {};
}
