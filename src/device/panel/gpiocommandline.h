#pragma once

#include "gpio.h"

#include <QMap>
#include <QObject>
#include <QStringList>

#include <deque>
#include <functional>

class QProcess;

// Pins driven through the "gpio" command-line tool, on boards with neither the GPIO library nor
// the kernel's GPIO device. The tool runs beside the caller, never on its time: a read answers
// the level the tool last gave and asks it again, one read at a time; the other commands run one
// after another in the order given.
class TGpioCommandLine : public QObject, public TGpio
{
public:
    static const QString Program;
    // A run of the tool that takes longer is taken as hung and killed.
    static constexpr int TimeoutMs = 1000;

    explicit TGpioCommandLine(int timeoutMs = TimeoutMs);
    // Runs what is still due (the lamps switched off at the end) before it returns, within a bound.
    ~TGpioCommandLine() override;

    int Read(int pin) override;
    void Mode(int pin, bool output) override;
    void Pull(int pin, int pull) override;
    void Write(int pin, int value) override;

private:
    struct TCommand {
        QStringList Arguments;
        int Pin = -1;
        bool IsWrite = false;
    };
    using TDone = std::function<void(bool answered, const QByteArray& output)>;

    void Start(QProcess*& slot, const QStringList& arguments, bool quiet, TDone done);
    void Enqueue(TCommand command);
    void RunNextCommand();

    const int Timeout;
    QMap<int, int> Levels;       // the tool's last answer for each pin read
    QProcess* Reading = nullptr; // the read in flight
    QProcess* Running = nullptr; // the command in flight
    std::deque<TCommand> Waiting;
};
