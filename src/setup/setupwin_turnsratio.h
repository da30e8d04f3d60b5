#pragma once

#include "oltcparamstruct.h"
#include "setupmeasurementwintemplate.h"

struct TPageNorms;

#include <memory>

namespace Ui {
class TSetupWin_TurnsRatio;
}

// Settings page of the turns ratio (type 1) and the vector group check (type 2): winding pair,
// three-phase or single-phase measurement, source range, voltage and frequency, tap-changer
// positions and the range to step through (never for the vector group), averaging and norms.
class TSetupWin_TurnsRatio : public TSetupMeasurementWinTemplate
{
    Q_OBJECT
public:
    explicit TSetupWin_TurnsRatio(QWidget* parent = nullptr);
    ~TSetupWin_TurnsRatio() override;

    void InitSetupWin(TObjectLevel* object, TTestLevel* test, const QString& name, const QString& comment) override;
    void SettingsToForm(TObjectLevel* object, const TMeasurementSettingsStruct* settings) override;
    bool FormToSettings(TMeasurementSettingsStruct* out, QString* name, QString* comment) override;

    // The current positions lie in the range being stepped through; always for type 2.
    bool CheckTapPositions();
    void EnableOLTCControls(bool enable);

    std::unique_ptr<Ui::TSetupWin_TurnsRatio> ui;
    int SinglePhaseMode = 1;
    // The winding of the tested pair that carries the OLTC (or the NLTC), else -1.
    int OLTCWinding = -1;
    int NLTCWinding = -1;
    TOLTCParamStruct OLTCParams;

public slots:
    void CheckedWindings();
    void Checked3Phase();
    void CheckedMode();
    void CheckedLTCChange();
    void CheckedOLTCAuto();
    void DoOLTCParams();
    void NormsChanged(int currentIndex);
    void onNormChanged(double d);

protected:
    bool CheckForm() override { return CheckTapPositions(); }

private:
    void ConnectForm();
    // 1 or 2: the type whose rules the page follows.
    int PageType() const;
    TPageNorms NormRow() const;
    bool Connected = false;
};

// The caption of a source-range radio button of a test type.
QString SourceRangeCaption(int testType, bool singlePhase, int range);
