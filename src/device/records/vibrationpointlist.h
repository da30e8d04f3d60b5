#pragma once

#include "savedjsonparameters.h"
#include "vibrationpoint.h"

#include <memory>
#include <vector>

// The measuring points of one vibration measurement, stored straight into the parent object as
// "VIBRATION_RESULTS_01", "VIBRATION_RESULTS_02", ... and "LoadPercent".
class TVibrationPointList : public TSavedJSONParameters
{
public:
    TVibrationPointList() = default;
    TVibrationPointList(const TVibrationPointList& other);
    TVibrationPointList& operator=(const TVibrationPointList& other);
    ~TVibrationPointList() override;

    virtual bool LoadPointsFromJSON(const QJsonObject& parent, int count);
    virtual void SavePointsToJSON(QJsonObject& parent, int count);

    // Deletes every point and creates count zeroed ones.
    void Resize(int count);
    int Count() const { return int(Points.size()); }
    // The point at index, or null outside the list.
    TVibrationPoint* Point(int index) const;

    static QString PointKey(int number);

    bool Loaded = false;
    std::vector<std::unique_ptr<TVibrationPoint>> Points;
    int LoadPercent = 0;
};
