#pragma once

#include "dblevel.h"
#include "measurementresultsaddstruct.h"
#include "measurementresultsstruct.h"
#include "measurementsettingsstruct.h"
#include "testtypes.h"

class TVibrationPointList;

// A saved measurement: one file "measurement_<date>_<word>.json" in its test's directory,
// carrying the settings, results and additional results of the file in memory.
class TMeasurementLevelBase : public TDBLevel, public TMeasurementSettingsStruct
{
public:
    // "Current" names the settings' current; the child cursor stays TDBLevel::Current().
    using TMeasurementSettingsStruct::Current;

    TMeasurementLevelBase(TDBLevel* parent, const QString& fileName);
    ~TMeasurementLevelBase() override;
    // As the test's listing makes it: type and date come from the file name.
    TMeasurementLevelBase(TDBLevel* parent, const QString& fileName, int listedType, const QDateTime& listedDate);

    void UpdatePath() override;
    bool View() override;

    void LoadFromJSON(const QJsonObject& json) override;
    void SaveToJSON(QJsonObject& json) override;

    TMeasurementResultsStruct Results;
    TMeasurementResultsAddStruct ResultsAdd;
    // The file is above MaxMeasurementFileSize: it is listed but never read.
    bool FileTooLarge = false;
    // Tells the operator when the file is too large to be read; true then.
    bool RefuseTooLargeFile() const;
    void ShowUnreadableFile() const;

protected:
    // Runs the result window of the given kind on this measurement, in a frame of its own.
    void ShowInResultWin(TResultWinKind kind, TVibrationPointList* points);

private:
    void Init(const QString& fileName);
    // The date of the file name replaces "SaveDateTime" at once, so it is not read.
    bool DateFromName = false;
};
