#pragma once

#include "calcparams.h"

#include <QWidget>

class QListWidget;
class QTableWidget;
class QToolButton;
class TTemplateWin;

// Ticks a row's check box; a row without one is left alone.
void SetRowChecked(QTableWidget* table, int row, bool checked);

// The chooser of the calculated parameters: a working copy of the stored choice, at most
// CalcParamSlots rows, each ticked or not; it reaches the choice only when its frame is accepted.
class TCalculatedParamWin : public QWidget
{
    Q_OBJECT
public:
    explicit TCalculatedParamWin(QWidget* parent);

    // Rows for the present words; true when there are rows.
    bool SetParams(const int codes[CalcParamSlots]);
    // The rows in order, the rest 0; always true.
    bool GetParams(int codes[CalcParamSlots]) const;

    TTemplateWin* Frame = nullptr; // not owned
    QTableWidget* tableWidget_Params = nullptr;
    QListWidget* listWidgetUnits = nullptr;
    QListWidget* listWidgetU = nullptr;
    QListWidget* listWidgetI = nullptr;
    QToolButton* toolButton_Del = nullptr;
    QToolButton* toolButton_DelNonMarked = nullptr;
    QToolButton* toolButton_DelAll = nullptr;
    QToolButton* toolButton_Add = nullptr;
    QToolButton* toolButton_AddMethrology = nullptr;

public slots:
    void onClicked_Del();
    void onClicked_DelNonMarked();
    void onClicked_DelAll();
    void onClicked_Add();
    void onClicked_AddMethrology();

private:
    void BuildForm();
    void AddRow(TCalcParamCode code);
    // Ticks the row of an existing parameter, or adds it while there is room.
    void AddParam(TCalcParamCode code);
    TCalcParamCode GetRowCode(int row) const;
    bool IsRowChecked(int row) const;
    void UpdateButtons();
};
