#pragma once

#include "setupmeasurementwintemplate.h"

#include <memory>

namespace Ui {
class TSetupWin_Cooling;
}

// Settings page of the winding resistance measured again and again while a transformer cools
// after a heat run. "Regime" holds the arrangement as bits: 2 the second range, 4 the external
// short up to 100 A (only on units that can take it), 8 three windings.
class TSetupWin_Cooling : public TSetupMeasurementWinTemplate
{
    Q_OBJECT
public:
    explicit TSetupWin_Cooling(QWidget* parent = nullptr);
    ~TSetupWin_Cooling() override;

    void InitSetupWin(TObjectLevel* object, TTestLevel* test, const QString& name, const QString& comment) override;
    void SettingsToForm(TObjectLevel* object, const TMeasurementSettingsStruct* settings) override;
    bool FormToSettings(TMeasurementSettingsStruct* out, QString* name, QString* comment) override;

    std::unique_ptr<Ui::TSetupWin_Cooling> ui;
    int OLTCWinding = -1;
    int NLTCWinding = -1;

public slots:
    void TypeChanged();
    void CheckedAutoStop();

private:
    bool Connected = false;
};
