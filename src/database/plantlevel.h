#pragma once

#include "progplantlevel.h"

// A plant, subdivision or substation: a directory without "object.json"; plants nest.
class TPlantLevel : public TProgPlantLevel
{
public:
    TPlantLevel(TDBLevel* parent, const QString& path, const QString& name, const QByteArray& rawName = QByteArray());

    void LoadChildren() override;
    TDBLevel* Add() override;
    bool Edit() override;
};
