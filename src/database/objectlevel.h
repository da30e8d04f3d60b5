#pragma once

#include "dblevel.h"
#include "objectparams.h"

// A transformer: a directory inside a plant holding "object.json" with its nameplate data.
// Its children are its tests and complex reports.
class TObjectLevel : public TDBLevel, public TObjectParams
{
public:
    TObjectLevel(TDBLevel* parent, const QString& path, const QString& name);

    bool SaveToDisk() override;
    void LoadChildren() override;
    void RemoveFromDisk() override;
    TDBLevel* Add() override;
    bool Edit() override;
    bool MayHaveChildren() override;

    void LoadFromJSON(const QJsonObject& json) override;
    void SaveToJSON(QJsonObject& json) override;

    // The main menu's complex-test button relies on there being no such test to add.
    TDBLevel* AddComplexTest();
};
