/*
 * Builds, copies and describes the entries of a test program. Copying transfers the settings,
 * results and program fields but leaves the waveform with its step, so the destructor and the
 * assignment can both free GraphFile without another step still pointing to it. The text functions
 * turn a step's kind and changer fields into the operator's instruction, with ChangerName
 * supplying the changer's name.
 */
#include "teststep.h"

#include "appconfigstruct.h"
#include "constants.h"
#include "deviceseams.h"

#include <QDebug>

TTestStep::TTestStep(int kind)
    : Kind(kind)
{
    // The object and the cooling liquid start at the same temperature, since both take
    // LastTempObj.
    Add_TempAir = LastTempAir;
    Add_TempRef = LastTempRef;
    Add_TempObj = LastTempObj;
    Add_CoolingStartPeriod = 120;
    Add_CoolingTempLiquid = LastTempObj;
}

TTestStep::TTestStep(const TTestStep& other)
    : TMeasurementSettingsStruct(other)
    , TMeasurementResultsStruct(other)
    , TMeasurementResultsAddStruct(other)
{
    CopyFrom(other);
}

TTestStep& TTestStep::operator=(const TTestStep& other)
{
    // Assigning a step to itself would otherwise delete its own waveform.
    if (this == &other)
        return *this;
    // This must come before CopyFrom, which overwrites GraphFile with null and would leak a
    // waveform still held.
    DeleteGraphFile();
    TMeasurementSettingsStruct::operator=(other);
    TMeasurementResultsStruct::operator=(other);
    TMeasurementResultsAddStruct::operator=(other);
    CopyFrom(other);
    return *this;
}

// Copies the fields declared in TTestStep itself; the callers copy the three base records. It does
// not free GraphFile, so the target must hold none.
void TTestStep::CopyFrom(const TTestStep& other)
{
    Kind = other.Kind;
    Title = other.Title;
    PauseMs = other.PauseMs;
    StepNumber = other.StepNumber;
    GraphFile = nullptr;
}

TTestStep::~TTestStep()
{
    DeleteGraphFile();
}

// Two base records have an M_ID, so the base is named to reach each one. Kind stays as it is, yet
// a step of kind 6 stops counting as measured, because IsMeasured also needs Averages other than
// 0.
void TTestStep::ClearResultCounters()
{
    TMeasurementSettingsStruct::M_ID = 0;
    TMeasurementResultsStruct::M_ID = 0;
    Avrgs = 0;
    counter = 0;
    TMeasurementResultsStruct::Averages = 0;
}

void TTestStep::DeleteGraphFile()
{
    delete GraphFile;
    // Null makes a repeated call, or the destructor after it, harmless.
    GraphFile = nullptr;
}

QString ChangerName(int changer)
{
    switch (changer) {
    case 1:
        return QStringLiteral("РПН");
    case 2:
        return QStringLiteral("ПБВ");
    case 3:
        return QStringLiteral("РПН и ПБВ");
    default:
        return QString();
    }
}

QString TestStepText(const TTestStep* step)
{
    if (!step)
        return QString();
    switch (step->Kind) {
    case TTestStep::StepKind_None:
        return QStringLiteral("-");
    case TTestStep::StepKind_Measurement:
    case TTestStep::StepKind_Measured:
        return step->Title.isEmpty() ? QStringLiteral("Старт измерения") : step->Title;
    case TTestStep::StepKind_StartConfirm:
        return QStringLiteral("Внимание!\nУбедитесь в безо-\nпасности включения\nисточника тока/\nнапряжения и\n"
                              "нажмите кнопку СТАРТ");
    case TTestStep::StepKind_FinalStop:
        return QStringLiteral("Остановка");
    case TTestStep::StepKind_Pause:
        return QStringLiteral("Пауза %1 мс").arg(step->PauseMs);
    case TTestStep::StepKind_WaitUser:
        return QStringLiteral("Нажмите кнопку Начать");
    case TTestStep::StepKind_TapSwitch:
        return QStringLiteral("Переключение %1 в положение: %2")
            .arg(ChangerName(step->LTCChange))
            .arg(step->CurrentPosition());
    // LTCAdjust selects which positions are shown: with 3, LTCPos 5 and PBVPos 2 the text ends in
    // "5 / 2". Any value outside 1 to 3 leaves both the name and the position blank.
    case TTestStep::StepKind_TapSwitchStart: {
        QString changer;
        QString position;
        switch (step->LTCAdjust) {
        case 1:
            changer = ChangerName(1);
            position = AppLocale.toString(step->LTCPos);
            break;
        case 2:
            changer = ChangerName(2);
            position = AppLocale.toString(step->PBVPos);
            break;
        case 3:
            changer = ChangerName(3);
            position = AppLocale.toString(step->LTCPos) + QStringLiteral(" / ") + AppLocale.toString(step->PBVPos);
            break;
        default:
            break;
        }
        // Both texts go in with one arg call, so a percent marker inside the first could not be
        // replaced by the second.
        return QStringLiteral("Переключите %1 в положение: %2").arg(changer, position);
    }
    case TTestStep::StepKind_Preliminary:
        return QStringLiteral("Включение источников");
    case TTestStep::StepKind_StopAndNext:
        return QStringLiteral("Отключение источников");
    default:
        return QString();
    }
}
