#pragma once

#include "dbtestkit.h"
#include "measurementsettingsstruct.h"
#include "objectlevel.h"
#include "templatewin.h"
#include "tempprogramdir.h"

#include <QStringList>

#include <memory>

// Shared by the tests of the settings pages: a page in a frame of its own, transformer nodes
// outside a database, and records that show which fields a page writes.

template <typename Page> struct TPageFrame {
    std::unique_ptr<TTemplateWin> Frame = std::make_unique<TTemplateWin>();
    Page* Win = new Page(Frame->ui.widgetBase);
    TPageFrame() { Frame->SetContent(Win); }
};

// Norm templates of a test's own: a program directory and a database whose "base" exists.
struct TNormDirs {
    TDatabaseEnv Db;
    TTempDir Program;
    TNormDirs();
    ~TNormDirs();
    QString Base() const;
    // Writes a template file into dir; returns its path.
    QString WriteTemplate(const QString& dir, const QString& file, int type, const QString& name, double limit0,
        double limit1 = 5.0) const;
};

// A transformer node with this nameplate, in no database.
std::unique_ptr<TObjectLevel> TransformerNode(const TObjectParams& nameplate);

// A settings record whose every field (norms included) holds a value no page writes.
void FillWithSentinels(TMeasurementSettingsStruct* settings);
// The keys whose values differ between two records: the settings keys by their JSON names
// ("Phase"), the norms as "NORMS/Name", "NORMS/TestMode" and "NORMS/<limit>".
QStringList ChangedKeys(const TMeasurementSettingsStruct& before, const TMeasurementSettingsStruct& after);
// The two keys every page writes for its norm choice.
QStringList NormChoiceKeys();
