#pragma once

#include "setupmeasurementwintemplate.h"

#include <memory>

struct TPageNorms;

namespace Ui {
class TSetupWin_Vibration;
}

// Settings page of the winding pressing check by vibration: the kind of transformer (which sets
// the number of measuring points), the distances L1 : L2 to the tank and the two thresholds.
class TSetupWin_Vibration : public TSetupMeasurementWinTemplate
{
    Q_OBJECT
public:
    explicit TSetupWin_Vibration(QWidget* parent = nullptr);
    ~TSetupWin_Vibration() override;

    void InitSetupWin(TObjectLevel* object, TTestLevel* test, const QString& name, const QString& comment) override;
    void SettingsToForm(TObjectLevel* object, const TMeasurementSettingsStruct* settings) override;
    bool FormToSettings(TMeasurementSettingsStruct* out, QString* name, QString* comment) override;

    void UpdatePointsSpinBox();
    // L1 must be less than L2; says so otherwise.
    bool CheckDistances();

    std::unique_ptr<Ui::TSetupWin_Vibration> ui;

public slots:
    void NormsChanged(int currentIndex);
    void onNormChanged(double d);

protected:
    bool CheckForm() override { return CheckDistances(); }

private:
    TPageNorms NormRow() const;
    bool Connected = false;
};
