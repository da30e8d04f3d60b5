/*
 * Finds out which fields of a settings record a page writes, by filling records with marker values
 * and comparing them before and after. Filling and comparing walk the same three JSON groups,
 * while the norms are handled apart through one table of member pointers, so both sides cover the
 * same fields. The rest supplies surroundings: norm template files and transformer nodes that need
 * no open database.
 */
#include "pagetestkit.h"

#include "appconfigstruct.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {
// A whole number, so integer and floating fields both hold it exactly and compare equal
// afterwards.
constexpr int Sentinel = 9999;

using TLimit = double TNormsStruct::*;
// A limit left out of this table is neither filled nor compared, so a page's write to it would go
// unnoticed.
const QList<QPair<QString, TLimit>>& Limits()
{
    static const QList<QPair<QString, TLimit>> limits = {
        {"TurnsRatio_Phases", &TNormsStruct::TurnsRatio_Phases},
        {"TurnsRatio_Calculated", &TNormsStruct::TurnsRatio_Calculated},
        {"VectorGroupCheck_Phase", &TNormsStruct::VectorGroupCheck_Phase},
        {"WindingResistance_Phases", &TNormsStruct::WindingResistance_Phases},
        {"ShortCircuitVoltage_Psp", &TNormsStruct::ShortCircuitVoltage_Psp},
        {"LossesAndNoLoadCurrent_Base", &TNormsStruct::LossesAndNoLoadCurrent_Base},
        {"LossesAndNoLoadCurrent_Ratio", &TNormsStruct::LossesAndNoLoadCurrent_Ratio},
        {"DRM_DifferentSwitchingTime", &TNormsStruct::DRM_DifferentSwitchingTime},
        {"DRM_TotalSwitchingTime", &TNormsStruct::DRM_TotalSwitchingTime},
        {"DRM_DynamicResistanceJump", &TNormsStruct::DRM_DynamicResistanceJump},
        {"Vibration_Warning", &TNormsStruct::Vibration_Warning},
        {"Vibration_Alarm", &TNormsStruct::Vibration_Alarm},
    };
    return limits;
}

const QStringList Groups = {"DEVICE", "MEAS", "CONTROL"};

QJsonObject SettingsGroups(const TMeasurementSettingsStruct& settings)
{
    // Saving works on a copy, so the caller's record stays as it was.
    TMeasurementSettingsStruct copy;
    settings.CopyTo(&copy);
    QJsonObject json;
    copy.SaveToJSON(json);
    return json.value("SETTINGS").toObject();
}
} // namespace

TNormDirs::TNormDirs()
{
    SetProgramDir(Program.Path());
    QDir().mkpath(Base());
}

TNormDirs::~TNormDirs()
{
    // This body runs before the members are destroyed, so the program directory is reset while the
    // temporary one still exists.
    SetProgramDir(QString());
}

QString TNormDirs::Base() const
{
    return QDir(Db.DatabaseDir()).filePath(QStringLiteral("base"));
}

// The limits follow the order of the page's boxes: type 1 with 0.5 and 2 gives
// TurnsRatio_Calculated 0.5 and TurnsRatio_Phases 2. Types 2 and 3 use limit0 alone; types without
// a case keep a new record's limits. The path comes back empty when the file cannot be opened.
QString TNormDirs::WriteTemplate(
    const QString& dir, const QString& file, int type, const QString& name, double limit0, double limit1) const
{
    TNormsStruct norms;
    norms.Name = name;
    norms.TestMode = type;
    // Box 0 and box 1 of each type, as the pages show them.
    switch (type) {
    case 1:
        norms.TurnsRatio_Calculated = limit0;
        norms.TurnsRatio_Phases = limit1;
        break;
    case 2:
        norms.VectorGroupCheck_Phase = limit0;
        break;
    case 3:
        norms.WindingResistance_Phases = limit0;
        break;
    case 5:
        norms.LossesAndNoLoadCurrent_Base = limit0;
        norms.LossesAndNoLoadCurrent_Ratio = limit1;
        break;
    default:
        break;
    }
    QJsonObject json{{"DeviceVersion", 100}};
    norms.SaveToJSON(json);
    const QString path = QDir(dir).filePath(file);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return QString();
    out.write(QJsonDocument(json).toJson());
    return path;
}

std::unique_ptr<TObjectLevel> TransformerNode(const TObjectParams& nameplate)
{
    auto node = std::make_unique<TObjectLevel>(nullptr, QString(), QStringLiteral("T"));
    // Assigns the nameplate base alone; the node keeps its name.
    static_cast<TObjectParams&>(*node) = nameplate;
    return node;
}

// Numbers become 9999 and strings "sentinel". Booleans and arrays keep their values, so a write to
// one shows only when it differs.
void FillWithSentinels(TMeasurementSettingsStruct* settings)
{
    QJsonObject groups = SettingsGroups(*settings);
    for (const QString& group : Groups) {
        QJsonObject fields = groups.value(group).toObject();
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            if (it->isDouble())
                *it = Sentinel;
            else if (it->isString())
                *it = QStringLiteral("sentinel");
        }
        // The loop changed a copy of the group, which has to be put back.
        groups.insert(group, fields);
    }
    settings->LoadFromJSON(QJsonObject{{"SETTINGS", groups}});
    // The norms lie outside the three groups, so they are set directly, after the load, which then
    // cannot overwrite them.
    TNormsStruct& norms = *settings;
    norms.Name = QStringLiteral("sentinel");
    norms.TestMode = Sentinel;
    for (const auto& limit : Limits())
        norms.*limit.second = Sentinel;
}

// A key missing from the second record counts as changed, because an undefined JSON value equals
// no stored one. Limits are compared exactly, without tolerance.
QStringList ChangedKeys(const TMeasurementSettingsStruct& before, const TMeasurementSettingsStruct& after)
{
    QStringList keys;
    const QJsonObject a = SettingsGroups(before);
    const QJsonObject b = SettingsGroups(after);
    for (const QString& group : Groups) {
        const QJsonObject fa = a.value(group).toObject();
        const QJsonObject fb = b.value(group).toObject();
        for (auto it = fa.begin(); it != fa.end(); ++it) {
            if (fb.value(it.key()) != it.value())
                keys << it.key();
        }
    }
    const TNormsStruct& na = before;
    const TNormsStruct& nb = after;
    if (na.Name != nb.Name)
        keys << "NORMS/Name";
    if (na.TestMode != nb.TestMode)
        keys << "NORMS/TestMode";
    for (const auto& limit : Limits()) {
        if (na.*limit.second != nb.*limit.second)
            keys << "NORMS/" + limit.first;
    }
    // The same order as in WithNormChoice, so the two lists can be compared directly.
    std::sort(keys.begin(), keys.end());
    return keys;
}

QStringList NormChoiceKeys()
{
    return {"NORMS/Name", "NORMS/TestMode"};
}

QStringList WithNormChoice(const QStringList& keys)
{
    QStringList all = keys + NormChoiceKeys();
    std::sort(all.begin(), all.end());
    return all;
}

QStringList KeysWrittenBy(TSetupMeasurementWinTemplate* page)
{
    TMeasurementSettingsStruct before;
    FillWithSentinels(&before);
    TMeasurementSettingsStruct out;
    FillWithSentinels(&out);
    // A refusal becomes a one-entry list, so a comparison with expected keys fails and shows the
    // reason.
    if (!page->FormToSettings(&out, nullptr, nullptr))
        return {QStringLiteral("FormToSettings failed")};
    return ChangedKeys(before, out);
}
