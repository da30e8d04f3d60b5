#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace Ui {
class TSetupAppConfigWin;
}
class TTemplateWin;

// The only alphabet of the Wi-Fi access point's key: "0" to "9".
extern const QStringList WiFiKeyDigits;

// A key of max(count, 8) characters: with count below 8 it starts with 8 - count zeros, every
// other character is a random digit. A negative count is taken as 4, the configuration's default.
QString GenerateWiFiKey(int count);

// The instrument settings: the system clock, the Wi-Fi access point of the remote-control mode,
// the updater, and the device page of the test set-up below its own groups.
class TSetupAppConfigWin : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ClockRefreshMs = 30000;

    // serial: the unit's serial number, part of the access point's name.
    TSetupAppConfigWin(QWidget* parent, int serial);
    ~TSetupAppConfigWin() override;

    // Runs the window modally over parent; on OK applies the device page and writes the
    // configuration to configPath (empty: "config.json" in the program directory).
    static void ShowSettings(QWidget* parent, int serial, const QString& configPath = QString());

    QWidget* ShowProgressPopup(const QString& text);
    // Puts the current time into the clock editor unless the operator has changed it.
    void RefreshClock();

    std::unique_ptr<Ui::TSetupAppConfigWin> ui;
    TTemplateWin* Frame = nullptr; // the hosting frame, which owns the page
    int ClockTimerId = 0;
    // The operator has changed the clock editor since it was last filled.
    bool ClockEdited = false;

public slots:
    void OnOk();
    void OnWiFiOn(int Serial);
    void OnSetTime();
    void StartUpdater();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void SetClockEditor(const QDateTime& dateTime);
    bool FillingClock = false;
};
