#pragma once

// Shared by the tests of the short-circuit, DRM, cooling, vibration and user pages: a fixture
// database with one transformer, and records with sentinel values (pages sit in TPageFrame).

#include "dbtestkit.h"
#include "measurementsettingsstruct.h"
#include "objectlevel.h"
#include "objectparams.h"
#include "pagetestkit.h"
#include "setuptestkit.h"
#include "templatewin.h"
#include "testlevel.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <memory>

// A database "P/T" whose transformer takes the nameplate a test gives it.
struct TPagesDb {
    TDatabaseEnv Env;
    bool Open(const TObjectParams& nameplate = Nameplate())
    {
        Env.WriteObject(QStringLiteral("P/T"), QStringLiteral("T"), QString(), NameplateJson(nameplate));
        return Env.Open();
    }
    TObjectLevel* Object() const { return dynamic_cast<TObjectLevel*>(DbNode({"P", "T"})); }
    // Sets the transformer's nameplate in memory.
    void SetNameplate(const TObjectParams& nameplate) const
    {
        TObjectParams copy = nameplate;
        copy.UpdateTerminalNames();
        QJsonObject json;
        copy.SaveToJSON(json);
        Object()->TObjectParams::LoadFromJSON(json);
    }
};

// The measurement keys of a record ("MEAS") with their values.
inline QJsonObject MeasJson(const TMeasurementSettingsStruct& settings)
{
    TMeasurementSettingsStruct copy;
    settings.CopyTo(&copy);
    QJsonObject json;
    copy.SaveToJSON(json);
    return json.value(QStringLiteral("SETTINGS")).toObject().value(QStringLiteral("MEAS")).toObject();
}

// The keys whose values differ between two records (norms included as "NORMS.<key>").
inline QSet<QString> ChangedMeasKeys(const TMeasurementSettingsStruct& before, const TMeasurementSettingsStruct& after)
{
    QSet<QString> changed;
    const QJsonObject a = MeasJson(before);
    const QJsonObject b = MeasJson(after);
    for (auto it = b.begin(); it != b.end(); ++it) {
        if (a.value(it.key()) != it.value())
            changed.insert(it.key());
    }
    TMeasurementSettingsStruct x;
    before.CopyTo(&x);
    TMeasurementSettingsStruct y;
    after.CopyTo(&y);
    QJsonObject nx;
    QJsonObject ny;
    x.TNormsStruct::SaveToJSON(nx);
    y.TNormsStruct::SaveToJSON(ny);
    const QJsonObject na = nx.value(QStringLiteral("NORMS")).toObject();
    const QJsonObject nb = ny.value(QStringLiteral("NORMS")).toObject();
    for (auto it = nb.begin(); it != nb.end(); ++it) {
        if (na.value(it.key()) != it.value())
            changed.insert(QStringLiteral("NORMS.") + it.key());
    }
    return changed;
}

// A record in which every field holds a value no page writes as a default.
inline TMeasurementSettingsStruct Sentinel()
{
    TMeasurementSettingsStruct s;
    QJsonObject meas = MeasJson(s);
    for (auto it = meas.begin(); it != meas.end(); ++it) {
        if (it.value().isDouble())
            it.value() = 77.0;
    }
    meas.insert(QStringLiteral("FRSL_FreqTableLen"), 3);
    meas.insert(QStringLiteral("FRSL_FreqTable"), QJsonArray{77.0, 78.0, 79.0});
    QJsonObject settings{{QStringLiteral("MEAS"), meas}};
    QJsonObject json{{QStringLiteral("SETTINGS"), settings}};
    TMeasurementSettingsStruct out;
    out.LoadFromJSON(json);
    out.Name = QStringLiteral("sentinel");
    return out;
}

// What a page writes into a fresh record.
template <typename Page> TMeasurementSettingsStruct Written(Page* page)
{
    TMeasurementSettingsStruct out;
    page->FormToSettings(&out, nullptr, nullptr);
    return out;
}

// A record shown by a page and read back into a copy of itself.
template <typename Page> TMeasurementSettingsStruct ReadBack(Page* page, const TMeasurementSettingsStruct& shown)
{
    TMeasurementSettingsStruct out;
    shown.CopyTo(&out);
    page->FormToSettings(&out, nullptr, nullptr);
    return out;
}

// A record shown by a page for a transformer and read back into a copy of itself.
template <typename Page>
TMeasurementSettingsStruct ShownAndReadBack(Page* page, TObjectLevel* object, const TMeasurementSettingsStruct& shown)
{
    page->SettingsToForm(object, &shown);
    return ReadBack(page, shown);
}

// The keys a page changed in a sentinel record that it must not touch, joined for a message.
template <typename Page> QString TouchedBeyond(Page* page, const QSet<QString>& allowed)
{
    const TMeasurementSettingsStruct before = Sentinel();
    TMeasurementSettingsStruct out = before;
    page->FormToSettings(&out, nullptr, nullptr);
    const QSet<QString> beyond = ChangedMeasKeys(before, out) - allowed;
    return QStringList(beyond.values()).join(QStringLiteral(", "));
}

inline QList<int> ComboData(const QComboBox* combo)
{
    QList<int> data;
    for (int i = 0; i < combo->count(); ++i)
        data << combo->itemData(i).toInt();
    return data;
}
