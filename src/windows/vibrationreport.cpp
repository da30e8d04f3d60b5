/*
 * Builds the winding-pressing report from two vibration measurements of one transformer.
 * BuildVibrationDiagReport reads both files, takes the run with the higher load as the loaded one,
 * fills the library's input record, calls the library and rounds its result; the template text and
 * the scheme pictures are both made from that rounded result. A mask with one bit per point, set
 * when the point was measured in both runs, goes along with the result and decides which ratings
 * are printed or coloured and whether overall values appear. The steps depend on their order:
 * point count and scales are checked before the library call, and html and the report window are
 * touched after the last refusal.
 */
#include "vibrationreport.h"

#include "appconfigstruct.h"
#include "diagbinding.h"
#include "measurementfiles.h"
#include "measurementlevel.h"
#include "measurementsettingsstruct.h"
#include "messagebox.h"
#include "objectlevel.h"
#include "orvixdiag.h"
#include "questionbox.h"
#include "reportgenerator.h"
#include "reportwin.h"
#include "setuphelpers.h"
#include "templatewin.h"
#include "testtypes.h"
#include "vibrationpoint.h"
#include "vibrationpointlist.h"
#include "vibrationpoints.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <memory>
#include <typeinfo>

namespace {
const QString NoticeTitle = QStringLiteral("Внимание!");
// A point or value that was not measured.
const QString NotMeasuredText = QStringLiteral("—");
const QString StateUndeterminedText = QStringLiteral("не определено");

// "Замер …: точки 2, 3 не измерены." of one run, or nothing when all its points were measured.
QString UnmeasuredSentence(const QString& run, const QStringList& numbers)
{
    // An empty run adds no paragraph, so MissingPointsText can join both runs without asking which
    // of them has gaps.
    if (numbers.isEmpty())
        return QString();
    // The wording follows the count: the list "3" gives "точка 3 не измерена", the list "2", "3"
    // gives "точки 2, 3 не измерены".
    const QString points = numbers.size() == 1
        ? QStringLiteral("точка %1 не измерена").arg(numbers.first())
        : QStringLiteral("точки %1 не измерены").arg(numbers.join(QStringLiteral(", ")));
    return QStringLiteral("<p>") + run + QStringLiteral(": ") + points + QStringLiteral(".</p>\n");
}

// Which points each run lacks, and why the report gives no overall values.
QString MissingPointsText(const TVibrationPointList& idle, const TVibrationPointList& load, int pointCount)
{
    // The closing sentence is added whatever the two lists hold, so this text belongs in a report
    // that lacks at least one point; FillTemplate calls it under that condition.
    return UnmeasuredSentence(QStringLiteral("Замер холостого хода"), UnmeasuredVibrationPoints(idle, pointCount))
        + UnmeasuredSentence(QStringLiteral("Замер под нагрузкой"), UnmeasuredVibrationPoints(load, pointCount))
        + QStringLiteral("<p>Общие коэффициенты и состояние прессовки определяются только по всем %1 точкам, "
                         "измеренным в обоих замерах.</p>\n")
              .arg(pointCount);
}

// Why no report is made; the operator would otherwise see the report window simply not open.
void RefuseReport(const QString& reason)
{
    ShowMessage(QMessageBox::Critical, NoticeTitle, reason, QStringLiteral("OK"));
}

// Halves away from zero, as the report shows the values.
double RoundHundredths(double value)
{
    // For example 0.846 becomes 84.6, then 85, then 0.85.
    return std::round(value * 100.0) / 100.0;
}

// The number of decimals is fixed and the separator comes from the program locale: 0.9 with two
// decimals is written with a trailing zero.
QString Fixed(double value, int decimals)
{
    return AppLocale.toString(value, 'f', decimals);
}

// Pads with a leading zero, 7 to "07" and 11 to "11", as the numbers in the template's
// placeholders are written.
QString TwoDigits(int number)
{
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

// The square root of half the sum of the squares of the harmonic amplitudes.
double PointLevel(const TVibrationPoint& point)
{
    // Amplitudes 3 and 4 with the rest zero give a sum of 25 and a level of √12.5, about 3.54.
    double sum = 0;
    for (const double amplitude : point.Spectrum)
        sum += amplitude * amplitude;
    return std::sqrt(sum / 2.0);
}

// Construction 0 has 4 points, 1 and 2 have 12.
bool IsDiagPointCountValid(int construction, int pointCount)
{
    // The later steps rely on this check: the seed tables hold 4 or 12 entries and
    // DiagPointPlaceholder knows 12 points at most. A new construction needs its count here and
    // its entries there.
    if (construction == 0)
        return pointCount == 4;
    if (construction == 1 || construction == 2)
        return pointCount == 12;
    return false;
}

enum TDiagPicture : int { DiagPicture_Full, DiagPicture_Steel, DiagPicture_Coil, DiagPicture_Construction };

// Construction 1 has full and steel pictures of its own; 0 and 2 share the other pair. The coil
// and construction pictures are the same for all three. An unknown picture gives an empty path.
QString DiagPictureResource(int construction, int picture)
{
    const bool threePhaseCore = construction == 1;
    switch (picture) {
    case DiagPicture_Full:
        return threePhaseCore ? QStringLiteral(":/schemes/full_3.png") : QStringLiteral(":/schemes/full_1.png");
    case DiagPicture_Steel:
        return threePhaseCore ? QStringLiteral(":/schemes/steel_3.png") : QStringLiteral(":/schemes/steel_1.png");
    case DiagPicture_Coil:
        return QStringLiteral(":/schemes/coil.png");
    case DiagPicture_Construction:
        return QStringLiteral(":/schemes/construction.png");
    default:
        return QString();
    }
}

// The names under which AddDiagPictures hands the pictures to the report window. They don't depend
// on the construction, so one template serves all of them.
QString DiagPictureName(int picture)
{
    switch (picture) {
    case DiagPicture_Full:
        return QStringLiteral("vibration_full.png");
    case DiagPicture_Steel:
        return QStringLiteral("vibration_steel.png");
    case DiagPicture_Coil:
        return QStringLiteral("vibration_coil.png");
    case DiagPicture_Construction:
        return QStringLiteral("vibration_construction.png");
    default:
        return QString();
    }
}

// Pixel positions in the scheme pictures from which the regions are filled, in point order: entry
// i takes the colour of value i. A seed must lie on an opaque white pixel, since FloodFillWhite
// colours nothing otherwise, so a redrawn picture may need its seeds moved. The four seeds of
// construction 0 equal entries 1, 2, 11 and 12 of the twelve-point tables for constructions 1
// (steel) and 1 and 2 (coil, construction), the same numbers DiagPointPlaceholder uses.
QVector<QPoint> DiagPointSeeds(int construction, int kind)
{
    switch (kind) {
    case DiagPoint_Steel:
        if (construction == 0)
            return {{21, 29}, {21, 144}, {320, 29}, {320, 144}};
        if (construction == 2)
            return {{25, 40}, {25, 130}, {70, 60}, {70, 150}, {115, 80}, {115, 170}, {225, 80}, {225, 170}, {270, 60},
                {270, 150}, {315, 40}, {315, 130}};
        // Construction 1 is what remains here, because 0 and 2 have returned above.
        return {{21, 29}, {21, 144}, {65, 48}, {65, 163}, {110, 67}, {110, 181}, {230, 67}, {230, 181}, {275, 48},
            {275, 163}, {320, 29}, {320, 144}};
    case DiagPoint_Coil:
        if (construction == 0)
            return {{20, 70}, {20, 110}, {320, 70}, {320, 110}};
        return {{20, 70}, {20, 110}, {70, 90}, {70, 130}, {120, 110}, {120, 150}, {220, 110}, {220, 150}, {270, 90},
            {270, 130}, {320, 70}, {320, 110}};
    case DiagPoint_Construction:
        if (construction == 0)
            return {{12, 40}, {12, 100}, {169, 40}, {169, 100}};
        // The order is not left to right: points 9 and 10 stand at x 345 and points 11 and 12 at x
        // 169. Sorting the entries would colour the wrong regions.
        return {{12, 40}, {12, 100}, {190, 40}, {190, 100}, {366, 40}, {366, 100}, {523, 40}, {523, 100}, {345, 40},
            {345, 100}, {169, 40}, {169, 100}};
    default:
        return {};
    }
}

// The lowest pointCount bits set: 4 points give 15, 12 points give 4095. Shifting a 64-bit value
// by 64 is undefined, hence the separate case.
std::uint64_t AllPoints(int pointCount)
{
    return pointCount >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << pointCount) - 1;
}

// Turns the settings, the object and both point lists into the library's input record. The object
// and the loaded list must not be null, and the point count must have passed
// IsDiagPointCountValid, as it bounds the writes into the record's arrays.
void FillDiagSource(TDiagSrcOrvix& src, const TObjectLevel* object, const TMeasurementSettingsStruct& settings,
    const TVibrationPointList* idle, const TVibrationPointList* load)
{
    const int pointCount = settings.Vibration_Points;
    src.RecordId = OrvixDiagRecordId;
    FillDiagTransData(&src.Trans, object, &settings);
    src.RatedFrequency = object->Frequency;
    src.LoadPercent = load->LoadPercent;
    src.PointCount = std::uint64_t(pointCount);
    // Every point takes part in the library's rules between neighbouring points (steel mirror
    // pairs, coil neighbours). Those rules take the partner's value as it stands, measured or not:
    // a point beside an unmeasured one leans on the value the library gives an empty point, and
    // clearing a point's bit would only set it to 1 before its neighbour leans on it. So only a
    // diagnosis of every point measured in both runs is judged as a whole.
    src.SteelPairMask = AllPoints(pointCount);
    src.CoilPairMask = src.SteelPairMask;
    src.LoadOnly = 0;
    // This order decides which row holds which run. FillTemplate reads the rows back through
    // modeIdle and modeLoad, so the two must agree.
    const TVibrationPointList* lists[OrvixMeasModes] = {idle, load};
    for (int mode = 0; mode < OrvixMeasModes; ++mode) {
        for (int i = 0; i < pointCount; ++i) {
            const TVibrationPoint* point = lists[mode]->Point(i);
            // A point the list lacks leaves its entries as they were in the caller's fresh record.
            if (!point)
                continue;
            src.PointRms[mode][i] = VibrationPointRms(lists[mode], i);
            for (int k = 0; k < OrvixHarmCount; ++k)
                src.Harmonics[mode][i][k] = point->Spectrum[k];
            // Without this test a level would be computed from the spectrum of a point that was
            // not read; its RMS is held at 0 in the same case by VibrationPointRms.
            if (point->Readed)
                src.PointLevel[mode][i] = PointLevel(*point);
        }
    }
    // The harmonics go in steps of half an order: k = 0 is 0.5, k = 1 is 1.0, k = 3 is 2.0.
    for (int k = 0; k < OrvixHarmCount; ++k)
        src.HarmOrders[k] = 0.5 * (k + 1);
}

// Rounds in place before anything is compared with the limits, so that state and colours agree
// with the printed figures: 0.846 is printed as 0.85 and also reaches a level of 0.85, which the
// raw value would miss.
void RoundDiagResult(TDiagResultOrvix& res, int pointCount)
{
    for (double* value : {&res.OverallCoeff, &res.SteelCoeff, &res.CoilCoeff, &res.ElemCoeff})
        *value = RoundHundredths(*value);
    for (auto& coefficients : res.PointCoeff) {
        for (int i = 0; i < pointCount; ++i)
            coefficients[i] = RoundHundredths(coefficients[i]);
    }
}

// A higher coefficient is better, and a value equal to a level already earns the better state.
// With levels 0.90 and 0.80, the value 0.85 is "удовлетворительное". The warning level is tested
// first, so it is expected to be the higher of the two.
QString StateText(double overall, const TTransData& trans)
{
    if (overall >= trans.WarningLevel)
        return QStringLiteral("хорошее");
    if (overall >= trans.AlarmLevel)
        return QStringLiteral("удовлетворительное");
    return QStringLiteral("недопустимое");
}

// The two measurements of a report, the loaded one told from the no-load one.
struct TReportPair {
    // The nodes supply the dates and the lists supply the loads and values. Nothing here is owned:
    // the lists are locals of BuildVibrationDiagReport and must outlive the pair.
    TMeasurementLevel* IdleNode = nullptr;
    TMeasurementLevel* LoadNode = nullptr;
    const TVibrationPointList* Idle = nullptr;
    const TVibrationPointList* Load = nullptr;
};

// Replaces the placeholders in the template text by plain substitution. A placeholder that was
// removed or blanked in an early step is simply not found by the later ones, which is why the
// cases for the complex report and for one phase come first.
void FillTemplate(QString& html, bool complexPart, const TMeasurementSettingsStruct& settings, TMeasurementLevel* first,
    TObjectLevel* object, const TReportPair& pair, const TDiagSrcOrvix& src, const TDiagResultOrvix& res,
    std::uint64_t rated)
{
    if (complexPart) {
        // The complex report names them once at its top: no label is left standing alone.
        RemoveReportParagraphs(html, QStringLiteral("{PLANT}"));
        RemoveReportParagraphs(html, QStringLiteral("{OBJECT}"));
    }
    if (settings.TransformerConstruction != 0) {
        // Removing the two markers leaves the section between them as ordinary, visible text.
        html.replace(QStringLiteral("<!--{PHASE1_BEGIN}-->"), QString());
        html.replace(QStringLiteral("<!--{PHASE1_END}-->"), QString());
    } else {
        // One phase: the section of the other two becomes a comment.
        html.replace(QStringLiteral("<!--{PHASE1_BEGIN}-->"), QStringLiteral("<!--"));
        html.replace(QStringLiteral("<!--{PHASE1_END}-->"), QStringLiteral("-->"));
        html.replace(QStringLiteral("{PHASE_B}"), QString());
        html.replace(QStringLiteral("{PHASE_C}"), QString());
        // Numbers 3 to 10 are the points of the other two phases; the single phase uses 1, 2, 11
        // and 12.
        for (int n = 3; n <= 10; ++n) {
            for (const char* prefix : {"{FULL_", "{STEEL_", "{COIL_", "{CONSTR_"})
                html.replace(QLatin1String(prefix) + TwoDigits(n) + QLatin1Char('}'), QString());
        }
    }
    html.replace(QStringLiteral("{TEST}"), TestTypeCaption(first->TestMode));
    html.replace(QStringLiteral("{PLANT}"), ReportPlantNames(object));
    html.replace(QStringLiteral("{OBJECT}"), ReportObjectText(object));
    html.replace(QStringLiteral("{DATE1}"),
        QStringLiteral("Замер от %1 (Холостой ход)")
            .arg(AppLocale.toString(pair.IdleNode->DateTime, QLocale::ShortFormat)));
    // Both places are filled in one call, and the last % stays as text because no digit follows
    // it: a load of 75 reads "Под нагрузкой 75%".
    html.replace(QStringLiteral("{DATE2}"),
        QStringLiteral("Замер от %1 (Под нагрузкой %2%)")
            .arg(AppLocale.toString(pair.LoadNode->DateTime, QLocale::ShortFormat),
                QString::number(pair.Load->LoadPercent)));
    static const char* const phases[] = {"{PHASE_A}", "{PHASE_B}", "{PHASE_C}"};
    // For one phase the B and C placeholders are already blank by now, so these replacements
    // change nothing for them.
    for (int phase = 0; phase < 3; ++phase)
        html.replace(QLatin1String(phases[phase]), QStringLiteral("Фаза ") + PhaseLetter(object->PhasesMark, phase));
    html.replace(QStringLiteral("{HV}"), QStringLiteral("ВН"));
    html.replace(QStringLiteral("{LV}"), QStringLiteral("НН"));
    // The overall values and the state stand on every point of the scheme measured in both runs;
    // without them the report gives none and says which points are missing.
    const bool complete = rated == AllPoints(settings.Vibration_Points);
    const auto coefficient = [complete](double value) { return complete ? Fixed(value, 2) : NotMeasuredText; };
    html.replace(QStringLiteral("{COEFF_FULL}"), coefficient(res.OverallCoeff));
    html.replace(QStringLiteral("{COEFF_STEEL}"), coefficient(res.SteelCoeff));
    html.replace(QStringLiteral("{COEFF_COIL}"), coefficient(res.CoilCoeff));
    html.replace(QStringLiteral("{COEFF_CONSTRUCTION}"), coefficient(res.ElemCoeff));
    html.replace(QStringLiteral("{NORM_WARNING}"), Fixed(src.Trans.WarningLevel, 2));
    html.replace(QStringLiteral("{NORM_ALARM}"), Fixed(src.Trans.AlarmLevel, 2));
    html.replace(QStringLiteral("{STATE}"), complete ? StateText(res.OverallCoeff, src.Trans) : StateUndeterminedText);
    html.replace(QStringLiteral("{POINTS_MISSING}"),
        complete ? QString() : MissingPointsText(*pair.Idle, *pair.Load, settings.Vibration_Points));

    // One row per kind of value, with two different rules for showing it. A point measured at no
    // load alone shows its no-load RMS, while its loaded RMS and its four ratings become dashes.
    const struct {
        int Kind;
        int Decimals;
        const double* Values;
        const TVibrationPointList* MeasuredIn; // null: a rating, shown for rated points only
    } columns[] = {
        {DiagPoint_IdleRms, 1, src.PointRms[modeIdle], pair.Idle},
        {DiagPoint_LoadRms, 1, src.PointRms[modeLoad], pair.Load},
        {DiagPoint_Full, 2, res.PointCoeff[DiagCoefFull], nullptr},
        {DiagPoint_Steel, 2, res.PointCoeff[DiagCoefSteel], nullptr},
        {DiagPoint_Coil, 2, res.PointCoeff[DiagCoefCoil], nullptr},
        {DiagPoint_Construction, 2, res.PointCoeff[DiagCoefElem], nullptr},
    };
    for (int i = 0; i < settings.Vibration_Points; ++i) {
        for (const auto& column : columns) {
            const QString placeholder = DiagPointPlaceholder(&settings, i, column.Kind);
            // Replacing an empty string would insert the value around every character of the text,
            // so a point without a placeholder must be skipped.
            if (placeholder.isEmpty())
                continue;
            const bool shown
                = column.MeasuredIn ? IsVibrationPointMeasured(column.MeasuredIn, i) : IsPointRated(rated, i);
            html.replace(placeholder, shown ? Fixed(column.Values[i], column.Decimals) : NotMeasuredText);
        }
    }
}

void AddDiagPictures(TReportWin* window, int construction, int pointCount, const TDiagResultOrvix& res,
    const TTransData& trans, std::uint64_t rated)
{
    // The count is limited by the seed table, so a kind without seeds paints nothing and no seed
    // is read past the end.
    const auto paint = [&](QImage& image, int kind, const double* values) {
        const QVector<QPoint> seeds = DiagPointSeeds(construction, kind);
        PaintPointRegions(image, qMin(pointCount, int(seeds.size())), seeds.constData(), values, trans.WarningLevel,
            trans.AlarmLevel, rated);
    };
    for (const int picture : {DiagPicture_Full, DiagPicture_Steel, DiagPicture_Coil, DiagPicture_Construction}) {
        QImage image(DiagPictureResource(construction, picture));
        // Converting once here lets FloodFillWhite work on the pixels directly, without a
        // conversion of its own.
        image.convertTo(QImage::Format_ARGB32);
        switch (picture) {
        case DiagPicture_Full:
            // The full picture carries both sets of regions, so it is painted in two passes, each
            // with its own seeds and coefficients.
            paint(image, DiagPoint_Steel, res.PointCoeff[DiagCoefSteel]);
            paint(image, DiagPoint_Coil, res.PointCoeff[DiagCoefCoil]);
            break;
        case DiagPicture_Steel:
            paint(image, DiagPoint_Steel, res.PointCoeff[DiagCoefSteel]);
            break;
        case DiagPicture_Coil:
            paint(image, DiagPoint_Coil, res.PointCoeff[DiagCoefCoil]);
            break;
        default:
            paint(image, DiagPoint_Construction, res.PointCoeff[DiagCoefElem]);
            break;
        }
        window->AddImage(DiagPictureName(picture), QPixmap::fromImage(image));
    }
}

QString LibraryFailureText()
{
    QString text = QStringLiteral("Ошибка при диагностике !");
    const QString library = DiagnosisLibraryPath();
    // The path is added when the file is absent; if it exists, the failure has another cause and
    // the short text stands alone.
    if (!QFileInfo::exists(library))
        text += QStringLiteral("\nНе найдена библиотека диагностики\n") + QDir::toNativeSeparators(library);
    return text;
}
} // namespace

