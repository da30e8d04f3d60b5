/*
 * Builds the texts and icons that name measurements and phases, and ties the limits of each test
 * type to the norm boxes. MeasurementShortDescription joins a method prefix, a winding label of
 * the transformer and a tap suffix, and hands the no-load test to its own routine. Captions, icons
 * and list entries share one set of phase codes. For the norms a single table of member pointers,
 * LimitRow, serves the check for norms, the filling of the boxes and the reading back, so a limit
 * returns to the field it came from.
 */
#include "setuphelpers.h"

#include "constants.h"
#include "measurementsettingsstruct.h"
#include "normsstruct.h"
#include "objectlevel.h"
#include "setupmeasurementwintemplate.h"
#include "showschemewin.h"
#include "teststep.h"
#include "testtypes.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QIcon>

#include <array>

namespace {
// The values are used directly as the first index of the terminal and phase label tables, so they
// must stay 0 to 2.
enum TPhaseIndex { PhaseA = 0, PhaseB = 1, PhaseC = 2 };

// An empty result means the type has no short name, and MeasurementShortDescription then falls
// back to a general word. The prefixes end in a space, except that of demagnetization, whose dot
// is followed directly by the label.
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
    // The -1 matches none of the connection values the callers test for, so a missing transformer
    // takes their default path.
    int Connection(int winding) const { return Valid(winding) ? Object->VectorGroup[winding] : -1; }

private:
    // Only the winding and the transformer are checked here; the phase is used as an index
    // unchecked, so callers must pass 0 to 2.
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
    // No suffix when the range is a single position, for example 3 to 3, or when both changers
    // stand at position 0.
    if (s.OLTC0 == s.OLTC1 || (s.LTCPos == 0 && s.PBVPos == 0))
        return QString();
    // This test measures a switching, so the suffix names the move and not one position: from 4 to
    // 5 it ends in "4 ► 5". The changer is fixed to number 1 whatever LTCChange holds.
    if (s.TestMode == TDevice::Test_DRM)
        return QStringLiteral(" %1 %2 ► %3").arg(ChangerName(1)).arg(s.Prev_OLTC_Pos).arg(s.LTCPos);
    return QStringLiteral(" %1 %2").arg(ChangerName(s.LTCChange)).arg(s.CurrentPosition());
}

