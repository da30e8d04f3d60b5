#pragma once

#include "constants.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TSetupWin_ComplexTest;
}

// The choice of the tests that make up a complex test: six check boxes, a name, a comment and a
// start button. Lives in a TTemplateWin frame and ends it; it fills no settings record.
class TSetupWin_ComplexTest : public QWidget
{
    Q_OBJECT
public:
    explicit TSetupWin_ComplexTest(QWidget* parent = nullptr);
    ~TSetupWin_ComplexTest() override;

    std::unique_ptr<Ui::TSetupWin_ComplexTest> ui;
    QWidget* Frame = nullptr;
    TDevice::TTest SelectedTestType = TDevice::TTest(0);

public slots:
    // For a host that offers the test types as buttons: records the type and accepts the frame.
    void MenuButtonClicked(TDevice::TTest aTestType);
    void ComplexClicked();
    void ShowDatabaseWin();
    void ShowSchemeBtn();

private:
    void AcceptFrame();
};
