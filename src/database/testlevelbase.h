#pragma once

#include "dblevel.h"
#include "measurementsettingsstruct.h"

#include <QJsonObject>

// A test: a subdirectory of its transformer holding "settings.json" with the measurement
// settings and norms. Its children are its saved measurements.
class TTestLevelBase : public TDBLevel, public TMeasurementSettingsStruct
{
public:
    // "Current" names the settings' current; the child cursor stays TDBLevel::Current().
    using TMeasurementSettingsStruct::Current;
    // The key of the test's name in its "settings.json".
    static const QString NameKey;

    TTestLevelBase(TDBLevel* parent, const QString& path, const QString& name);

    virtual void SetTestType(int type);
    void LoadFromJSON(const QJsonObject& json) override;
    void SaveToJSON(QJsonObject& json) override;
    virtual QString IconName(int type) const;
    virtual bool StartTest();

    bool SaveToDisk() override;
    void LoadChildren() override;
    void RemoveFromDisk() override;
    bool MayHaveChildren() override;

protected:
    // The body of the constructors, reading "settings.json" from the file, or from its content
    // when the caller has read it already (the transformer's listing does, to tell tests apart).
    TTestLevelBase(TDBLevel* parent, const QString& path, const QString& name, const QJsonObject* content,
        const QByteArray& rawName = QByteArray());
};