QString NoLoadDescription(const TMeasurementSettingsStruct& s, const TObjectParams* object, int code)
{
    const QString prefix = MethodPrefix(TDevice::Test_LossesAndNoLoadCurrent);
    // A single-phase transformer has one possible connection here, so its text is fixed and
    // neither the code nor the labels matter.
    if (object && object->Phases == 1)
        return QStringLiteral("ХХ a-n");
    const TLabels labels(object);
    // Labels come from winding 2 unless the transformer has a winding count other than 2 and the
    // settings name winding 1. Without a transformer the index stays 2 and the labels come out
    // empty.
    int w = 2;
    if (object && object->Windings != 2)
        w = s.Windings == 1 ? 1 : 2;
    int p1 = PhaseA;
    int p2 = PhaseB;
    int p3 = PhaseC;
    // Codes 1 to 3 are read as the same pairs as 5 to 7, since the two connections below are
    // described by a pair even for a single-phase code.
    PairOf(code, &p1, &p2, &p3);
    const auto T = [&](int phase) { return labels.Terminal(phase, w); };
    // For code 2 the pair is B-C with A left over. Connection 0 then gives B-C (A-n), connection 1
    // gives B-C (C-A), each with the terminal names of winding w.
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
    // For the other connections a single code names its own phase and a pair code both phases;
    // codes 0, 4 and 8 leave just the prefix.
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
    // Branches off before the common path because its text depends on the winding connection and
    // carries no tap suffix.
    if (s.TestMode == TDevice::Test_LossesAndNoLoadCurrent)
        return NoLoadDescription(s, object, phase);

    const TLabels labels(object);
    QString text = prefix;
    if (s.TestMode == TDevice::Test_WindingResistance) {
        // Here Windings is itself the winding index; a value outside 0 to 2 is caught by TLabels
        // and gives an empty label.
        const int w = s.Windings;
        if (phase >= 1 && phase <= 3) {
            text += labels.Phase(phase - 1, w);
        } else if (phase >= 5 && phase <= 7) {
            // Pairs A-B, B-C, C-A; a star winding with its neutral or a zigzag names both ends.
            const int p1 = phase - 5;
            // The remainder closes the circle: code 7 gives p1 = 2 and p2 = 3 % 3 = 0, the pair
            // C-A. For connections other than 0 and 3 only the first phase is named, so code 7
            // then shows C alone.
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
    // What Windings means depends on the test type. For DRM it is the winding index, with a
    // negative value taken as 0. For the ratio, group, short-circuit and FRSL tests the value 2
    // takes the labels of winding 1 and other values those of winding 0. For demagnetization only
    // the value 1 selects winding 1.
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
    // A pair code is shortened to its first phase, so 6 (B-C) shows B. Codes 0, 4 and 8 add no
    // label.
    if (phase == 1 || phase == 5)
        text += labels.Phase(PhaseA, w);
    else if (phase == 2 || phase == 6)
        text += labels.Phase(PhaseB, w);
    else if (phase == 3 || phase == 7)
        text += labels.Phase(PhaseC, w);
    return text + TapSuffix(s);
}

QString PhaseLetter(int notation, int phase)
{
    // The check guards the table index below; an unknown notation is handled separately by falling
    // back to row 0.
    if (phase < 0 || phase > 2)
        return QString();
    static const QString letters[3][3] = {
        {QStringLiteral("А"), QStringLiteral("B"), QStringLiteral("C")}, // Cyrillic А, Latin B and C
        {QStringLiteral("U"), QStringLiteral("V"), QStringLiteral("W")},
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
    };
    return letters[notation == 1 || notation == 2 ? notation : 0][phase];
}

QString PhaseIconPath(int code)
{
    // A pair code takes the icon of its first phase, so 7 (C-A) shares the icon of 3. The codes
    // that cover all phases, and unknown ones, share the three-phase icon.
    switch (code) {
    case 1:
    case 5:
        return QStringLiteral(":/images/phase_color_a.png");
    case 2:
    case 6:
        return QStringLiteral(":/images/phase_color_b.png");
    case 3:
    case 7:
        return QStringLiteral(":/images/phase_color_c.png");
    default:
        return QStringLiteral(":/images/phase_color_3.png");
    }
}

QString PhaseCaption(const TObjectParams* record, int code)
{
    if (!record)
        return QString();
    const auto letter = [record](int phase) { return PhaseLetter(record->PhasesMark, phase); };
    switch (code) {
    case 0:
        return QStringLiteral("Трехфазный");
    case 1:
    case 2:
    case 3:
        return QStringLiteral("Фаза ") + letter(code - 1);
    case 4:
        return QStringLiteral("Трехфазный (поочерёдное измерение фаз)");
    case 5:
    case 6:
    case 7:
        // For code 7 the letters are 7 - 5 = 2 and (7 - 4) % 3 = 0, so C comes first and A second.
        return QStringLiteral("Фазы ") + letter(code - 5) + QLatin1Char('-') + letter((code - 4) % 3);
    case 8:
        return QStringLiteral("Трехфазный (линейное, поочерёдное измерение)");
    default:
        return QString();
    }
}

void FillPhaseComboBox(QComboBox* combo, const TObjectLevel* object, int code)
{
    if (!combo)
        return;
    const TObjectParams& record = object ? static_cast<const TObjectParams&>(*object) : DefaultNameplate();
    QString text;
    // (code - 1) % 4 folds pair codes onto single ones: 5, 6 and 7 give 0, 1 and 2, as do 1, 2 and
    // 3. Code 4 would give 3, which is no phase, so it is excluded and keeps its usual caption, as
    // 0 and 8 do.
    if (record.Phases == 1 && code >= 1 && code <= 7 && code != 4)
        text = WindingChannelName((code - 1) % 4); // the unit's HV channels: 1 and 5 A, 2 and 6 B, 3 and 7 C
    else
        text = PhaseCaption(&record, code);
    // The code travels as item data, so a page can find or read the choice by code whatever
    // entries it has added and in whatever order.
    combo->addItem(QIcon(PhaseIconPath(code)), text, code);
}

void ShowSchemeForSettings(TSetupMeasurementWinTemplate* page)
{
    if (!page)
        return;
    TMeasurementSettingsStruct settings;
    // Only the settings are wanted here, so a page's FormToSettings has to accept null for the
    // name and the comment.
    page->FormToSettings(&settings, nullptr, nullptr);
    TShowSchemeWin::ShowScheme(page->Frame, page->Object, &settings);
}

namespace {
// The limits shown in norm boxes 0 to 2 of a type; null where the box shows none.
using TLimit = double TNormsStruct::*;
using TLimitRow = std::array<TLimit, 3>;

// The position in the row is the number of the box, and NormCaption uses the same type numbers and
// positions. A new type or limit must go into both switches, or a box would show a limit under the
// wrong caption or none. On false the row is left unset and must not be read.
bool LimitRow(int testMode, TLimitRow* row)
{
    switch (testMode) {
    case 1:
        *row = {&TNormsStruct::TurnsRatio_Calculated, &TNormsStruct::TurnsRatio_Phases, nullptr};
        return true;
    case 2:
        *row = {&TNormsStruct::VectorGroupCheck_Phase, nullptr, nullptr};
        return true;
    case 3:
        *row = {&TNormsStruct::WindingResistance_Phases, nullptr, nullptr};
        return true;
    case 4:
    case 9:
    case 12:
        *row = {&TNormsStruct::ShortCircuitVoltage_Psp, nullptr, nullptr};
        return true;
    case 5:
        *row = {&TNormsStruct::LossesAndNoLoadCurrent_Base, &TNormsStruct::LossesAndNoLoadCurrent_Ratio, nullptr};
        return true;
    case 7:
        *row = {&TNormsStruct::Vibration_Warning, &TNormsStruct::Vibration_Alarm, nullptr};
        return true;
    case 8:
        *row = {&TNormsStruct::DRM_DifferentSwitchingTime, &TNormsStruct::DRM_TotalSwitchingTime,
            &TNormsStruct::DRM_DynamicResistanceJump};
        return true;
    default:
        return false;
    }
}
} // namespace

bool HasNorms(int testMode)
{
    TLimitRow row;
    return LimitRow(testMode, &row);
}

QString NormCaption(int testMode, int index)
{
    static const QString sameTapPhases = QStringLiteral(
        "Допустимое отличие между фазами на одном ответвлении для 3х-фазного трансформатора, не более, %");
    QStringList captions;
    switch (testMode) {
    case 1:
        captions = {
            QStringLiteral("Допустимое отличие от расчётного по напряжениям ответвлений, не более, %"), sameTapPhases};
        break;
    case 2:
        captions = {QStringLiteral("Допустимое отличие сдвига фаз от соответствующего группе, не более, градусов")};
        break;
    case 3:
        captions = {sameTapPhases};
        break;
    case 4:
    case 9:
    case 12:
        captions
            = {QStringLiteral("Допустимое превышение над паспортным значением на основном ответвлении, не более, %")};
        break;
    case 5:
        captions = {QStringLiteral("Допустимое отличие потерь от заводских значений, не более, %"),
            QStringLiteral("Допустимое отличие соотношений потерь от заводских значений для 3х-фазного "
                           "трансформатора, не более, %")};
        break;
    case 7:
        captions = {
            QStringLiteral("Порог наличия дефекта (жёлтый), о.е."), QStringLiteral("Тревожный порог (красный), о.е.")};
        break;
    case 8:
        captions = {QStringLiteral("Разновременность переключения, не более, мс"),
            QStringLiteral("Полное время переключения, не более, мс"),
            QStringLiteral("Скачок динамического сопротивления, не более, %")};
        break;
    default:
        break;
    }
    // value() returns an empty string for an index outside the list, so a box without a limit,
    // such as box 2 of type 1, needs no check of its own.
    return captions.value(index);
}

void ApplyNormsToSpinBoxes(
    int testMode, const TNormsStruct* norms, QDoubleSpinBox* box0, QDoubleSpinBox* box1, QDoubleSpinBox* box2)
{
    const std::array<QDoubleSpinBox*, 3> boxes{box0, box1, box2};
    // Blocked while the values are set, so that filling the boxes is not taken for an edit by the
    // operator, which would turn the norm choice to the user-defined entry.
    for (QDoubleSpinBox* box : boxes) {
        if (box)
            box->blockSignals(true);
    }
    TLimitRow row;
    if (!LimitRow(testMode, &row)) {
        // Signals stay blocked: the boxes mean nothing until a type with norms comes.
        for (QDoubleSpinBox* box : boxes) {
            if (box)
                box->hide();
        }
        return;
    }
    for (int i = 0; i < 3; ++i) {
        // Without norms the boxes keep their values, but their step is still set and their signals
        // are still released below.
        if (boxes[i] && row[i] && norms)
            boxes[i]->setValue(norms->*row[i]);
    }
    // These types have one limit, so the second box would have nothing to show. Nothing in this
    // function shows a box again: once hidden it stays so until the page shows it.
    if ((testMode == 2 || testMode == 3) && box1)
        box1->hide();
    for (QDoubleSpinBox* box : boxes) {
        if (box) {
            box->setSingleStep(0.1);
            // Unblocks whatever the state was on entry, so a block the caller had placed on these
            // boxes ends here as well.
            box->blockSignals(false);
        }
    }
}

bool ReadNormsFromSpinBoxes(
    int testMode, TNormsStruct* norms, QDoubleSpinBox* box0, QDoubleSpinBox* box1, QDoubleSpinBox* box2)
{
    TLimitRow row;
    if (!LimitRow(testMode, &row))
        return false;
    const std::array<QDoubleSpinBox*, 3> boxes{box0, box1, box2};
    for (int i = 0; i < 3; ++i) {
        // A limit whose box is null keeps its stored value. The result tells only that the type
        // has norms, so it is true even when nothing was copied.
        if (boxes[i] && row[i] && norms)
            norms->*row[i] = boxes[i]->value();
    }
    return true;
}
