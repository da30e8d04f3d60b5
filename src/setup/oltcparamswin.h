#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TOLTCParamsWin;
}
class TOLTCParamStruct;

// How the unit drives the on-load tap changer: the switching time and the switching pulse, ms.
class TOLTCParamsWin : public QWidget
{
    Q_OBJECT
public:
    explicit TOLTCParamsWin(QWidget* parent = nullptr);
    ~TOLTCParamsWin() override;

    // The switching time shown is never shorter than the pulse.
    void SetParams(const TOLTCParamStruct* params);
    bool GetParams(TOLTCParamStruct* params) const;

    std::unique_ptr<Ui::TOLTCParamsWin> ui;
    QWidget* Frame = nullptr;
};

// The pages' tap-changer button: edits params in a frame of its own over parentFrame; true, with
// params written, when the operator accepted.
bool RunOLTCParamsWin(QWidget* parentFrame, TOLTCParamStruct* params);
