#pragma once

#include "databaseseams.h"
#include "dblevel.h"
#include "savedjsonparameters.h"

class TMeasurementLevel;
class TObjectLevel;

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

    // Drops every entry of the selection that points at the measurement.
    void ForgetMeasurement(const TMeasurementLevel* measurement);
    TObjectLevel* Object() const;

    TReportSelection Selection;
    int Winding = 0;
    bool Phase[3] = {};
    int TransformerConstruction = 0;
    bool Test[5] = {};
};

// "report_<yyyyMMdd_hhmmss>.json".
QString MakeReportFileName(const QDateTime& date);
// The path of a new report file in directory; a second already used by a report is never used
// again: date moves on to the next free second.
QString FreeReportFilePath(const QString& directory, QDateTime* date);
// Lets the operator compose a new report of the object (pre-filled from pattern) and saves it;
// the new node, or null when cancelled, nothing was chosen or the file could not be written.
TComplexReportLevel* CreateComplexReport(TObjectLevel* object, const TComplexReportLevel* pattern);
