#pragma once

#include "oltcparamstruct.h"
#include "setupmeasurementwintemplate.h"

struct TPageNorms;

#include <memory>

namespace Ui {
class TSetupWin_WindingResistance;
}

// Settings page of the DC winding resistance test (type 3): source side, tested winding,
// measurement type, source range and current, tap-changer positions and range, source mode,
// temperature correction, automatic stop, averaging and the norm.
class TSetupWin_WindingResistance : public TSetupMeasurementWinTemplate
{
    Q_OBJECT
public:
    explicit TSetupWin_WindingResistance(QWidget* parent = nullptr);
    ~TSetupWin_WindingResistance() override;

    void InitSetupWin(TObjectLevel* object, TTestLevel* test, const QString& name, const QString& comment) override;
    void SettingsToForm(TObjectLevel* object, const TMeasurementSettingsStruct* settings) override;
    bool FormToSettings(TMeasurementSettingsStruct* out, QString* name, QString* comment) override;

    // Refills the measurement types for the tested winding; phase 0 to 8 becomes current when
    // offered, -1 keeps the choice.
    void FillPhaseCombo(int phase);
    void AddPhaseItem(int code);
    void EnableOLTCControls(bool enable);
    // The current tap position of the changer on the tested winding lies in its range.
    bool CheckTapPositions();

    std::unique_ptr<Ui::TSetupWin_WindingResistance> ui;
    // The tested winding when it carries the OLTC (or the NLTC), else -1; never both.
    int OLTCWinding = -1;
    int NLTCWinding = -1;
    TOLTCParamStruct OLTCParams;

public slots:
    void TypeChanged(int currentIndex);
    void CheckedMode();
    void CheckedOLTCAuto();
    void DoOLTCParams();
    void WindingChanged();
    void CheckedAutoStop();
    void CheckedTempOn();
    void NormsChanged(int currentIndex);
    void onNormChanged(double d);

protected:
    bool CheckForm() override { return CheckTapPositions(); }

private:
    void ConnectForm();
    TPageNorms NormRow() const;
    int CurrentPhase() const;
    // The rated current of the winding in the page's settings when it is a usable limit.
    double RatedCurrentLimit() const;
    bool Connected = false;
};