// Each early return leaves html and window as they were, so a caller can go on with other parts of
// a report after false.
bool BuildVibrationDiagReport(
    QString& html, TReportWin* window, TMeasurementLevel* first, TMeasurementLevel* second, bool complexPart)
{
    // This case returns without a message, unlike the failures below.
    if (!first || !second)
        return false;

    // One settings record: the second file's settings rule.
    TMeasurementSettingsStruct settings;
    TVibrationPointList firstPoints;
    TVibrationPointList secondPoints;
    // Both reads fill the same settings record, so the order of these two pairs decides whose
    // settings remain.
    for (const auto& [node, points] : {std::make_pair(first, &firstPoints), std::make_pair(second, &secondPoints)}) {
        if (!LoadVibrationMeasurementFile(node, &settings, points, nullptr, nullptr)) {
            RefuseReport(
                QStringLiteral("Не удалось прочитать файл измерения\n") + QDir::toNativeSeparators(node->Path));
            return false;
        }
    }
    const int pointCount = settings.Vibration_Points;
    // Must precede the loops and bit shifts below, which take the count as given.
    if (!IsDiagPointCountValid(settings.TransformerConstruction, pointCount)) {
        RefuseReport(QStringLiteral("Число точек измерения (%1) не соответствует конструкции трансформатора в "
                                    "параметрах испытания.\nДиагностика возможна по 4 точкам для однофазного "
                                    "трансформатора и по 12 точкам для трёхфазного.")
                         .arg(pointCount));
        return false;
    }

    // On equal loads the second measurement counts as the loaded one.
    const bool secondLoaded = secondPoints.LoadPercent >= firstPoints.LoadPercent;
    // The roles follow the loads, not the order of the arguments: with 90% in the first file and
    // 10% in the second, the first becomes the loaded run.
    TReportPair pair;
    pair.IdleNode = secondLoaded ? first : second;
    pair.LoadNode = secondLoaded ? second : first;
    pair.Idle = secondLoaded ? &firstPoints : &secondPoints;
    pair.Load = secondLoaded ? &secondPoints : &firstPoints;
    // Doubts don't stop the diagnosis by themselves; the operator decides, and any answer but Yes
    // ends it without a further message.
    const QString doubts = VibrationLoadDoubts(pair.Load->LoadPercent, pair.Idle->LoadPercent);
    if (!doubts.isEmpty()
        && QuestionBox(NoticeTitle,
               QStringLiteral("Достоверность диагностики прессовки обмоток может быть снижена из-за условия:\n")
                   + doubts + QStringLiteral("Провести диагностику ?"),
               TYesAnswer::KeepsData)
            != QMessageBox::Yes)
        return false;

    auto* object = dynamic_cast<TObjectLevel*>(first->FindParentOfType(typeid(TObjectLevel)));
    if (!object) {
        RefuseReport(QStringLiteral("Не найден трансформатор, к которому относится измерение."));
        return false;
    }

    // Bit i stands for point i, counted from 0, and needs both runs. Four points with the third
    // missing under load give binary 1011, which is 11.
    std::uint64_t rated = 0;
    for (int i = 0; i < pointCount; ++i) {
        if (IsVibrationPointMeasured(pair.Idle, i) && IsVibrationPointMeasured(pair.Load, i))
            rated |= std::uint64_t(1) << i;
    }
    auto src = std::make_unique<TDiagSrcOrvix>();
    FillDiagSource(*src, object, settings, pair.Idle, pair.Load);
    // The library divides by these; voltages entered in volts instead of kilovolts make them negative.
    const TTransData& trans = src->Trans;
    // Written as "not greater than 0" so that a NaN is refused too; a plain "<= 0" would let it
    // through.
    if (!(trans.VibrationNorm > 0) || !(trans.LoadScale > 0) || !(trans.IdleScale > 0)) {
        RefuseReport(QStringLiteral("Диагностика невозможна: норма вибрации %1, коэффициенты нагрузки %2 и "
                                    "холостого хода %3 должны быть больше 0.\nПроверьте напряжения обмоток "
                                    "трансформатора (в кВ) и параметры L1, L2 испытания.")
                         .arg(Fixed(trans.VibrationNorm, 2), Fixed(trans.LoadScale, 2), Fixed(trans.IdleScale, 2)));
        return false;
    }
    TDiagResultOrvix res{};
    // A return of 0 means the library gave no result, so res must not be used after it.
    if (CallDiagnosisLibrary(src.get(), &res) == 0) {
        RefuseReport(LibraryFailureText());
        return false;
    }
    // Has to come before FillTemplate and AddDiagPictures, which both compare these values with
    // the limits.
    RoundDiagResult(res, pointCount);

    QString report = ReadReportTemplate(7);
    if (report.isEmpty()) {
        RefuseReport(QStringLiteral("Не удалось прочитать шаблон отчёта ") + ReportTemplateName(7));
        return false;
    }
    // The template is filled on its own and appended afterwards, so the replacements cannot touch
    // text that html already holds.
    FillTemplate(report, complexPart, settings, first, object, pair, *src, res, rated);
    html += report;
    // Without a window the text is still made and the result is true; just the pictures are left
    // out.
    if (window)
        AddDiagPictures(window, settings.TransformerConstruction, pointCount, res, trans, rated);
    return true;
}

