#pragma once

#include "dbtestkit.h"
#include "measurementsettingsstruct.h"
#include "objectlevel.h"
#include "setupmeasurementwintemplate.h"
#include "templatewin.h"
#include "tempprogramdir.h"
#include "testlevel.h"

#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QStringList>

#include <memory>

// Shared by the tests of the settings pages: a page in a frame of its own, transformer nodes
// outside a database, and records that show which fields a page writes.

template <typename Page> struct TPageFrame {
    std::unique_ptr<TTemplateWin> Frame = std::make_unique<TTemplateWin>();
    Page* Win = new Page(Frame->ui.widgetBase);
    TPageFrame() { Frame->SetContent(Win); }
    template <typename W> W* Get(const QString& name) const
    {
        W* w = Win->template findChild<W*>(name);
        if (!w)
            qFatal("no widget %s", qPrintable(name));
        return w;
    }
    // A number box's minimum, maximum, decimals and value.
    QList<double> Range(const char* name) const
    {
        const auto* box = Win->template findChild<QDoubleSpinBox*>(QLatin1String(name));
        return {box->minimum(), box->maximum(), double(box->decimals()), box->value()};
    }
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

// The keys a page writes into a record full of sentinels.
QStringList KeysWrittenBy(TSetupMeasurementWinTemplate* page);

// A settings record whose every field (norms included) holds a value no page writes.
void FillWithSentinels(TMeasurementSettingsStruct* settings);
// The keys whose values differ between two records: the settings keys by their JSON names
// ("Phase"), the norms as "NORMS/Name", "NORMS/TestMode" and "NORMS/<limit>".
QStringList ChangedKeys(const TMeasurementSettingsStruct& before, const TMeasurementSettingsStruct& after);
// The two keys every page writes for its norm choice.
QStringList NormChoiceKeys();
// A page's own keys with its norm choice, in the order KeysWrittenBy gives them.
QStringList WithNormChoice(const QStringList& keys);

// A page opened for editing a test of a transformer outside any database, as the test node
// opens it (InitSetupWin), with its widgets found by object name.
template <typename Page> struct TOpenedPage {
    std::unique_ptr<TObjectLevel> Node;
    TTestLevel Test{nullptr, QString(), QStringLiteral("t")};
    TPageFrame<Page> F;
    TMeasurementSettingsStruct Stored;

    TOpenedPage(const TObjectParams& plate, const TMeasurementSettingsStruct& settings)
        : Node(TransformerNode(plate))
    {
        settings.CopyTo(&Stored);
        settings.CopyTo(&Test);
        F.Win->InitSetupWin(Node.get(), &Test, QStringLiteral("t"), QString());
    }
    template <typename T> T* W(const char* name) const { return F.Win->template findChild<T*>(QLatin1String(name)); }
    void Click(const char* name) const { W<QAbstractButton>(name)->click(); }
    bool Read(TMeasurementSettingsStruct* out) const { return F.Win->FormToSettings(out, nullptr, nullptr); }
    bool Shown(const char* name) const { return W<QWidget>(name)->isVisibleTo(F.Win); }
    // The keys the page changes when it writes its form back into the record it was opened with.
    QStringList ChangedByReadingBack() const
    {
        TMeasurementSettingsStruct out;
        Stored.CopyTo(&out);
        if (!Read(&out))
            return {QStringLiteral("FormToSettings failed")};
        return ChangedKeys(Stored, out);
    }
};
