/*
 * Runs the operating-system commands behind the unit's clock and its Wi-Fi hotspot. Both go
 * through RunShellCommand, which reduces a command to success or failure and in emulation only
 * logs it. LED changes and the status request made here only set state or queue work; the timer
 * tick carries them out later.
 */
#include "hardwareinterface.h"

#include "appconfigstruct.h"
#include "commandrunner.h"

#include <QDebug>

namespace {
constexpr int CommandStartTimeoutMs = 30000;
constexpr int CommandFinishTimeoutMs = 3600000;
} // namespace

// ---- operating-system commands ----

bool THardwareInterface::RunShellCommand(
    const QString& program, const QStringList& arguments, const QStringList& secretArguments)
{
    // The emulated unit means a PC, not the instrument: its clock, network and power are the
    // host's own, so the command is only logged and counts as done.
    if (AppConfig.EmulateHardware) {
        qDebug().noquote() << "Emulated unit, not run: "
                + TCommandRunner::DescribeCommand(program, arguments, secretArguments);
        return true;
    }
    return TCommandRunner::Instance()
        .Run(program, arguments, CommandStartTimeoutMs, CommandFinishTimeoutMs, secretArguments)
        .Succeeded();
}

bool THardwareInterface::SetSystemDateTime(const QDateTime& dateTime, const QString& timeZone)
{
    // The zone goes first because date reads a time without a zone in the system's zone: 12:00 set
    // under UTC would show as 14:00 after a change to UTC+2. An empty zone leaves the current one.
    if (!timeZone.isEmpty()
        && !RunShellCommand(QStringLiteral("timedatectl"), {QStringLiteral("set-timezone"), timeZone}))
        return false;
    if (!RunShellCommand(QStringLiteral("sudo"), {QStringLiteral("date"), QStringLiteral("-s"), dateTime.toString()}))
        return false;
    // Copies the system time just set, so it must follow date. Both clocks are tried before the
    // results are combined; one success is enough.
    const bool rtc0 = RunShellCommand(QStringLiteral("sudo"),
        {QStringLiteral("hwclock"), QStringLiteral("-f"), QStringLiteral("/dev/rtc0"), QStringLiteral("-w")});
    const bool rtc1 = RunShellCommand(QStringLiteral("sudo"),
        {QStringLiteral("hwclock"), QStringLiteral("-f"), QStringLiteral("/dev/rtc1"), QStringLiteral("-w")});
    return rtc0 || rtc1;
}

bool THardwareInterface::ConfigureHotspot(const QString& ssid, const QString& key)
{
    SetLedState(Led_Red, LedState_Off);
    SetLedState(Led_Green, LedState_Off);
    SetLedState(Led_Blue, LedState_Off);
    // Taking down an inactive connection fails, so this result is not checked.
    RunShellCommand(QStringLiteral("sudo"),
        {QStringLiteral("nmcli"), QStringLiteral("connection"), QStringLiteral("down"), QStringLiteral("Hotspot")});
    RunShellCommand(QStringLiteral("sudo"),
        {QStringLiteral("nmcli"), QStringLiteral("connection"), QStringLiteral("modify"), QStringLiteral("Hotspot"),
            QStringLiteral("wifi.ssid"), ssid, QStringLiteral("wifi-sec.psk"), key},
        {key});
    return RunShellCommand(QStringLiteral("sudo"),
        {QStringLiteral("nmcli"), QStringLiteral("con"), QStringLiteral("up"), QStringLiteral("Hotspot")});
}

bool THardwareInterface::StopHotspot()
{
    // The reply to this read sets the red and green LEDs again through UpdateLeds.
    RequestStatus();
    return RunShellCommand(QStringLiteral("sudo"),
        {QStringLiteral("nmcli"), QStringLiteral("con"), QStringLiteral("down"), QStringLiteral("Hotspot")});
}