void ShowVibrationDiagReport(QWidget* frame, TMeasurementLevel* first, TMeasurementLevel* second)
{
    auto dialog = std::make_unique<TTemplateWin>(frame);
    // The window is made before the report because the builder hands it the pictures.
    auto* window = new TReportWin(dialog->ui.widgetBase);
    dialog->SetContent(window);
    QString html;
    // On failure the dialog is dropped without having been shown; the builder has already told the
    // operator whatever there was to tell.
    if (!BuildVibrationDiagReport(html, window, first, second, false))
        return;
    window->SetHtml(html);
    if (dialog->exec() == QDialog::Accepted)
        window->SaveReport(7);
}

// Fills the record in layers and stops at the first missing input: defaults first, then the limits
// from the settings, then the scales and norm from the object. Without an object the limits may
// come from the settings while the scales and norm stay at their defaults.
void FillDiagTransData(TTransData* trans, const TObjectParams* object, const TMeasurementSettingsStruct* settings)
{
    if (!trans)
        return;
    *trans = {7.1, 0.9, 0.8, 0.8, 0.85};
    if (!settings)
        return;
    // Norms that belong to another kind of test are ignored and the default levels stay.
    if (settings->NormsBelongTo(TDevice::Test_Vibration)) {
        trans->WarningLevel = settings->Vibration_Warning;
        trans->AlarmLevel = settings->Vibration_Alarm;
    }
    if (!object)
        return;
    // The power is passed divided by 1000, so 40000 goes in as 40.
    CalcDiagLimits(&trans->LoadScale, &trans->IdleScale, &trans->VibrationNorm, object->PhaseVoltage[0],
        object->PhaseVoltage[1], object->PhaseVoltage[2], settings->Vibration_L1, settings->Vibration_L2,
        object->PhasePower[0] / 1000.0);
}

