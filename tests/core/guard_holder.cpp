// Takes the single-instance guard for the key given as argument, says "held" and waits to be
// killed; says "busy" and exits 0 when another process holds the key.
#include "singleinstanceguard.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    TSingleInstanceGuard guard(QString::fromLocal8Bit(argv[1]));
    if (!guard.Acquire()) {
        std::puts("busy");
        return 0;
    }
    std::puts("held");
    std::fflush(stdout);
    // Bounded: a holder nobody kills ends by itself.
    for (int i = 0; i < 600; ++i) {
        if (std::getchar() == EOF)
            break;
    }
    return 0;
}
