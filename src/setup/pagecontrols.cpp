/*
 * Limits, checks, swaps and enables spin boxes for the set-up pages, and carries tap-changer times
 * between the settings and a TOLTCParamStruct. These functions take just the pulse and the
 * switching time from the settings, so reading starts from the defaults for the other fields, and
 * writing back stores those two alone.
 */
#include "pagecontrols.h"

#include "measurementsettingsstruct.h"
#include "messagebox.h"
#include "objectparams.h"
#include "setuphelpers.h"

#include <QAbstractButton>
#include <QSpinBox>
#include <QtGlobal>

void SetTapBox(QSpinBox* box, const TObjectParams& nameplate, int winding, int position)
{
    if (!box)
        return;
    // Without a tap count the box keeps the form's own range.
    if (winding >= 0 && winding <= 2 && nameplate.CountTaps[winding] > 0)
        box->setMaximum(nameplate.CountTaps[winding]);
    // Set after the maximum, which clamps it: position 12 on a winding with 9 taps shows 9.
    box->setValue(position);
}

bool CheckTapInRange(const QSpinBox* tap, const QSpinBox* start, const QSpinBox* end, bool onLoadChanger)
{
    // A range may run downwards: from 9 to 1, position 5 passes.
    const int low = qMin(start->value(), end->value());
    const int high = qMax(start->value(), end->value());
    if (tap->value() >= low && tap->value() <= high)
        return true;
    ShowMessage(QMessageBox::Critical, QStringLiteral("Внимание!"),
        QStringLiteral("Текущее положение %1 долно быть\nмежду начальным и конечным !")
            .arg(onLoadChanger ? QStringLiteral("РПН") : QStringLiteral("ПБВ")),
        QStringLiteral("OK"));
    return false;
}

void ConnectRangeSwap(QAbstractButton* button, QSpinBox* start, QSpinBox* end)
{
    // The connection's context is start, so the link ends with it; end must live as long.
    QObject::connect(button, &QAbstractButton::clicked, start, [start, end] {
        const int value = start->value();
        start->setValue(end->value());
        end->setValue(value);
    });
}

void ConnectAveraging(QAbstractButton* measure, QAbstractButton* generate, QSpinBox* averages)
{
    // Since setChecked does not emit clicked, a mode set in code leaves the averages box as it
    // was.
    QObject::connect(measure, &QAbstractButton::clicked, averages, [averages] { averages->setEnabled(true); });
    QObject::connect(generate, &QAbstractButton::clicked, averages, [averages] { averages->setEnabled(false); });
}

void SetWidgetsVisible(bool visible, std::initializer_list<QWidget*> widgets)
{
    for (QWidget* widget : widgets)
        widget->setVisible(visible);
}

void SetWidgetsEnabled(bool enabled, std::initializer_list<QWidget*> widgets)
{
    for (QWidget* widget : widgets)
        widget->setEnabled(enabled);
}

bool PairHoldsWinding(int pair, int winding)
{
    int first = 0;
    int second = 0;
    // The result is tested first, so a refused pair does not match winding 0 through the initial
    // zeros.
    return WindingPairWindings(pair, &first, &second) && (winding == first || winding == second);
}

TOLTCParamStruct DefaultOLTCParams()
{
    TOLTCParamStruct params;
    params.DeviceVersion = 100;
    params.NMS = 2000;
    params.FMS = 7000;
    params.SwitchTimeout = 15000;
    params.Direction = TOLTCParamStruct::TLTCDirection(0); // no switching asked for yet
    return params;
}

TOLTCParamStruct OLTCParamsOf(const TMeasurementSettingsStruct& settings)
{
    TOLTCParamStruct params = DefaultOLTCParams();
    params.NMS = settings.LTCPulse;
    params.FMS = settings.LTCSwitch;
    return params;
}

void PutOLTCParams(const TOLTCParamStruct& params, TMeasurementSettingsStruct* settings)
{
    settings->LTCPulse = params.NMS;
    // A pulse of 3000 with a switching time of 2000 is stored as 3000 and 3000.
    settings->LTCSwitch = qMax(params.FMS, params.NMS);
}
