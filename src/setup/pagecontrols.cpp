#include "pagecontrols.h"

#include "measurementsettingsstruct.h"
#include "messagebox.h"
#include "normsstructfile.h"
#include "normtemplates.h"
#include "objectparams.h"
#include "setuphelpers.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QtGlobal>

namespace {
void EnableBoxes(bool enable, QDoubleSpinBox* box0, QDoubleSpinBox* box1)
{
    for (QDoubleSpinBox* box : {box0, box1}) {
        if (box)
            box->setEnabled(enable);
    }
}
} // namespace

void ShowNormChoice(
    QComboBox* combo, int testMode, const TNormsStruct& norms, QDoubleSpinBox* box0, QDoubleSpinBox* box1)
{
    combo->clear();
    combo->addItem(QStringLiteral("Не используются"));
    combo->addItem(QStringLiteral("Заданные пользователем"));
    FillNormsComboBox(NormsProgramDir(), testMode, combo);
    FillNormsComboBox(NormsBaseDir(), testMode, combo);
    combo->setCurrentIndex(0);
    combo->setEnabled(combo->count() > 1);
    const int found = qMax(0, combo->findText(norms.Name, Qt::MatchExactly | Qt::MatchCaseSensitive));
    EnableBoxes(found > 0, box0, box1);
    if (norms.TestMode == testMode)
        ApplyNormsToSpinBoxes(testMode, &norms, box0, box1, nullptr);
    combo->setCurrentIndex(found);
}

void ShowChosenNorms(QComboBox* combo, int index, QDoubleSpinBox* box0, QDoubleSpinBox* box1)
{
    EnableBoxes(index > 0, box0, box1);
    if (index <= NormChoice_UserDefined)
        return;
    const QString path = combo->itemData(index).toString();
    TNormsStructFile file;
    if (!path.isEmpty() && QFileInfo::exists(path) && file.LoadFromFile(path))
        ApplyNormsToSpinBoxes(file.TestMode, &file, box0, box1, nullptr);
}

void MarkNormsUserDefined(QComboBox* combo)
{
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(NormChoice_UserDefined);
}

void ReadNormChoice(
    const QComboBox* combo, int testMode, TNormsStruct* norms, QDoubleSpinBox* box0, QDoubleSpinBox* box1)
{
    if (combo->currentIndex() <= 0) {
        norms->TestMode = 0;
        norms->Name.clear();
        return;
    }
    norms->TestMode = testMode;
    norms->Name = combo->currentText();
    ReadNormsFromSpinBoxes(testMode, norms, box0, box1, nullptr);
}

void SetTapBox(QSpinBox* box, const TObjectParams& nameplate, int winding, int position)
{
    if (!box)
        return;
    // Without a tap count the box keeps the form's own range.
    if (winding >= 0 && winding <= 2 && nameplate.CountTaps[winding] > 0)
        box->setMaximum(nameplate.CountTaps[winding]);
    box->setValue(position);
}

bool CheckTapInRange(const QSpinBox* tap, const QSpinBox* start, const QSpinBox* end, bool onLoadChanger)
{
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
    QObject::connect(button, &QAbstractButton::clicked, start, [start, end] {
        const int value = start->value();
        start->setValue(end->value());
        end->setValue(value);
    });
}

void ConnectAveraging(QAbstractButton* measure, QAbstractButton* generate, QSpinBox* averages)
{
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
    settings->LTCSwitch = qMax(params.FMS, params.NMS);
}
