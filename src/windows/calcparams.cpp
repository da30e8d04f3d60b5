/*
 * Computes and labels the parameters packed into a code word. Both functions unpack the same three
 * fields and check the channels before using them, but only the label requires the present flag.
 * Quantities 0 to 3 are impedances, 4 to 7 powers and 8 the phase difference.
 */
#include "calcparams.h"

#include "constants.h"
#include "measurementdatastruct.h"

#include <cmath>

namespace {
// The packed channel fields can hold 0 to 15, so they are checked against this upper bound; they
// cannot be negative.
constexpr int MaxChannel = TMeasurementDataStruct::ChannelCount - 1;
constexpr int PhaseDifference = 8;

bool IsDCQuantity(int quantity)
{
    return quantity == 3 || quantity == 7;
}
} // namespace

double CalcParamValue(const TMeasurementDataStruct* data, TCalcParamCode code)
{
    const int i = CalcParamCurrentChannel(code);
    const int u = CalcParamVoltageChannel(code);
    const int q = CalcParamQuantity(code);
    if (!data || u > MaxChannel || i > MaxChannel)
        return 0;
    const TMeasurementDataStruct::TChannel& voltage = data->Channels[u];
    const TMeasurementDataStruct::TChannel& current = data->Channels[i];
    // Handled before the frequency and current tests, so it needs neither a fitting frequency nor
    // a current.
    if (q == PhaseDifference) {
        // Voltage phases of 30 on channel u and 350 on channel i give 680, which wraps to 320.
        // Only one turn is corrected in either direction.
        double d = 360 - voltage.UP + current.UP;
        if (d < 0)
            d += 360;
        if (d >= 360)
            d -= 360;
        return d;
    }
    // Written so that a frequency that is not a number fits neither kind.
    const bool fits = IsDCQuantity(q) ? data->FREQ < 1 : data->FREQ >= 1;
    // A current of 0 is refused here, before the impedances divide by it.
    if (!fits || current.IA == 0)
        return 0;
    const double U = voltage.UA;
    const double I = current.IA;
    const double phi = (current.IP - voltage.UP) * M_PI / 180;
    switch (q) {
    case 0:
    case 3:
        // Millivolts over milliamperes are already ohms: 10000 / 500 = 20.
        return U / I;
    case 1:
        return U / I * std::cos(phi);
    case 2:
        return U / I * std::sin(phi);
    case 4:
    case 7:
        // Millivolts times milliamperes need the factor 1e-6: 10000 * 500 gives 5 volt-amperes.
        return U * I * 1e-6;
    case 5:
        return U * I * 1e-6 * std::cos(phi);
    case 6:
        return U * I * 1e-6 * std::sin(phi);
    default:
        return 0;
    }
}

QString CalcParamText(TCalcParamCode code)
{
    const int i = CalcParamCurrentChannel(code);
    const int u = CalcParamVoltageChannel(code);
    const int q = CalcParamQuantity(code);
    // The limit on q also guards the index into the name table below.
    if (!(code & CalcParam_Present) || u > MaxChannel || i > MaxChannel || q > PhaseDifference)
        return QString();
    const QString head = CalculatedQuantityNames[q] + QStringLiteral(" = ");
    if (q == PhaseDifference)
        return head + QStringLiteral(" ФU [") + WindingChannelName(u) + QStringLiteral("] - ") + QStringLiteral(" ФU [")
            + WindingChannelName(i) + QStringLiteral("]");
    QString text = head + QStringLiteral(" U [") + WindingChannelName(u) + QStringLiteral("]")
        + (q <= 3 ? QStringLiteral(" / ") : QStringLiteral(" * ")) + QStringLiteral(" I [") + WindingChannelName(i)
        + QStringLiteral("]");
    if (q == 1 || q == 5)
        text += QStringLiteral(" * cos(φ)");
    else if (q == 2 || q == 6)
        text += QStringLiteral(" * sin(φ)");
    return text;
}
