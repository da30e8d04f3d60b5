/*
 * Keeps a list of separately allocated measuring points and moves it to and from numbered keys of
 * a parent JSON object. Loading first rebuilds the list with zeroed points, then fills those
 * found; saving goes through Point, which bounds the index. Keys count from 1, list indexes from
 * 0.
 */
#include "vibrationpointlist.h"

#include "recordhelpers.h"

#include <QJsonArray>

#include <iterator>

TVibrationPointList::TVibrationPointList(const TVibrationPointList& other)
    : TSavedJSONParameters(other)
{
    *this = other;
}

// The points are held by unique_ptr, so each is cloned and the two lists share none; a null entry
// stays null.
TVibrationPointList& TVibrationPointList::operator=(const TVibrationPointList& other)
{
    // Without this check, clearing Points would destroy the source of the copy.
    if (this == &other)
        return *this;
    TSavedJSONParameters::operator=(other);
    Loaded = other.Loaded;
    LoadPercent = other.LoadPercent;
    Points.clear();
    for (const auto& point : other.Points)
        Points.push_back(point ? std::make_unique<TVibrationPoint>(*point) : nullptr);
    return *this;
}

TVibrationPointList::~TVibrationPointList() = default;

QString TVibrationPointList::PointKey(int number)
{
    // Two digits are the least width: 3 gives "03", 12 gives "12", 100 gives "100".
    return QStringLiteral("VIBRATION_RESULTS_%1").arg(number, 2, 10, QLatin1Char('0'));
}

// Pointers handed out by Point before this call dangle after it.
void TVibrationPointList::Resize(int count)
{
    Points.clear();
    for (int i = 0; i < count; ++i)
        Points.push_back(std::make_unique<TVibrationPoint>());
}

TVibrationPoint* TVibrationPointList::Point(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return Points[size_t(index)].get();
}

bool TVibrationPointList::LoadPointsFromJSON(const QJsonObject& parent, int count)
{
    Resize(count);
    for (int n = 1; n <= count; ++n) {
        const QJsonValue value = parent.value(PointKey(n));
        // The first gap ends the reading: with keys 01, 02 and 04, point 4 stays zeroed.
        if (!value.isObject())
            break;
        const QJsonObject o = value.toObject();
        TVibrationPoint& point = *Points[size_t(n - 1)];
        point.Readed = ReadJsonBool(o, QStringLiteral("Readed"));
        if (!point.Readed)
            continue;
        point.RMS = ReadJsonDouble(o, QStringLiteral("RMS"));
        point.Averages = ReadJsonInt(o, QStringLiteral("Averages"));
        ReadJsonDoubleArray(o, QStringLiteral("Spectrum"), point.Spectrum, int(std::size(point.Spectrum)));
    }
    LoadPercent = ReadJsonInt(parent, QStringLiteral("LoadPercent"));
    Loaded = true;
    return true;
}

void TVibrationPointList::SavePointsToJSON(QJsonObject& parent, int count)
{
    for (int n = 1; n <= count; ++n) {
        QJsonObject o;
        const TVibrationPoint* point = Point(n - 1);
        const bool readed = point && point->Readed;
        // Written for a point beyond the list too, as 0, so that loading meets no gap among the
        // count keys.
        o.insert(QStringLiteral("Readed"), readed ? 1 : 0);
        if (readed) {
            o.insert(QStringLiteral("RMS"), point->RMS);
            o.insert(QStringLiteral("Averages"), point->Averages);
            QJsonArray spectrum;
            for (double line : point->Spectrum)
                spectrum.append(line);
            o.insert(QStringLiteral("Spectrum"), spectrum);
        }
        parent.insert(PointKey(n), o);
    }
    parent.insert(QStringLiteral("LoadPercent"), LoadPercent);
}
