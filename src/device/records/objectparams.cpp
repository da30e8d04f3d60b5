/*
 * Stores a transformer's nameplate as the "OBJECT" object and derives voltages, ratios and
 * terminal labels from it. Loading reads the tap changer windings and tap counts first, because
 * they decide which tap tables exist and how long they are, and ends by rebuilding the labels.
 * GetTapVoltage and the ratio methods work on the loaded fields without changing them. Code that
 * edits the winding count, connections, autotransformer flag or marking directly must call
 * UpdateTerminalNames before using the labels.
 */
#include "objectparams.h"

#include "constants.h"
#include "recordhelpers.h"

#include <QJsonArray>

namespace {
// Both tables are indexed by winding number, so their order must stay HV, MV, LV.
const char* const WindingSuffix[3] = {"H", "M", "L"};
const char* const TapKeys[3] = {"TapVoltagesHV", "TapVoltagesMV", "TapVoltagesLV"};

QJsonArray DoubleArray(const double* values, int count)
{
    QJsonArray array;
    for (int i = 0; i < count; ++i)
        array.append(values[i]);
    return array;
}

QJsonArray IntArray(const int* values, int count)
{
    QJsonArray array;
    for (int i = 0; i < count; ++i)
        array.append(values[i]);
    return array;
}

// A missing key or a value of another type gives an empty array, so the readers below then fill
// their whole target with defaults.
QJsonArray ArrayOf(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isArray() ? value.toArray() : QJsonArray();
}

// Arrays are zeroed first, then filled element by element; wrong types read 0.
void ReadInts(const QJsonObject& object, const QString& key, int* values, int count)
{
    const QJsonArray array = ArrayOf(object, key);
    for (int i = 0; i < count; ++i) {
        const QJsonValue v = i < array.size() ? array.at(i) : QJsonValue();
        // toInt accepts whole numbers only, so an entry such as 2.5 reads as 0 too.
        values[i] = v.isDouble() ? v.toInt() : 0;
    }
}

void ReadStrings(const QJsonObject& object, const QString& key, QString* values, int count)
{
    const QJsonArray array = ArrayOf(object, key);
    for (int i = 0; i < count; ++i) {
        const QJsonValue v = i < array.size() ? array.at(i) : QJsonValue();
        values[i] = v.isString() ? v.toString() : QString();
    }
}

// D and Y bring out no neutral, so their voltages are taken between two line terminals.
bool IsLineConnection(int code)
{
    return code == WindingConnection_D || code == WindingConnection_Y;
}

} // namespace

QString WindingName(int windings, int winding)
{
    switch (winding) {
    case 0:
        return QStringLiteral("ВН");
    case 1:
        if (windings == 4)
            return QStringLiteral("НН1");
        // With two windings the slot between HV and LV is unused and gets an empty name; LV stays
        // at index 2.
        return windings == 2 ? QString() : QStringLiteral("СН");
    case 2:
        return windings == 4 ? QStringLiteral("НН2") : QStringLiteral("НН");
    default:
        return QString();
    }
}

bool WindingPairWindings(int pair, int* first, int* second)
{
    switch (pair) {
    case 0:
        *first = 0;
        *second = 2;
        return true;
    case 1:
        *first = 0;
        *second = 1;
        return true;
    case 2:
        *first = 1;
        *second = 2;
        return true;
    default:
        // The outputs are left untouched here, so callers must test the result before using them.
        return false;
    }
}

void TObjectParams::TNoLoadParamsStruct::LoadFromJSON(const QJsonObject& object)
{
    // The object passed in is "OBJECT" itself: these keys lie beside the nameplate keys, not in a
    // nested object.
    ReadJsonDoubleArray(object, QStringLiteral("NoLoad_Loses"), NoLoad_Loses, 3);
    ReadJsonDoubleArray(object, QStringLiteral("NoLoad_Ratio"), NoLoad_Ratio, 3);
}

void TObjectParams::TNoLoadParamsStruct::SaveToJSON(QJsonObject& object)
{
    object.insert(QStringLiteral("NoLoad_Loses"), DoubleArray(NoLoad_Loses, 3));
    object.insert(QStringLiteral("NoLoad_Ratio"), DoubleArray(NoLoad_Ratio, 3));
}

