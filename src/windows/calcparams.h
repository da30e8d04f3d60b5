#pragma once

#include <QString>

class TMeasurementDataStruct;

// One calculated parameter of the user-defined measurement in an int: current channel i in bits
// 0-3, voltage channel u in bits 4-7, quantity q in bits 8-11, then the flags below. The low 12
// bits identify a parameter; the checked bit only says whether it is shown.
using TCalcParamCode = int;

constexpr int CalcParam_IdentityMask = 0xFFF;
constexpr int CalcParam_Checked = 0x1000;
constexpr int CalcParam_Present = 0x10000;
// Slots of the stored choice.
constexpr int CalcParamSlots = 20;

inline int CalcParamCurrentChannel(TCalcParamCode code)
{
    return code & 0xF;
}
inline int CalcParamVoltageChannel(TCalcParamCode code)
{
    return (code >> 4) & 0xF;
}
inline int CalcParamQuantity(TCalcParamCode code)
{
    return (code >> 8) & 0xF;
}
inline TCalcParamCode MakeCalcParam(int quantity, int voltageChannel, int currentChannel)
{
    return (quantity & 0xF) << 8 | (voltageChannel & 0xF) << 4 | (currentChannel & 0xF);
}
// Whether the word holds a parameter that the user window shows.
inline bool IsShownCalcParam(TCalcParamCode code)
{
    return (code & CalcParam_Present) && (code & CalcParam_Checked);
}

// The value of a parameter from one record of channel readings (millivolts, milliamperes,
// degrees): impedances in ohms, powers in volt-amperes, the voltage phase difference in degrees
// within [0, 360). 0 for an invalid word, a quantity that does not fit the signal (DC below 1 Hz,
// AC from 1 Hz on) or a current of 0.
double CalcParamValue(const TMeasurementDataStruct* data, TCalcParamCode code);
// The operator's label of a present parameter; empty for an absent or invalid word.
QString CalcParamText(TCalcParamCode code);
