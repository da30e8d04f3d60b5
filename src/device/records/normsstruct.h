#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// The limits of one test type, JSON object "NORMS". Only the limits of the stored TestMode are
// written and read; the others keep their values.
class TNormsStruct
{
public:
    virtual ~TNormsStruct() = default;
    TNormsStruct() = default;
    TNormsStruct(const TNormsStruct&) = default;
    TNormsStruct& operator=(const TNormsStruct&) = default;

    virtual void LoadFromJSON(const QJsonObject& parent);
    virtual void SaveToJSON(QJsonObject& parent);

    // The limit keys that belong to a test type, in writing order.
    static QStringList LimitKeys(int testMode);
    // Whether these norms were chosen for tests of that type, so that their limits judge its
    // results. Norms not used (TestMode 0) belong to no type, whatever limits they still hold;
    // types that share their limits (4, 9 and 12) share their norms.
    bool NormsBelongTo(int testMode) const;

    QString Name;
    int TestMode = 0;
    double TurnsRatio_Phases = 2.0;
    double TurnsRatio_Calculated = 2.0;
    double VectorGroupCheck_Phase = 5.0;
    double WindingResistance_Phases = 2.0;
    double ShortCircuitVoltage_Psp = 5.0;
    double LossesAndNoLoadCurrent_Base = 5.0;
    double LossesAndNoLoadCurrent_Ratio = 5.0;
    double DRM_DifferentSwitchingTime = 5.0;
    double DRM_TotalSwitchingTime = 50.0;
    double DRM_DynamicResistanceJump = 50.0;
    double Vibration_Warning = 0.9;
    double Vibration_Alarm = 0.8;

private:
    double* Limit(const QString& key);
};
