#pragma once

#include "progplantlevel.h"

// The program level: the database's "base" directory.
class TProgLevel : public TProgPlantLevel
{
public:
    TProgLevel(TDBLevel* parent, const QString& path, const QString& name);
};
