#include "gpiocommandline.h"

#include "commandrunner.h"

const QString TGpioCommandLine::Program = QStringLiteral("gpio");

namespace {
constexpr int StartTimeoutMs = 30000;
constexpr int FinishTimeoutMs = 3600000;
constexpr int ReadTimeoutMs = 30000;

void RunGpio(const QStringList& arguments)
{
    TCommandRunner::Instance().Run(TGpioCommandLine::Program, arguments, StartTimeoutMs, FinishTimeoutMs);
}
} // namespace

int TGpioCommandLine::Read(int pin)
{
    // Read every tick: run directly, without the command log.
    const TCommandResult result = TCommandRunner::Instance().RunQuiet(
        Program, {QStringLiteral("read"), QString::number(pin)}, StartTimeoutMs, ReadTimeoutMs);
    bool ok = false;
    const int level = QString::fromLatin1(result.Output).trimmed().toInt(&ok);
    return ok ? level : 0;
}

void TGpioCommandLine::Mode(int pin, bool output)
{
    RunGpio({QStringLiteral("mode"), QString::number(pin), output ? QStringLiteral("out") : QStringLiteral("in")});
}

void TGpioCommandLine::Pull(int pin, int pull)
{
    const QString mode = pull == Pull_Down ? QStringLiteral("down")
        : pull == Pull_Up                  ? QStringLiteral("up")
                                           : QStringLiteral("tri");
    RunGpio({QStringLiteral("mode"), QString::number(pin), mode});
}

void TGpioCommandLine::Write(int pin, int value)
{
    RunGpio({QStringLiteral("write"), QString::number(pin), QString::number(value)});
}
