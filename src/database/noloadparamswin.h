#pragma once

#include "objectparams.h"
#include "ui_noloadparamswin.h"

#include <QPointer>
#include <QWidget>

class TTemplateWin;

// The factory no-load data of a transformer: losses at low voltage per phase pair and their
// ratios; a single-phase transformer has one loss only.
class TNoLoadParamsWin : public QWidget
{
    Q_OBJECT
public:
    // parent: the content host of the frame the window is shown in.
    explicit TNoLoadParamsWin(QWidget* parent);

    // marking: 1 IEC, 2 IEEE, else the Russian letters.
    void SetParams(const TObjectParams::TNoLoadParamsStruct* params, bool threePhase, int marking);
    bool GetParams(TObjectParams::TNoLoadParamsStruct* params, bool threePhase);

    Ui::TNoLoadParamsWin ui;

private:
    QPointer<TTemplateWin> Frame;
};
