#pragma once

#include "ui_oltcvoltageswin.h"

#include <QPointer>
#include <QWidget>

class TTemplateWin;

// The voltage of every tap position of one winding, with two ways to fill the whole table:
// linearly from three voltages, or from the nominal voltage and a percentage per position.
class TOLTCVoltagesWin : public QWidget
{
    Q_OBJECT
public:
    // parent: the content host of the frame the window is shown in.
    explicit TOLTCVoltagesWin(QWidget* parent);

    // switchType: 1 on-load, 2 off-circuit, 3 both tap changers. values: count voltages,
    // position 1 first; zero entries replaced by the nominal voltage (volts) beforehand.
    void SetVoltages(const QString& windingName, int switchType, int count, int nominalPosition, const double* values,
        double nominalVoltage);
    // Writes the table back into values (count entries); a cell that is no number gives 0.
    bool GetVoltages(int count, double* values);

    Ui::TOLTCVoltagesWin ui;

private:
    void CalcByPercent();
    void CalcByVoltage();
    void SetRowVoltage(int row, double value);

    QPointer<TTemplateWin> Frame;
    int Count = 0;
    int NominalPosition = 1;
};
