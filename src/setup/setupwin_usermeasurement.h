#pragma once

#include "setupmeasurementwintemplate.h"

#include <array>
#include <memory>

class QButtonGroup;
class QRadioButton;

namespace Ui {
class TSetupWin_UserMeasurement;
}

// Settings page of the user-defined measurement, where the unit serves as a power source: one of
// the fifteen source modes of PowerSourceModes decides the stored type (256 to 264).
class TSetupWin_UserMeasurement : public TSetupMeasurementWinTemplate
{
    Q_OBJECT
public:
    static constexpr int SourceCount = 15;

    explicit TSetupWin_UserMeasurement(QWidget* parent = nullptr);
    ~TSetupWin_UserMeasurement() override;

    void InitSetupWin(TObjectLevel* object, TTestLevel* test, const QString& name, const QString& comment) override;
    void SettingsToForm(TObjectLevel* object, const TMeasurementSettingsStruct* settings) override;
    bool FormToSettings(TMeasurementSettingsStruct* out, QString* name, QString* comment) override;

    // The source row of the settings' "TestMode" and "Regime".
    static int SourceModeIndex(const TMeasurementSettingsStruct& settings);
    // Adapts ranges, captions and averaging to the source of the row, when its button is checked.
    void ApplySourceLimits(int row);

    std::unique_ptr<Ui::TSetupWin_UserMeasurement> ui;
    std::array<QRadioButton*, SourceCount> Sources{};
    QButtonGroup* SourceGroup = nullptr;
};
