#include "setuphelpers.h"

#include "measurementsettingsstruct.h"
#include "objectparams.h"
#include "teststep.h"
#include "testtypes.h"

namespace {
enum TPhaseIndex { PhaseA = 0, PhaseB = 1, PhaseC = 2 };

QString MethodPrefix(int testMode)
{
    switch (testMode) {
    case TDevice::Test_TurnsRatio:
        return QStringLiteral("КТ ");
    case TDevice::Test_VectorGroup:
        return QStringLiteral("Группа ");
    case TDevice::Test_WindingResistance:
        return QStringLiteral("Сопр. ");
    case TDevice::Test_ShortCircuitVoltage:
    case TDevice::Test_ShortCircuitVoltageHighSCC:
        return QStringLiteral("Напр.КЗ ");
    case TDevice::Test_LossesAndNoLoadCurrent:
        return QStringLiteral("ХХ ");
    case TDevice::Test_Vibration:
        return QStringLiteral("Пресс. ");
    case TDevice::Test_DRM:
        return QStringLiteral("DRM ");
    case TDevice::Test_FRSL:
        return QStringLiteral("FRSL ");
    case TDevice::Test_Demagnetization:
        return QStringLiteral("Размагн.");
    case TDevice::Test_Cooling:
        return QStringLiteral("Охл. ");
    default:
        return QString();
    }
}

// Labels of the transformer; empty without one or for a winding it cannot have.
class TLabels
{
public:
    explicit TLabels(const TObjectParams* object)
        : Object(object)
    { }
    QString Terminal(int phase, int winding) const
    {
        return Valid(winding) ? Object->TerminalNames[phase][winding] : QString();
    }
    QString Phase(int phase, int winding) const
    {
        return Valid(winding) ? Object->PhaseLabels[phase][winding] : QString();
    }
    int Connection(int winding) const { return Valid(winding) ? Object->VectorGroup[winding] : -1; }

private:
    bool Valid(int winding) const { return Object && winding >= 0 && winding <= 2; }
    const TObjectParams* Object;
};

// The measured pair and the third phase of a pair code: 2 or 6 B-C, 3 or 7 C-A, else A-B.
void PairOf(int code, int* first, int* second, int* third)
{
    if (code == 2 || code == 6) {
        *first = PhaseB;
        *second = PhaseC;
        *third = PhaseA;
    } else if (code == 3 || code == 7) {
        *first = PhaseC;
        *second = PhaseA;
        *third = PhaseB;
    } else {
        *first = PhaseA;
        *second = PhaseB;
        *third = PhaseC;
    }
}

QString TapSuffix(const TMeasurementSettingsStruct& s)
{
    if (s.OLTC0 == s.OLTC1 || (s.LTCPos == 0 && s.PBVPos == 0))
        return QString();
    if (s.TestMode == TDevice::Test_DRM)
        return QStringLiteral(" %1 %2 ► %3").arg(ChangerName(1)).arg(s.Prev_OLTC_Pos).arg(s.LTCPos);
    return QStringLiteral(" %1 %2").arg(ChangerName(s.LTCChange)).arg(s.LTCChange == 2 ? s.PBVPos : s.LTCPos);
}

QString NoLoadDescription(const TMeasurementSettingsStruct& s, const TObjectParams* object, int code)
{
    const QString prefix = MethodPrefix(TDevice::Test_LossesAndNoLoadCurrent);
    if (object && object->Phases == 1)
        return QStringLiteral("ХХ a-n");
    const TLabels labels(object);
    int w = 2;
    if (object && object->Windings != 2)
        w = s.Windings == 1 ? 1 : 2;
    int p1 = PhaseA;
    int p2 = PhaseB;
    int p3 = PhaseC;
    PairOf(code, &p1, &p2, &p3);
    const auto T = [&](int phase) { return labels.Terminal(phase, w); };
    switch (labels.Connection(w)) {
    case 0: // YN: the third phase is shorted to the neutral
        return prefix + T(p1) + QLatin1Char('-') + T(p2) + QStringLiteral(" (") + T(p3) + QLatin1Char('-')
            + QLatin1Char('n') + QStringLiteral(" зак.)");
    case 1: // D: the other side of the triangle is shorted
        return prefix + T(p1) + QLatin1Char('-') + T(p2) + QStringLiteral(" (") + T(p2) + QLatin1Char('-') + T(p3)
            + QStringLiteral(" зак.)");
    default:
        break;
    }
    if (code >= 1 && code <= 3)
        return prefix + labels.Phase(code - 1, w);
    if (code >= 5 && code <= 7)
        return prefix + labels.Phase(p1, w) + QLatin1Char('-') + labels.Phase(p2, w);
    return prefix;
}
} // namespace

QString MeasurementShortDescription(const TMeasurementSettingsStruct& settings, const TObjectParams* object, int phase)
{
    const TMeasurementSettingsStruct& s = settings;
    const QString prefix = MethodPrefix(s.TestMode);
    if (prefix.isEmpty())
        return QStringLiteral("Измер. ");
    if (s.TestMode == TDevice::Test_LossesAndNoLoadCurrent)
        return NoLoadDescription(s, object, phase);

    const TLabels labels(object);
    QString text = prefix;
    if (s.TestMode == TDevice::Test_WindingResistance) {
        const int w = s.Windings;
        if (phase >= 1 && phase <= 3) {
            text += labels.Phase(phase - 1, w);
        } else if (phase >= 5 && phase <= 7) {
            // Pairs A-B, B-C, C-A; a star winding with its neutral or a zigzag names both ends.
            const int p1 = phase - 5;
            const int p2 = (p1 + 1) % 3;
            const int k = labels.Connection(w);
            if (k == 0 || k == 3)
                text += labels.Phase(p1, w) + QLatin1Char('-') + labels.Phase(p2, w);
            else
                text += labels.Phase(p1, w);
        }
        return text + TapSuffix(s);
    }

    int w = 0;
    switch (s.TestMode) {
    case TDevice::Test_DRM:
        w = s.Windings < 0 ? 0 : s.Windings;
        break;
    case TDevice::Test_TurnsRatio:
    case TDevice::Test_VectorGroup:
    case TDevice::Test_ShortCircuitVoltage:
    case TDevice::Test_FRSL:
    case TDevice::Test_ShortCircuitVoltageHighSCC:
        w = s.Windings == 2 ? 1 : 0;
        break;
    case TDevice::Test_Demagnetization:
        w = s.Windings == 1 ? 1 : 0;
        break;
    default: // vibration and cooling
        w = 0;
        break;
    }
    if (phase == 1 || phase == 5)
        text += labels.Phase(PhaseA, w);
    else if (phase == 2 || phase == 6)
        text += labels.Phase(PhaseB, w);
    else if (phase == 3 || phase == 7)
        text += labels.Phase(PhaseC, w);
    return text + TapSuffix(s);
}