TObjectParams::TObjectParams()
{
    // These two arrays have no initial values in the class, so they must be filled here before
    // anything reads them.
    for (int w = 0; w < 3; ++w) {
        for (int p = 0; p < 3; ++p) {
            BaseTg[w][p] = 0.1;
            BaseCap[w][p] = 100;
        }
    }
    // TerminalTable is null until this call.
    UpdateTerminalNames();
}

void TObjectParams::SaveToJSON(QJsonObject& json)
{
    // The fields are public and may have been edited since the last update; this brings the labels
    // in line with the record being saved, although they are not written.
    UpdateTerminalNames();
    QJsonObject o;
    o.insert(QStringLiteral("Brand"), Brand);
    o.insert(QStringLiteral("Manufacturer"), Manufacturer);
    o.insert(QStringLiteral("ProductionYear"), ProductionYear);
    o.insert(QStringLiteral("FactoryNumber"), FactoryNumber);
    o.insert(QStringLiteral("Phases"), Phases);
    o.insert(QStringLiteral("Power"), Power);
    o.insert(QStringLiteral("IsAutotransformer"), IsAutotransformer);
    o.insert(QStringLiteral("Windings"), Windings);
    o.insert(QStringLiteral("Frequency"), Frequency);
    for (int w = 0; w < 3; ++w) {
        const QString suffix = QLatin1String(WindingSuffix[w]);
        QJsonArray brands;
        for (int p = 0; p < 3; ++p)
            brands.append(InputBrands[w][p]);
        o.insert(QStringLiteral("InputBrands") + suffix, brands);
        o.insert(QStringLiteral("InputIsol") + suffix, IntArray(InputIsol[w], 3));
        o.insert(QStringLiteral("BaseTg") + suffix, DoubleArray(BaseTg[w], 3));
        o.insert(QStringLiteral("BaseCap") + suffix, DoubleArray(BaseCap[w], 3));
    }
    o.insert(QStringLiteral("PhasePower"), DoubleArray(PhasePower, 3));
    o.insert(QStringLiteral("PhaseVoltage"), DoubleArray(PhaseVoltage, 3));
    o.insert(QStringLiteral("PhaseCurrent"), DoubleArray(PhaseCurrent, 3));
    o.insert(QStringLiteral("VectorGroup"), IntArray(VectorGroup, 3));
    o.insert(QStringLiteral("GroupNumber"), IntArray(GroupNumber, 3));
    o.insert(QStringLiteral("ShortCircuitVoltage"), DoubleArray(ShortCircuitVoltage, 3));
    o.insert(QStringLiteral("OLTC"), OLTC);
    o.insert(QStringLiteral("NLTC"), NLTC);
    o.insert(QStringLiteral("CountTaps"), IntArray(CountTaps, 3));
    o.insert(QStringLiteral("NominalTap"), IntArray(NominalTap, 3));
    for (int w = 0; w < 3; ++w) {
        // Only windings with a changer get a table: with OLTC 0 and NLTC -1, "TapVoltagesHV" alone
        // is written. The count is bounded again because it can be set without going through
        // LoadFromJSON.
        if (CarriesTapChanger(w))
            o.insert(QLatin1String(TapKeys[w]), DoubleArray(TapVoltages[w], qBound(0, CountTaps[w], MaxTaps)));
    }
    o.insert(QStringLiteral("WindingMaterial"), WindingMaterial);
    o.insert(QStringLiteral("WindingIsol"), WindingIsol);
    o.insert(QStringLiteral("PhasesMark"), PhasesMark);
    NoLoadParams.SaveToJSON(o);
    json.insert(QStringLiteral("OBJECT"), o);
}

