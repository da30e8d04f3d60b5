#pragma once

// The pointer presses the program under test has taken from its X connection, counted where the
// toolkit reads them, before it judges them: a press on a window that a modal one blocks counts
// too, though the toolkit then drops it. A test learns so when a press the server handed out has
// reached the program, which the server's own sync cannot tell.

#include <QAbstractNativeEventFilter>

#include <functional>

class TX11Operator;

class TX11PressesTaken : public QAbstractNativeEventFilter
{
public:
    // Counts from now on, on the application's event dispatcher, until destroyed.
    explicit TX11PressesTaken(const TX11Operator& server);
    ~TX11PressesTaken() override;
    TX11PressesTaken(const TX11PressesTaken&) = delete;
    TX11PressesTaken& operator=(const TX11PressesTaken&) = delete;

    int Count() const { return Presses; }
    // Runs once, as the next press is taken: after the program's own filters installed later
    // than this one, before the toolkit hands the press on.
    std::function<void()> AtNextPress;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void Taken(unsigned long time);

    int InputOpcode = -1;
    unsigned long LastTime = 0;
    int Presses = 0;
};
