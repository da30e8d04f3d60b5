/*
 * Gives a measurement node its number in the tree, its result window and the clean-up that goes
 * with its deletion. Viewing loads the records through the base class, picks the window from the
 * test type and reads the vibration points separately when that window needs them. Deletion takes
 * the waveforms and the references held by reports before the node itself.
 */
#include "measurementlevel.h"

#include "complexreportlevel.h"
#include "databaseseams.h"
#include "databasetreelock.h"
#include "measurementfiles.h"
#include "nodeframe.h"
#include "objectlevel.h"
#include "recordhelpers.h"
#include "templatewin.h"
#include "vibrationpointlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TMeasurementLevel::TMeasurementLevel(TDBLevel* parent, const QString& fileName)
    : TMeasurementLevelBase(parent, fileName)
{
    // The base constructor has already set Actions, so the edit flag is added to it, not assigned.
    if (Writable)
        Actions |= Action_Edit;
}

TMeasurementLevel::TMeasurementLevel(
    TDBLevel* parent, const QString& fileName, int listedType, const QDateTime& listedDate)
    : TMeasurementLevelBase(parent, fileName, listedType, listedDate)
{
    if (Writable)
        Actions |= Action_Edit;
}

QString TMeasurementLevel::GetName() const
{
    // Rows count from 0, so the node at row 2 is shown with the number 3.
    return QStringLiteral("Измерение %1").arg(Row() + 1);
}

bool TMeasurementLevel::View()
{
    if (!RequireRecord())
        return false;
    TDatabaseTreeLock lock;
    const TTestTypeInfo* type = FindTestType(TestMode);
    // A test type that is unknown or has no result window of its own falls back to the general
    // measurement window.
    const TResultWinKind kind = type && type->HasResultWin ? type->ResultWin : TResultWinKind::Measurement;
    TVibrationPointList points;
    TVibrationPointList* shownPoints = nullptr;
    if (kind == TResultWinKind::Vibration) {
        // The points are not among the node's records, so the file is read a second time for them.
        // The list lives in this function and is passed on by pointer, so it must outlast the
        // window's run.
        if (!LoadVibrationMeasurementFile(this, this, &points, nullptr, nullptr)) {
            ShowUnreadableFile();
            return false;
        }
        shownPoints = &points;
    }
    ShowInResultWin(kind, shownPoints);
    return false;
}

void TMeasurementLevel::RemoveFromDisk()
{
    if (TestMode == TDevice::Test_DRM && Writable) {
        const QFileInfo file(Path);
        QDateTime date;
        // Waveforms are found by date alone, so a file whose name does not parse leaves them in
        // place.
        if (ParseMeasurementFileName(file.fileName(), nullptr, &date)) {
            QDir dir = file.absoluteDir();
            const QString pattern = MakeGraphFileName(date, -1);
            for (const QString& name : dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System))
                dir.remove(name);
        }
    }
    // Reports of the transformer must not keep pointing at a node that is about to go.
    if (auto object = FindParentOfType(typeid(TObjectLevel)); object && object->ChildrenLoaded) {
        for (TDBLevel* child : std::as_const(object->Children)) {
            if (auto report = dynamic_cast<TComplexReportLevel*>(child))
                report->ForgetMeasurement(this);
        }
    }
    // The base removal comes last, because the steps above still need the node's path and its
    // place under the parent.
    TDBLevel::RemoveFromDisk();
}