void TObjectParams::LoadFromJSON(const QJsonObject& json)
{
    const QJsonValue value = json.value(QStringLiteral("OBJECT"));
    // Without an "OBJECT" object nothing is changed, not even the labels.
    if (!value.isObject())
        return;
    const QJsonObject o = value.toObject();
    Brand = ReadJsonString(o, QStringLiteral("Brand"));
    Manufacturer = ReadJsonString(o, QStringLiteral("Manufacturer"));
    ProductionYear = ReadJsonString(o, QStringLiteral("ProductionYear"));
    FactoryNumber = ReadJsonString(o, QStringLiteral("FactoryNumber"));
    Phases = ReadJsonInt(o, QStringLiteral("Phases"));
    Power = ReadJsonDouble(o, QStringLiteral("Power"));
    IsAutotransformer = ReadJsonInt(o, QStringLiteral("IsAutotransformer"));
    Windings = ReadJsonInt(o, QStringLiteral("Windings"));
    Frequency = ReadJsonDouble(o, QStringLiteral("Frequency"));
    for (int w = 0; w < 3; ++w) {
        const QString suffix = QLatin1String(WindingSuffix[w]);
        ReadStrings(o, QStringLiteral("InputBrands") + suffix, InputBrands[w], 3);
        ReadInts(o, QStringLiteral("InputIsol") + suffix, InputIsol[w], 3);
        ReadJsonDoubleArray(o, QStringLiteral("BaseTg") + suffix, BaseTg[w], 3);
        ReadJsonDoubleArray(o, QStringLiteral("BaseCap") + suffix, BaseCap[w], 3);
    }
    ReadJsonDoubleArray(o, QStringLiteral("PhasePower"), PhasePower, 3);
    ReadJsonDoubleArray(o, QStringLiteral("PhaseVoltage"), PhaseVoltage, 3);
    ReadJsonDoubleArray(o, QStringLiteral("PhaseCurrent"), PhaseCurrent, 3);
    ReadInts(o, QStringLiteral("VectorGroup"), VectorGroup, 3);
    ReadInts(o, QStringLiteral("GroupNumber"), GroupNumber, 3);
    ReadJsonDoubleArray(o, QStringLiteral("ShortCircuitVoltage"), ShortCircuitVoltage, 3);
    OLTC = ReadJsonInt(o, QStringLiteral("OLTC"));
    NLTC = ReadJsonInt(o, QStringLiteral("NLTC"));
    ReadInts(o, QStringLiteral("CountTaps"), CountTaps, 3);
    ReadInts(o, QStringLiteral("NominalTap"), NominalTap, 3);
    // Tap counts and positions index the 99-entry tables: a file cannot push them outside.
    for (int w = 0; w < 3; ++w) {
        // Must come before the tap tables are read: ReadJsonDoubleArray writes as many entries as
        // it is told, so an unbounded count would run past TapVoltages. A count of 150 becomes 99,
        // a negative one 0.
        CountTaps[w] = qBound(0, CountTaps[w], MaxTaps);
        NominalTap[w] = qBound(0, NominalTap[w], MaxTaps);
    }
    for (int w = 0; w < 3; ++w) {
        // Depends on OLTC and NLTC having been read above.
        if (!CarriesTapChanger(w))
            continue;
        ReadJsonDoubleArray(o, QString::fromLatin1(TapKeys[w]), TapVoltages[w], CountTaps[w]);
    }
    WindingMaterial = ReadJsonInt(o, QStringLiteral("WindingMaterial"));
    WindingIsol = ReadJsonInt(o, QStringLiteral("WindingIsol"));
    PhasesMark = ReadJsonInt(o, QStringLiteral("PhasesMark"));
    // An unknown marking selects no block of the terminal tables; the Russian one stands in.
    if (PhasesMark < 0 || PhasesMark > 2)
        PhasesMark = 0;
    NoLoadParams.LoadFromJSON(o);
    // Comes last because the labels depend on Windings, IsAutotransformer, VectorGroup and
    // PhasesMark.
    UpdateTerminalNames();
}

void TObjectParams::CopyTo(TObjectParams* other) const
{
    if (!other || other == this)
        return;
    // The whole record is assigned at once, so a newly added field is copied without further work;
    // what belongs to the target is saved first and put back afterwards. The target's labels can
    // then disagree with its new connections until UpdateTerminalNames is called on it.
    const TSavedJSONParameters keepBase = *other;
    const TObjectParams keepDerived = *other;
    *other = *this;
    static_cast<TSavedJSONParameters&>(*other) = keepBase;
    other->TerminalTable = keepDerived.TerminalTable;
    for (int p = 0; p < 3; ++p) {
        for (int w = 0; w < 3; ++w) {
            other->TerminalNames[p][w] = keepDerived.TerminalNames[p][w];
            other->PhaseLabels[p][w] = keepDerived.PhaseLabels[p][w];
        }
    }
}

