#pragma once

#include <QString>

class TDevice
{
public:
    // Test type codes, stored as "TestMode"; there is no code 6.
    enum TTest {
        Test_TurnsRatio = 1,
        Test_VectorGroup = 2,
        Test_WindingResistance = 3,
        Test_ShortCircuitVoltage = 4,
        Test_LossesAndNoLoadCurrent = 5,
        Test_Vibration = 7,
        Test_DRM = 8,
        Test_FRSL = 9,
        Test_Demagnetization = 10,
        Test_Cooling = 11,
        Test_ShortCircuitVoltageHighSCC = 12,
        Test_Complex = 20,
        Test_User = 21,
        Test_UserFirstMode = 256,
        Test_UserLastMode = 264,
    };
};

// The result window that runs or shows a test type.
enum class TResultWinKind { Measurement, Cooling, DRM, User, Vibration };

// One test type: what the database, the test program, the set-up and the menus know of it.
// The default settings of a type are set where the settings record lives (TTestLevel::ApplyTypeDefaults).
struct TTestTypeInfo {
    int Code; // a TDevice::TTest, or one of the user modes between them
    // The word in measurement file names ("measurement_<date>_<word>.json").
    const char* FileWord;
    const char* Caption;
    // Tree icon; empty for a type without one.
    const char* IconName;
    // Whether a result window runs the type, and which.
    bool HasResultWin;
    TResultWinKind ResultWin;
};

// The row of a test type, or null for an unknown code.
const TTestTypeInfo* FindTestType(int testCode);
// The user-defined measurement and its power-source modes.
bool IsUserTestType(int testCode);

QString TestModeFileWord(int testCode);
QString TestTypeCaption(int testCode);
QString TestTypeIconName(int testCode);
