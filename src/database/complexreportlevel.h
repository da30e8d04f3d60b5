#pragma once

#include "databaseseams.h"
#include "dblevel.h"
#include "savedjsonparameters.h"

#include <QList>

class TMeasurementLevel;
class TObjectLevel;

// An entry of a report file: a test type and its measurement file as "test directory/file",
// relative to the transformer's directory.
struct TReportEntry {
    int Type = 0;
    QString Measurement;
};

// A complex report: a saved choice of measurements of one transformer, the file
// "report_<yyyyMMdd_hhmmss>.json" in the transformer's directory.
class TComplexReportLevel : public TDBLevel, public TSavedJSONParameters
{
public:
    TComplexReportLevel(TDBLevel* parent, const QString& path, const QString& name);
    ~TComplexReportLevel() override;

    void UpdatePath() override;
    TDBLevel* Add() override;
    bool Edit() override;
    bool View() override;

    void LoadFromJSON(const QJsonObject& json) override;
    void SaveToJSON(QJsonObject& json) override;

    // Drops every entry of the selection that points at the measurement; the file keeps it.
    void ForgetMeasurement(const TMeasurementLevel* measurement);
    TObjectLevel* Object() const;
    // Names to the operator the entries of the file that the tree does not have, and says what
    // becomes of them; nothing when there are none.
    void TellMissingEntries(const QString& consequence) const;

    TReportSelection Selection;
    // Entries of the file that name no measurement of the tree: the file keeps them until the
    // operator, told of them, saves the report.
    QList<TReportEntry> MissingEntries;
    int Winding = 0;
    bool Phase[3] = {};
    int TransformerConstruction = 0;
    bool Test[5] = {};
};

// Rewrites the entries of the object's report files that take measurements from the test
// directory oldDir so that they name newDir; everything else in the files stays. All or nothing:
// when one file cannot be written, those rewritten before get their old content back (false).
bool MoveReportEntries(TObjectLevel* object, const QString& oldDir, const QString& newDir);

// "report_<yyyyMMdd_hhmmss>.json".
QString MakeReportFileName(const QDateTime& date);
// The path of a new report file in directory; a second already used by a report is never used
// again: date moves on to the next free second.
QString FreeReportFilePath(const QString& directory, QDateTime* date);
// Lets the operator compose a new report of the object (pre-filled from pattern) and saves it;
// the new node, or null when cancelled, nothing was chosen or the file could not be written.
TComplexReportLevel* CreateComplexReport(TObjectLevel* object, const TComplexReportLevel* pattern);