double TObjectParams::GetTapVoltage(int winding, int tap) const
{
    if (winding < 0 || winding > 2)
        return 0;
    // Positions beyond the table count as positions without an entered voltage.
    if (tap >= 1 && tap <= MaxTaps && CarriesTapChanger(winding)) {
        // Positions count from 1 and the table from 0, so position 10 reads entry 9. An entry of 0
        // means no voltage was entered, and the rated one is used instead.
        const double voltage = TapVoltages[winding][tap - 1];
        if (voltage != 0)
            return voltage;
    }
    // PhaseVoltage is in kilovolts and the result in volts: 0.4 gives 400.
    return PhaseVoltage[winding] * 1000;
}

// Gives the voltage ratio between line terminals, or 0 when the pair has none: an unknown pair, a
// zero voltage, a single-phase unit or connections not covered below.
double TObjectParams::CalcLineRatio(int pair, double uHigh, double uLow) const
{
    int first = 0;
    int second = 0;
    if (!WindingPairWindings(pair, &first, &second))
        return 0;
    if (uLow == 0 || uHigh == 0 || Phases == 1)
        return 0;
    const double r = uHigh / uLow;
    const int a = VectorGroup[first];
    const int b = VectorGroup[second];
    // A D or Y first winding is enough, whatever the second one is. A YN first winding needs D or
    // Y on the other side, so YN with YN gives 0 here and is left to CalcPhaseRatio.
    if (IsLineConnection(a))
        return r;
    if (a == WindingConnection_YN)
        return IsLineConnection(b) ? r : 0;
    return 0;
}

// Converts the ratio of line voltages to the ratio of phase voltages. In a star or zigzag the
// phase voltage is the line voltage divided by the root of 3 (1.732 here); in a delta the two are
// equal. Pairs containing a Y winding give 0.
double TObjectParams::CalcPhaseRatio(int pair, double uHigh, double uLow) const
{
    int first = 0;
    int second = 0;
    if (!WindingPairWindings(pair, &first, &second))
        return 0;
    if (uLow == 0 || uHigh == 0)
        return 0;
    const double r = uHigh / uLow;
    const int a = VectorGroup[first];
    const int b = VectorGroup[second];
    if (a == WindingConnection_YN) {
        switch (b) {
        case WindingConnection_YN:
        case WindingConnection_ZN:
            return r;
        case WindingConnection_D:
            // Only the high side is divided by the root: 110000 V to 10000 V is 11, and the result
            // is about 6.35.
            return r / 1.732;
        default:
            return 0;
        }
    }
    if (a == WindingConnection_D) {
        switch (b) {
        case WindingConnection_YN:
        case WindingConnection_ZN:
            // Here the low side is divided, which raises the ratio: 6000 V to 400 V is 15, and the
            // result is about 25.98.
            return r * 1.732;
        case WindingConnection_D:
            return r;
        default:
            return 0;
        }
    }
    return 0;
}

void TObjectParams::UpdateTerminalNames()
{
    // The three-winding table also serves each winding code other than 2, including the split one.
    const TTerminalNameTable* table = &TerminalNames3W;
    if (Windings == 2)
        table = IsAutotransformer == 1 ? &TerminalNamesAuto2W : &TerminalNames2W;
    else if (IsAutotransformer == 1)
        table = &TerminalNamesAuto3W;
    // PhasesMark indexes the table, and it may have been set directly without the correction made
    // in LoadFromJSON.
    const int block = (PhasesMark >= 0 && PhasesMark <= 2) ? PhasesMark : 0;
    TerminalTable = (*table)[block];
    for (int w = 0; w < 3; ++w) {
        const bool line = IsLineConnection(VectorGroup[w]);
        for (int p = 0; p < 3; ++p) {
            TerminalNames[p][w] = TerminalTable[p][w];
            // The remainder closes the ring of phases: phase 0 pairs with 1, 1 with 2, and 2 with
            // 0 again.
            PhaseLabels[p][w]
                = line ? TerminalTable[p][w] + QLatin1Char('-') + TerminalTable[(p + 1) % 3][w] : TerminalTable[p][w];
        }
    }
}