// For construction 0, point 2 of kind DiagPoint_Coil has number 11 and gives "{COIL_11}"; for the
// other constructions it has number 3 and gives "{COIL_03}".
QString DiagPointPlaceholder(const TMeasurementSettingsStruct* settings, int point, int kind)
{
    if (!settings || point < 0 || point >= 12)
        return QString();
    int number = point + 1;
    if (settings->TransformerConstruction == 0) {
        // One phase: its four points are those of phase A of the three-phase template.
        static const int single[] = {1, 2, 11, 12};
        if (point >= 4)
            return QString();
        number = single[point];
    }
    QString prefix;
    switch (kind) {
    case DiagPoint_Steel:
        prefix = QStringLiteral("{STEEL_");
        break;
    case DiagPoint_Coil:
        prefix = QStringLiteral("{COIL_");
        break;
    case DiagPoint_Construction:
        prefix = QStringLiteral("{CONSTR_");
        break;
    case DiagPoint_Full:
        prefix = QStringLiteral("{FULL_");
        break;
    case DiagPoint_IdleRms:
        prefix = QStringLiteral("{RMS1_");
        break;
    case DiagPoint_LoadRms:
        prefix = QStringLiteral("{RMS2_");
        break;
    default:
        return QString();
    }
    return prefix + TwoDigits(number) + QLatin1Char('}');
}

// Both reasons can apply at once. Loads of 80 and 30 differ by 50 and raise no doubt; 79 and 30
// differ by 49 and do. Each reason ends with a line break, so the caller's question starts on a
// new line.
QString VibrationLoadDoubts(int loadedPercent, int idlePercent)
{
    QString reasons;
    if (loadedPercent < 70)
        reasons += QStringLiteral("Требуется Нагрузка 70% и больше.\n");
    if (loadedPercent - idlePercent <= 49)
        reasons += QStringLiteral("Разница Нагрузок в замерах менее 50%.\n");
    return reasons;
}

// The range is tested before the shift, because shifting by a negative count or by 64 and more is
// undefined.
bool IsPointRated(std::uint64_t rated, int point)
{
    return point >= 0 && point < 64 && (rated >> point & 1) != 0;
}

// A result of 0 doesn't tell a measured zero from a missing value; the report asks
// IsVibrationPointMeasured before it prints the number.
double VibrationPointRms(const TVibrationPointList* points, int index)
{
    const TVibrationPoint* point = points ? points->Point(index) : nullptr;
    return point && point->Readed ? point->RMS : 0.0;
}
