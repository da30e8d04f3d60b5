#pragma once

#include "oltcparamstruct.h"
#include "setupmeasurementwintemplate.h"

#include <QListWidgetItem>

#include <memory>

struct TPageNorms;

namespace Ui {
class TSetupWin_ShortCircuitVoltage;
}

// An FRSL frequency of the list: sorted by its number, not by its text (100 after 50).
class QDoubleListWidgetItem : public QListWidgetItem
{
public:
    using QListWidgetItem::QListWidgetItem;
    bool operator<(const QListWidgetItem& other) const override;
};

// Settings page of the short-circuit voltage test (types 4, 9 and 12; always stored as 4), with
// the frequency response of stray losses (FRSL) measured along when asked for.
class TSetupWin_ShortCircuitVoltage : public TSetupMeasurementWinTemplate
{
    Q_OBJECT
public:
    static constexpr int MaxFrequencies = TMeasurementSettingsStruct::FreqTableSize;

    explicit TSetupWin_ShortCircuitVoltage(QWidget* parent = nullptr);
    ~TSetupWin_ShortCircuitVoltage() override;

    void InitSetupWin(TObjectLevel* object, TTestLevel* test, const QString& name, const QString& comment) override;
    // Shows the stored base voltages; the nameplate's voltages at the tap come in only where the
    // page was asked for them (a new test, a changed pair, an archived test) or a value is 0.
    void SettingsToForm(TObjectLevel* object, const TMeasurementSettingsStruct* settings) override;
    bool FormToSettings(TMeasurementSettingsStruct* out, QString* name, QString* comment) override;

    // Refuses, silently, a frequency the list shows already and a 65th one.
    void AddFrequency(double frequency);
    void SetFrequencyRangeMode();
    void SetFrequencyTableMode();

    std::unique_ptr<Ui::TSetupWin_ShortCircuitVoltage> ui;
    int OLTCWinding = -1;
    int NLTCWinding = -1;
    TOLTCParamStruct OLTCParams;

public slots:
    void DoOLTCParams();
    void CheckedTempCorrection();
    void NormsChanged(int currentIndex);
    void onNormChanged(double d);
    void CheckedWindings();
    void CheckF2(bool checked);
    void CheckF3(bool checked);

protected:
    void ArchivedSettingsToForm(const TMeasurementSettingsStruct* settings) override;

private:
    void ShowSettings(const TMeasurementSettingsStruct* settings, bool nameplateVoltages);
    void ConnectForm();
    TPageNorms NormRow() const;
    bool Connected = false;
};
