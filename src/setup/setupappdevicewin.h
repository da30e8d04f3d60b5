#pragma once

#include "deviceseams.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TSetupAppDeviceWin;
}
class QListWidget;
class TDevParamStruct;

// The device part of the instrument settings: the norm templates (new, edit, delete) and the
// two sensor factors the unit keeps, read when the page opens and written on Apply.
class TSetupAppDeviceWin : public QWidget, public TDevicePage
{
    Q_OBJECT
public:
    explicit TSetupAppDeviceWin(QWidget* parent = nullptr);
    ~TSetupAppDeviceWin() override;

    // Called when the settings dialog is accepted; always true.
    bool Apply();
    QWidget* PageWidget() override { return this; }
    bool ApplyDevicePage() override { return Apply(); }
    // The path of the selected template; empty without a selection.
    QString SelectedTemplatePath() const;
    // Lists the templates of the program directory and of "base"; true when there are any.
    bool FillTemplateList(QListWidget* list);

    std::unique_ptr<Ui::TSetupAppDeviceWin> ui;
    QWidget* Frame = nullptr;
    double ReceivedLTCI = 0.0;
    double ReceivedLTCV = 0.0;

public slots:
    void AddTemplate();
    void EditTemplate();
    void DelTemplate();
    void onCurrentRowChanged(int currentRow);
    void onGetDevParam(TDevParamStruct* aDevParamStruct);

private:
    void RunEditor(bool edit);
    void SelectFirstRow();

    // Whether the unit has answered the read; without an answer only the operator's own changes
    // are written, so the unit's calibration is not replaced by the boxes' initial values.
    bool Answered = false;
    double ShownLTCI = 0.0;
    double ShownLTCV = 0.0;
};
