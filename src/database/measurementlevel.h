#pragma once

#include "measurementlevelbase.h"

class TMeasurementLevel : public TMeasurementLevelBase
{
public:
    TMeasurementLevel(TDBLevel* parent, const QString& fileName);
    TMeasurementLevel(TDBLevel* parent, const QString& fileName, int listedType, const QDateTime& listedDate);

    // The browser numbers measurements by their place among the test's measurements; the file
    // names none of them (only a single-result file has a test-type caption).
    QString GetName() const override;
    void RemoveFromDisk() override;
    bool Edit() override;
    bool View() override;
};
