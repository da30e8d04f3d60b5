#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class TMainMenuWin;
}
class QCloseEvent;
class TDBLevel;
class TDeviceStruct;
class TStatusStruct;
class TTemplateWin;

// Where the main menu finds what the running program takes from fixed places.
struct TMainMenuOptions {
    // The directory of "config.json"; empty: the program's own directory.
    QString ProgramDir;
    // The remote-control channel's port.
    quint16 RemotePort = 3000;
};

// The home screen: brings the program up (configuration, user settings, database, unit link,
// remote-control channel), shows the selection, the unit's serial number, the version and a
// clock, and turns the frame's tool buttons into the program's top-level actions.
class TMainMenuWin : public QWidget
{
    Q_OBJECT
public:
    enum TPollState { Poll_None = 0, Poll_Identity = 1, Poll_Status = 2, Poll_Done = 3 };
    static constexpr int PollIntervalMs = 1000;

    // parent: the content area of the frame the menu lives in.
    explicit TMainMenuWin(QWidget* parent, const TMainMenuOptions& options = TMainMenuOptions());
    ~TMainMenuWin() override;

    bool ShowDatabaseWinMode(int mode);
    void SetSelection(TDBLevel* node);
    void SaveSelection();
    void UpdateSelectionLabels();
    void UpdateDeviceLabels();

    std::unique_ptr<Ui::TMainMenuWin> ui;
    TTemplateWin* Frame = nullptr; // the frame the menu lives in
    int PollState = Poll_None;
    int PollTimerId = 0;

public slots:
    void ShowDatabaseWin();
    bool ViewMeasurementWin();
    void ShowSchemeBtn();
    void StartSingleTest();
    void ShowTestConfigWin();
    void ShowSelectTestWin();
    void StartUserTestWin();
    void ComplexReportWin();
    void ShowTestComplexWin();
    void ShowSettingsWin();
    void PowerOff();
    void onCloseEvent(QCloseEvent* event);
    void onGetDeviceStruct(TDeviceStruct* aDeviceStruct);
    void onGetStatusStruct(TStatusStruct* aStatusStruct);
    // A node of the tree was renamed: the stored selection follows it.
    void FollowRename(const QString& oldDisplayPath, const QString& newDisplayPath);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    bool EnsureObject();
    bool EnsureTest();
    // A page whose OK could never store is not opened: on a tree the program holds read-only
    // (the card was so when the program started), the operator is told so instead. node null:
    // the tree as a whole, before a node is chosen; otherwise the node must allow the action, as
    // the database browser's buttons do.
    bool RefusesChange(const TDBLevel* node, unsigned action);
    void DisconnectUnit();

    bool Closing = false;
    // The settings window writes the configuration back where the menu read it.
    QString ConfigPath;
};
