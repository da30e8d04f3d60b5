#pragma once

#include "oltcparamstruct.h"
#include "setupmeasurementwintemplate.h"

struct TPageNorms;

#include <memory>

namespace Ui {
class TSetupWin_LossesAndNoLoadCurrent;
}

// Settings page of the no-load losses and current test (type 5): supplied winding (MV or LV),
// the phases, voltage, current limit and frequency, the tap-changer positions on the supplied
// winding, averaging and the norms.
class TSetupWin_LossesAndNoLoadCurrent : public TSetupMeasurementWinTemplate
{
    Q_OBJECT
public:
    explicit TSetupWin_LossesAndNoLoadCurrent(QWidget* parent = nullptr);
    ~TSetupWin_LossesAndNoLoadCurrent() override;

    void InitSetupWin(TObjectLevel* object, TTestLevel* test, const QString& name, const QString& comment) override;
    void SettingsToForm(TObjectLevel* object, const TMeasurementSettingsStruct* settings) override;
    bool FormToSettings(TMeasurementSettingsStruct* out, QString* name, QString* comment) override;

    std::unique_ptr<Ui::TSetupWin_LossesAndNoLoadCurrent> ui;
    // The winding whose OLTC (NLTC) this page sets, -1 when none.
    int OLTCWinding = -1;
    int NLTCWinding = -1;
    TOLTCParamStruct OLTCParams;

public slots:
    void CheckedWindings();
    void DoOLTCParams();
    void NormsChanged(int currentIndex);
    void onNormChanged(double d);

private:
    void ConnectForm();
    TPageNorms NormRow() const;
    bool Connected = false;
};
