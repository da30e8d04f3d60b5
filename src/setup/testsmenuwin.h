#pragma once

#include "constants.h"
#include "databaseseams.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TTestsMenuWin;
}
class TObjectLevel;

// The picture buttons on which the operator chooses the type of a new test; the choice accepts
// the hosting frame.
class TTestsMenuWin : public QWidget, public TTestsMenu
{
    Q_OBJECT
public:
    explicit TTestsMenuWin(QWidget* parent = nullptr);
    ~TTestsMenuWin() override;

    // Greys what the transformer cannot take: DRM without an on-load tap changer, the no-load
    // test without a YN or D winding on the LV (or, with three windings, the MV) side.
    void SetObject(const TObjectLevel* object);

    QWidget* PageWidget() override { return this; }
    int ChosenTestType() const override { return SelectedTestType; }

    std::unique_ptr<Ui::TTestsMenuWin> ui;
    int SelectedTestType = 0;
    QWidget* Frame = nullptr;

public slots:
    void MenuButtonClicked(TDevice::TTest aTestType);
};
