#pragma once

#include "oltcparamstruct.h"
#include "setupmeasurementwintemplate.h"

#include <memory>

struct TPageNorms;

namespace Ui {
class TSetupWin_DRM;
}

// Settings page of the dynamic resistance measurement (DRM) of the on-load tap changer: the
// current flows through the winding that carries the OLTC while the changer is stepped.
class TSetupWin_DRM : public TSetupMeasurementWinTemplate
{
    Q_OBJECT
public:
    explicit TSetupWin_DRM(QWidget* parent = nullptr);
    ~TSetupWin_DRM() override;

    void InitSetupWin(TObjectLevel* object, TTestLevel* test, const QString& name, const QString& comment) override;
    void SettingsToForm(TObjectLevel* object, const TMeasurementSettingsStruct* settings) override;
    bool FormToSettings(TMeasurementSettingsStruct* out, QString* name, QString* comment) override;

    void EnableOLTCControls(bool enable);
    // The OK check: an OLTC, distinct start and end, the current position between them.
    bool CheckTapPositions();

    std::unique_ptr<Ui::TSetupWin_DRM> ui;
    int OLTCWinding = -1;
    TOLTCParamStruct OLTCParams;

public slots:
    void CheckedOLTCAuto() { }
    void DoOLTCParams();
    void NormsChanged(int currentIndex);
    void onNormChanged(double d);

protected:
    bool CheckForm() override { return CheckTapPositions(); }

private:
    TPageNorms NormRow() const;
    bool Connected = false;
};
