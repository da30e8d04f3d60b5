#pragma once

#include "dblevel.h"
#include "objectparams.h"

#include <functional>

// The entries of the transformer page after the operator accepted it.
struct TObjectPageEntry {
    TObjectParams Params;
    QString Name;
    QString Comment;
};

// Runs the transformer page (filled from `shown`) over `dialogParent` until the operator cancels
// (false) or accepts a name that is free among `plant`'s children, `self` excepted, and `store`
// takes the entry (true). Where `store` refuses it (the disk did, and said so), the page stays
// with what was entered, for another try or a cancel.
bool RunObjectParamPage(QWidget* dialogParent, const TObjectParams& shown, const QString& name, const QString& comment,
    TDBLevel* plant, TDBLevel* self, const QString& caption, const std::function<bool(const TObjectPageEntry&)>& store);

// A transformer: a directory inside a plant holding "object.json" with its nameplate data.
// Its children are its tests and complex reports.
class TObjectLevel : public TDBLevel, public TObjectParams
{
public:
    TObjectLevel(TDBLevel* parent, const QString& path, const QString& name, const QByteArray& rawName = QByteArray());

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
    // The key of this transformer's record of its changers' positions (TChangerPositions).
    QString ChangerRecord() const;

private:
    // The entry of the transformer page goes into the node and its file; where the disk refuses
    // either, the operator is told and the node stays as its file has it (false).
    bool TakeEntry(const TObjectPageEntry& entry);
};
