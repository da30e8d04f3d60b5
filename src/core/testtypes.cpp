/*
 * Maps a numeric test type code to its file word, caption, tree icon and result window through one
 * constant table. FindTestType scans the table, and the three text functions go through it and
 * turn a missing row into a fallback string. IsUserTestType works on the code ranges alone, so a
 * new user mode needs both a table row and a place within those bounds.
 */
#include "testtypes.h"

namespace {
using K = TResultWinKind;

// Initialised by position, so the values must keep the field order of TTestTypeInfo. Codes are
// unique, but file words are not: 21 and 256 to 264 share "user", so a code can't be recovered
// from its word.
const TTestTypeInfo TestTypes[] = {
    {TDevice::Test_TurnsRatio, "turnsratio", "Коэффициент трансформации", "tree_kt", true, K::Measurement},
    {TDevice::Test_VectorGroup, "vectorgroupcheck", "Группа соединений", "tree_delta", true, K::Measurement},
    {TDevice::Test_WindingResistance, "windingresistance", "Сопротивление обмоток постоянному току", "tree_r1", true,
        K::Measurement},
    {TDevice::Test_ShortCircuitVoltage, "shortcircuitvoltage", "Напряжение короткого замыкания", "tree_ukz", true,
        K::Measurement},
    {TDevice::Test_LossesAndNoLoadCurrent, "lossesandnoloadcurrent", "Ток и потери холостого хода", "tree_i0", true,
        K::Measurement},
    {TDevice::Test_Vibration, "vibration", "Контроль прессовки обмоток", "tree_v", true, K::Vibration},
    {TDevice::Test_DRM, "drm", "Динамическое сканирование РПН (DRM)", "tree_drm", true, K::DRM},
    {TDevice::Test_FRSL, "frsl", "Контроль замыканий параллельных проводников", "tree_frsl", true, K::Measurement},
    {TDevice::Test_Demagnetization, "demagnetization", "Размагничивание", "tree_fm", true, K::Measurement},
    {TDevice::Test_Cooling, "cooling", "Измерение сопротивления при охлаждении", "tree_cooling", true, K::Cooling},
    {TDevice::Test_ShortCircuitVoltageHighSCC, "shortcircuitvoltagehighscc",
        "Напряжение короткого замыкания при больших токах КЗ", "tree_ukz", true, K::Measurement},
    {TDevice::Test_Complex, "complex", "Комплексное испытание", "tree_complex", false, K::Measurement},
    {TDevice::Test_User, "user", "Измерение по параметрам пользователя", "tree_user", true, K::User},
    {TDevice::Test_UserFirstMode, "user", "Переменное напряжение", "tree_user", true, K::User},
    {257, "user", "Переменный ток", "tree_user", true, K::User},
    {258, "user", "Постоянный ток", "tree_user", true, K::User},
    {259, "user", "Постоянное напряжение", "tree_user", true, K::User},
    {260, "user", "Переменное напряжение(повышающий трансформатор до 240В)", "tree_user", true, K::User},
    {261, "user", "Постоянное напряжение(все источники последовательно)", "tree_user", true, K::User},
    {262, "user", "Переменное напряжение(все источники последовательно)", "tree_user", true, K::User},
    {263, "user", "Постоянный ток(все источники последовательно)", "tree_user", true, K::User},
    {TDevice::Test_UserLastMode, "user", "Переменный ток(все источники последовательно)", "tree_user", true, K::User},
};
} // namespace

const TTestTypeInfo* FindTestType(int testCode)
{
    // Returns a pointer into the static table, valid for the whole run; callers must not free it.
    for (const TTestTypeInfo& row : TestTypes)
        if (row.Code == testCode)
            return &row;
    return nullptr;
}

bool IsUserTestType(int testCode)
{
    // Both bounds are inclusive: 21, 256 and 264 pass, while 255 and 265 do not.
    return testCode == TDevice::Test_User
        || (testCode >= TDevice::Test_UserFirstMode && testCode <= TDevice::Test_UserLastMode);
}

QString TestModeFileWord(int testCode)
{
    const TTestTypeInfo* row = FindTestType(testCode);
    // An unknown code such as 6 gives "unknown", so a file name built from the word never has an
    // empty part there.
    return row ? QString::fromLatin1(row->FileWord) : QStringLiteral("unknown");
}

QString TestTypeCaption(int testCode)
{
    const TTestTypeInfo* row = FindTestType(testCode);
    // Captions hold Cyrillic text, so they are decoded as UTF-8; Latin-1 would garble them.
    return row ? QString::fromUtf8(row->Caption) : QString();
}

QString TestTypeIconName(int testCode)
{
    const TTestTypeInfo* row = FindTestType(testCode);
    // An unknown code gives a null string, which also tests as empty.
    return row ? QString::fromLatin1(row->IconName) : QString();
}
