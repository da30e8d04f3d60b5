#pragma once

#include "dblevel.h"
#include "diskpath.h"

// Common base of the program level and the plants: their children are plant directories.
class TProgPlantLevel : public TDBLevel
{
public:
    using TDBLevel::TDBLevel;

    void LoadChildren() override;
    bool AddSubdivision() override;
    bool MayHaveChildren() override;

protected:
    // The subdirectories of the node's directory (hidden ones left out), split into plants and
    // transformers (those holding "object.json"), in one pass over the directory.
    void ListSubdirectories(QList<TDiskEntry>* plants, QList<TDiskEntry>* objects) const;
};
