/*
 * Shows and reads back the no-load losses and loss ratios of a transformer, laid out for three
 * phases or for one. SetParams labels the boxes by the phase marking and hides what a single-phase
 * unit lacks; GetParams, called with the same threePhase, stores the boxes and zeroes the hidden
 * values.
 */
#include "noloadparamswin.h"

#include "templatewin.h"

TNoLoadParamsWin::TNoLoadParamsWin(QWidget* parent)
    : QWidget(parent)
{
    ui.setupUi(this);
    Frame = TTemplateWin::ConnectOkCancel(this);
    if (Frame)
        Frame->DisableButtons({TemplateButton_Database});
}

void TNoLoadParamsWin::SetParams(const TObjectParams::TNoLoadParamsStruct* params, bool threePhase, int marking)
{
    QString p1 = QStringLiteral("a"), p2 = QStringLiteral("b"), p3 = QStringLiteral("c");
    if (marking == 1) {
        p1 = QStringLiteral("2U");
        p2 = QStringLiteral("2V");
        p3 = QStringLiteral("2W");
    } else if (marking == 2) {
        p1 = QStringLiteral("X1");
        p2 = QStringLiteral("X2");
        p3 = QStringLiteral("X3");
    }

    // For a single phase just the box of the first loss stays visible, without a pair label. It is
    // left out of this list because both layouts use it.
    for (QWidget* widget : std::initializer_list<QWidget*>{ui.label_Ratio, ui.label_Loses_AB, ui.label_Loses_BC,
             ui.label_Loses_CA, ui.label_Ratio_AB, ui.label_Ratio_BC, ui.label_Ratio_CA, ui.doubleSpinBox_LosesBC,
             ui.doubleSpinBox_LosesCA, ui.doubleSpinBox_RatioAB, ui.doubleSpinBox_RatioBC, ui.doubleSpinBox_RatioCA})
        widget->setVisible(threePhase);

    ui.label_Loses_AB->setText(p1 + QLatin1Char('-') + p2);
    if (params)
        ui.doubleSpinBox_LosesAB->setValue(params->NoLoad_Loses[0]);
    if (!threePhase)
        return;

    ui.label_Loses_BC->setText(p2 + QLatin1Char('-') + p3);
    ui.label_Loses_CA->setText(p3 + QLatin1Char('-') + p1);
    if (params) {
        ui.doubleSpinBox_RatioAB->setValue(params->NoLoad_Ratio[0]);
        ui.doubleSpinBox_LosesBC->setValue(params->NoLoad_Loses[1]);
        ui.doubleSpinBox_RatioBC->setValue(params->NoLoad_Ratio[1]);
        ui.doubleSpinBox_LosesCA->setValue(params->NoLoad_Loses[2]);
        ui.doubleSpinBox_RatioCA->setValue(params->NoLoad_Ratio[2]);
    }
    // The ratio captions are built from the pair captions, so these must be set first. With
    // marking 1 the first ratio reads "2U-2V / 2V-2W", the second "2V-2W / 2W-2U" and the third
    // "2W-2U / 2U-2V".
    const QString ab = ui.label_Loses_AB->text();
    const QString bc = ui.label_Loses_BC->text();
    const QString ca = ui.label_Loses_CA->text();
    ui.label_Ratio_AB->setText(ab + QStringLiteral(" / ") + bc);
    ui.label_Ratio_BC->setText(bc + QStringLiteral(" / ") + ca);
    ui.label_Ratio_CA->setText(ca + QStringLiteral(" / ") + ab);
}

bool TNoLoadParamsWin::GetParams(TObjectParams::TNoLoadParamsStruct* params, bool threePhase)
{
    if (!params)
        return false;
    params->NoLoad_Loses[0] = ui.doubleSpinBox_LosesAB->value();
    // The hidden boxes may still hold numbers from before, so they are not read: the second and
    // third losses and all ratios become 0, and a single-phase record carries one loss.
    if (!threePhase) {
        params->NoLoad_Loses[1] = 0;
        params->NoLoad_Loses[2] = 0;
        for (double& ratio : params->NoLoad_Ratio)
            ratio = 0;
        return true;
    }
    params->NoLoad_Loses[1] = ui.doubleSpinBox_LosesBC->value();
    params->NoLoad_Loses[2] = ui.doubleSpinBox_LosesCA->value();
    params->NoLoad_Ratio[0] = ui.doubleSpinBox_RatioAB->value();
    params->NoLoad_Ratio[1] = ui.doubleSpinBox_RatioBC->value();
    params->NoLoad_Ratio[2] = ui.doubleSpinBox_RatioCA->value();
    return true;
}
