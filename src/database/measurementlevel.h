#pragma once

#include "measurementlevelbase.h"

class TMeasurementLevel : public TMeasurementLevelBase
{
public:
    TMeasurementLevel(TDBLevel* parent, const QString& fileName);
    TMeasurementLevel(TDBLevel* parent, const QString& fileName, int listedType, const QDateTime& listedDate);

    void RemoveFromDisk() override;
    bool Edit() override;
    bool View() override;
};
