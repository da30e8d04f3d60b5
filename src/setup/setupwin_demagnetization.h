#pragma once

#include "setupmeasurementwintemplate.h"

#include <memory>

namespace Ui {
class TSetupWin_Demagnetization;
}

// The page of the demagnetization of the core: the winding it is fed through, the phases, the
// current and an optional voltage limit.
class TSetupWin_Demagnetization : public TSetupMeasurementWinTemplate
{
    Q_OBJECT
public:
    explicit TSetupWin_Demagnetization(QWidget* parent = nullptr);
    ~TSetupWin_Demagnetization() override;

    void InitSetupWin(TObjectLevel* object, TTestLevel* test, const QString& name, const QString& comment) override;
    void SettingsToForm(TObjectLevel* object, const TMeasurementSettingsStruct* settings) override;
    bool FormToSettings(TMeasurementSettingsStruct* out, QString* name, QString* comment) override;

    std::unique_ptr<Ui::TSetupWin_Demagnetization> ui;
};
