#pragma once

#include "dblevel.h"
#include "measurementresultsaddstruct.h"
#include "measurementresultsstruct.h"
#include "measurementsettingsstruct.h"
#include "testtypes.h"

class TVibrationPointList;

// A saved measurement: one file "measurement_<date>_<word>.json" in its test's directory.
// A node made by the test's listing reads only what the tree shows of its file (the comment and
// the type caption); the settings, results and additional results follow on first use
// (LoadRecord), which viewing and saving the node do themselves.
class TMeasurementLevelBase : public TDBLevel, public TMeasurementSettingsStruct
{
public:
    // "Current" names the settings' current; the child cursor stays TDBLevel::Current().
    using TMeasurementSettingsStruct::Current;

    // Reads the whole file at once.
    TMeasurementLevelBase(TDBLevel* parent, const QString& fileName);
    ~TMeasurementLevelBase() override;
    // As the test's listing makes it: type and date come from the file name, the caption from
    // the file, and the records only when first needed.
    TMeasurementLevelBase(TDBLevel* parent, const QString& fileName, int listedType, const QDateTime& listedDate);

    void UpdatePath() override;
    bool View() override;

    void LoadFromJSON(const QJsonObject& json) override;
    // Both read the records first, so that nothing is written from a node that has not read them.
    void SaveToJSON(QJsonObject& json) override;
    bool SaveToFile(const QString& fileName) override;

    // Reads the settings and results of the file unless they are read already; false when the file
    // cannot be read (missing, above MaxMeasurementFileSize or damaged), leaving the records as they
    // were. The caption the tree shows (name, date, comment, type) stays as the node has it.
    bool LoadRecord();
    bool RecordLoaded() const { return HasRecord; }
    // After the file was rewritten: the records are read again on their next use.
    void ForgetRecord() { HasRecord = false; }

    TMeasurementResultsStruct Results;
    TMeasurementResultsAddStruct ResultsAdd;
    void ShowUnreadableFile() const;

protected:
    // LoadRecord, telling the operator when the file cannot be read.
    bool RequireRecord();
    // Runs the result window of the given kind on this measurement, in a frame of its own.
    void ShowInResultWin(TResultWinKind kind, TVibrationPointList* points);

private:
    void Init();
    bool HasRecord = false;
    // The caption has been taken from the file; reading the records later leaves it alone.
    bool HasCaption = false;
};
