/*
 * Holds the one global settings object and turns it into JSON and back. Loading overwrites the
 * fields and puts the calculated-parameter codes in order through NormalizeCalcParams, while
 * saving writes the fields as they stand. FollowRename changes only the selection in memory and
 * reports whether it did; it does not save, so storing the change is left to the caller.
 */
#include "usersettingsstruct.h"

#include "appconfigstruct.h"
#include "constants.h"

#include <QJsonArray>

#include <algorithm>
#include <iterator>

TUserSettingsStruct UserSettings;

static constexpr int CalcPresentBit = 0x10000;

void NormalizeCalcParams(int codes[20])
{
    int* const end = codes + 20;
    // Entries without the present bit all compare equal, so the stable sort keeps their order
    // behind the present ones.
    std::stable_sort(codes, end, [](int a, int b) {
        const bool presentA = (a & CalcPresentBit) != 0;
        const bool presentB = (b & CalcPresentBit) != 0;
        if (presentA != presentB)
            return presentA;
        return presentA && (a & 0xFFF) < (b & 0xFFF);
    });
    // Whole codes are compared here, while the sort looks at the low 12 bits only: two present
    // codes that differ in the bits between stay as separate entries.
    std::fill(std::unique(codes, end), end, 0);
}

TUserSettingsStruct::TUserSettingsStruct()
{
    // Slots beyond the listed values are zero-initialized, so the copy sets all 20.
    static const int defaults[20] = {0x1300, 0x1311, 0x1322, 0, 0x11, 0x22};
    std::copy(std::begin(defaults), std::end(defaults), CALCUSERDATA);
}

bool TUserSettingsStruct::FollowRename(
    const QString& objectBefore, const QString& testBefore, const QString& objectAfter, const QString& testAfter)
{
    if (objectBefore.isEmpty() || QString::compare(SelectedObjectPath, objectBefore, Qt::CaseInsensitive) != 0)
        return false;
    const bool testFollows
        = !testBefore.isEmpty() && QString::compare(SelectedTestPath, testBefore, Qt::CaseInsensitive) == 0;
    // The match above ignores case but this test does not, so a rename that changes only the case
    // of a letter still updates the stored selection.
    if (objectBefore == objectAfter && (!testFollows || testBefore == testAfter))
        return false;
    SelectedObjectPath = objectAfter;
    if (testFollows)
        SelectedTestPath = testAfter;
    return true;
}

void TUserSettingsStruct::LoadFromJSON(const QJsonObject& object)
{
    // Clearing first means that a missing or short array leaves zeros, not codes from before the
    // load.
    std::fill(std::begin(CALCUSERDATA), std::end(CALCUSERDATA), 0);
    const QJsonValue calc = object.value(QStringLiteral("CALCUSERDATA"));
    if (calc.isArray()) {
        const QJsonArray array = calc.toArray();
        // Entries past the twentieth are ignored, and one that is not a number becomes 0 without
        // moving those after it.
        for (int i = 0; i < 20 && i < array.size(); ++i)
            CALCUSERDATA[i] = array.at(i).isDouble() ? array.at(i).toInt() : 0;
    }
    NormalizeCalcParams(CALCUSERDATA);

    SelectedObjectPath = ReadJsonString(object, QStringLiteral("SelectedObjectPath"));
    SelectedTestPath = ReadJsonString(object, QStringLiteral("SelectedTestPath"));
    SortColumnDB = ReadJsonInt(object, QStringLiteral("SortColumnDB"));
    SortOrderDB = ReadJsonInt(object, QStringLiteral("SortOrderDB"));
    Format = ReadJsonInt(object, QStringLiteral("Format"));
    ShowTgPercent = ReadJsonBool(object, QStringLiteral("ShowTgPercent"));
    ReportFull = ReadJsonBool(object, QStringLiteral("ReportFull"));
    ReportDemoWritten = ReadJsonBool(object, QStringLiteral("ReportDemoWritten"));
    const QJsonValue geometry = object.value(QStringLiteral("WindowGeometry"));
    // Without a string here the geometry keeps its present value. The bytes are binary, so they
    // travel as Base64 text.
    if (geometry.isString())
        WindowGeometry = QByteArray::fromBase64(geometry.toString().toLatin1());
}

void TUserSettingsStruct::SaveToJSON(QJsonObject& object)
{
    QJsonArray calc;
    for (int code : CALCUSERDATA)
        calc.append(code);
    object.insert(QStringLiteral("CALCUSERDATA"), calc);
    object.insert(QStringLiteral("SelectedObjectPath"), SelectedObjectPath);
    object.insert(QStringLiteral("SelectedTestPath"), SelectedTestPath);
    object.insert(QStringLiteral("SortColumnDB"), SortColumnDB);
    object.insert(QStringLiteral("SortOrderDB"), SortOrderDB);
    object.insert(QStringLiteral("Format"), Format);
    object.insert(QStringLiteral("ShowTgPercent"), ShowTgPercent);
    object.insert(QStringLiteral("ReportFull"), ReportFull);
    object.insert(QStringLiteral("WindowGeometry"), QString::fromLatin1(WindowGeometry.toBase64()));
    object.insert(QStringLiteral("ReportDemoWritten"), ReportDemoWritten);
}

bool TUserSettingsStruct::LoadFromFile(const QString&)
{
    return false;
}

bool TUserSettingsStruct::SaveToFile(const QString&)
{
    return false;
}

bool TUserSettingsStruct::Save()
{
    // The qualified call goes past this class's own SaveToFile, which writes nothing and returns
    // false.
    return TSavedJSONParameters::SaveToFile(GetDatabaseDir(AppConfig).filePath(UserSettingsFileName));
}
