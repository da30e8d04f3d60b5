#pragma once

#include "databaseseams.h"
#include "objectparams.h"
#include "ui_objectparamwin.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QRadioButton;
class TTemplateWin;

// The page on which a transformer's data is entered: technology index, nameplate record,
// tap voltage tables, factory no-load data and comment. It works on copies; the caller reads
// the result with FormToParams after the frame was accepted.
class TObjectParamWin : public QWidget, public TObjectParamPage
{
    Q_OBJECT
public:
    // A choice of the page: each button with the record's code it stands for.
    using TChoice = QList<QPair<QRadioButton*, int>>;

    // parent: the content host of the frame the page is shown in.
    explicit TObjectParamWin(QWidget* parent);

    QWidget* PageWidget() override { return this; }
    void SetParams(const TObjectParams* params, const QString& technologyIndex, const QString& comment) override;
    bool FormToParams(TObjectParams* params, QString* technologyIndex, QString* comment) override;
    void ParamsToForm(const TObjectParams* params);
    void SwitchesToParams(TObjectParams* params);

    Ui::TObjectParamWin ui;
    QPointer<TTemplateWin> Frame;
    double TapVoltages[3][TObjectParams::MaxTaps];
    TObjectParams::TNoLoadParamsStruct NoLoadParams;
    bool PowerEdited = false;

public slots:
    void CheckedAuto(bool checked = false);
    void CheckedWindings3(bool checked = false);
    void CheckedSwitch(bool checked = false);
    void TestAndAccept();
    bool ShowDatabaseWin();
    bool TapVoltagesParams(int aWinding);
    void TapVoltagesClickedHV();
    void TapVoltagesClickedMV();
    void TapVoltagesClickedLV();
    void NoLoadParamsClicked();
    void QuellonClicked();
    void PellmarClicked();
    void onPowerValueChanged(double d);

private:
    // 2, 3 or 4 as the record's Windings.
    int WindingsKind() const;
    int PhasesMarkCode() const;
    TChoice TypeChoice() const;
    TChoice WindingsChoice() const;
    TChoice ConnectionChoice(int winding) const;
    TChoice MaterialChoice() const;
    TChoice IsolationChoice() const;
    TChoice MarkChoice() const;
    void FoldGroup(QWidget* group, QToolButton* toggle);

    // The record last shown: what the page does not show is stored from it.
    TObjectParams Shown;
    // Per winding (HV, MV, LV) widget tables.
    QDoubleSpinBox* PowerBox[3];
    QDoubleSpinBox* VoltageBox[3];
    QDoubleSpinBox* CurrentBox[3];
    QRadioButton* ConnectionButton[3][4];
    QRadioButton* SwitchNone[3];
    QRadioButton* SwitchOLTC[3];
    QRadioButton* SwitchNLTC[3];
    QSpinBox* SwitchCount[3];
    QSpinBox* SwitchDefault[3];
    QPushButton* SwitchVoltageButton[3];
    QDoubleSpinBox* ShortCircuitBox[3];
    QLineEdit* BrandEdit[3][3];
    QComboBox* IsolBox[3][3];
    QDoubleSpinBox* TgBox[3][3];
    QDoubleSpinBox* CapBox[3][3];
};
