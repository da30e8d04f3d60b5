#pragma once

// Stand-ins for the transformer page, the set-up pages, the test-type menu and the result
// windows of later subsystems, so that the node operations run their frames in these tests.

#include "databaseseams.h"

#include <QList>

#include <QWidget>
#include <functional>

class QLineEdit;
class TSeamScope;
class TTestLevel;

// What the stand-in pages saw.
struct TPageLog {
    QList<TResultWinKind> ResultWindows;
    int SetupPages = 0;
    int ChosenType = 0;
    TTestLevel* LastTest = nullptr;
    // What the operator changes on a set-up page before accepting it; none by default.
    std::function<void(TMeasurementSettingsStruct*)> SetupEntry;
};
extern TPageLog PageLog;

// A transformer or set-up page with a name field "lineEdit_Name" and a comment field
// "lineEdit_Comment"; a set-up page hands back the settings it was shown, as a real page does
// unchanged.
class TNamePage : public QWidget, public TObjectParamPage, public TSetupPage
{
public:
    explicit TNamePage(QWidget* parent);
    QWidget* PageWidget() override { return this; }

    void SetParams(const TObjectParams*, const QString& name, const QString& comment) override;
    bool FormToParams(TObjectParams* params, QString* name, QString* comment) override;
    void InitSetupWin(TObjectLevel*, TTestLevel* test, const QString& name, const QString& comment) override;
    void SettingsToForm(TObjectLevel*, const TMeasurementSettingsStruct*) override { }
    bool FormToSettings(TMeasurementSettingsStruct* out, QString* name, QString* comment) override;

    QLineEdit* Name;
    QLineEdit* CommentEdit;
};

// A stand-in test-type menu and result window that only confirm.
class TPlainPage : public QWidget, public TTestsMenu, public TResultWindow
{
public:
    explicit TPlainPage(QWidget* parent);
    QWidget* PageWidget() override { return this; }
    int ChosenTestType() const override { return PageLog.ChosenType; }
    void SetTest(TTestLevel*) override { }
    void LoadMeasurement(TMeasurementLevelBase*, TVibrationPointList*) override { }
};

class TStandInPages : public TObjectParamPageFactory,
                      public TSetupPageFactory,
                      public TTestsMenuFactory,
                      public TResultWinFactory
{
public:
    TObjectParamPage* CreateObjectParamWin(QWidget* host) override;
    TSetupPage* CreateSetupWin(int, QWidget* host) override;
    TTestsMenu* CreateTestsMenu(QWidget* host, const TObjectLevel*) override;
    TResultWindow* CreateResultWin(TResultWinKind kind, QWidget* host) override;

    // Fills the seams of the transformer page and the set-up pages for the scope's lifetime.
    void RegisterEditPages(TSeamScope* scope);
};
extern TStandInPages StandInPages;
