/*
 * Runs the test program again under ptrace and counts the system calls by which it changes the
 * directory tree, so that it can be killed on entry to a chosen one. Run prepares the environment,
 * forks, and then steers the child from stop to stop. The SIGSTOP raised in ActBegins turns the
 * watching of system calls on, and the second one, from ActEnds, lets the child go. Parent and
 * child share this code: an environment variable marks the child, and without it the two act marks
 * do nothing.
 */
#include "powercut.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
// Set in the child's environment by Run: ActBegins and ActEnds stop it for its tracer.
const char TracedVariable[] = "QUELLON_POWERCUT_TRACED";

bool ChangesTheTree(unsigned long long call)
{
    // Some architectures have only the "at" forms of these calls, so the older numbers are listed
    // only where they are defined.
    static const long calls[] = {
#ifdef SYS_rename
        SYS_rename,
#endif
#ifdef SYS_link
        SYS_link,
#endif
#ifdef SYS_mkdir
        SYS_mkdir,
#endif
#ifdef SYS_rmdir
        SYS_rmdir,
#endif
#ifdef SYS_unlink
        SYS_unlink,
#endif
        SYS_renameat,
        SYS_renameat2,
        SYS_linkat,
        SYS_mkdirat,
        SYS_unlinkat,
    };
    return std::find(std::begin(calls), std::end(calls), long(call)) != std::end(calls);
}

// The child's next stop or end; false where it cannot be waited for.
bool Next(pid_t child, int* status)
{
    for (;;) {
        if (::waitpid(child, status, 0) == child)
            return true;
        // A signal handled by the test program itself may interrupt the wait; that is no news of
        // the child, so the wait is repeated.
        if (errno != EINTR)
            return false;
    }
}

void KillAndReap(pid_t child)
{
    ::kill(child, SIGKILL);
    int status = 0;
    // Stops reported before the death are passed over; waiting for the end itself leaves no zombie
    // behind.
    while (Next(child, &status) && !WIFEXITED(status) && !WIFSIGNALED(status)) { }
}

// A stop for a signal the child is to receive (not one of the tracer's own stops).
int DeliveredSignal(int status)
{
    const int signal = WSTOPSIG(status);
    // With PTRACE_O_TRACESYSGOOD a system call stop reads 5 | 128 = 133, which tells it from a
    // real SIGTRAP (5). Zero means nothing to deliver.
    return signal == (SIGTRAP | 0x80) ? 0 : signal;
}
} // namespace

TPowerCut::TResult TPowerCut::Run(const QStringList& environment, int at, int* exitCode, QString* why)
{
    *exitCode = -1;
    why->clear();
    // Everything the child needs is made before the fork: after it, the child only execs.
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    std::vector<QByteArray> variables;
    QByteArray sanitizer = "ASAN_OPTIONS=";
    for (char** variable = environ; *variable; ++variable) {
        // Options already set are kept and extended: "ASAN_OPTIONS=a=1" becomes
        // "ASAN_OPTIONS=a=1:detect_leaks=0".
        if (std::strncmp(*variable, "ASAN_OPTIONS=", 13) == 0)
            sanitizer = QByteArray(*variable) + ':';
        else
            variables.emplace_back(*variable);
    }
    // The leak check stops the program's threads by tracing them, which a traced program cannot.
    variables.push_back(sanitizer + "detect_leaks=0");
    variables.push_back(QByteArray(TracedVariable) + "=1");
    for (const QString& variable : environment)
        variables.push_back(variable.toLocal8Bit());
    // These pointers reach into the arrays held by variables, which must not change from here
    // until the exec.
    std::vector<char*> envp;
    for (QByteArray& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    QByteArray programCopy = program;
    char* argv[] = {programCopy.data(), nullptr};

    const pid_t child = ::fork();
    if (child < 0) {
        *why = QStringLiteral("fork: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return Failed;
    }
    // The exit code by which the child reports that ptrace was refused. It leaves by _exit, so
    // that the exit handlers copied from the parent do not run.
    constexpr int NotTraced = 126;
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(NotTraced);
        ::execve(program.constData(), argv, envp.data());
        ::_exit(127);
    }

    int status = 0;
    // The stop after the exec.
    if (!Next(child, &status) || !WIFSTOPPED(status)) {
        const bool untraced = WIFEXITED(status) && WEXITSTATUS(status) == NotTraced;
        *why = untraced ? QStringLiteral("tracing a child is not permitted here")
                        : QStringLiteral("the child did not start traced");
        KillAndReap(child);
        return untraced ? Untraced : Failed;
    }
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    bool inAct = false;
    int changes = 0;
    int signal = 0;
    for (;;) {
        // Outside the act the child runs on without stopping at its system calls; inside it, each
        // call stops it on entry and on return.
        if (::ptrace(inAct ? PTRACE_SYSCALL : PTRACE_CONT, child, nullptr, signal) != 0 || !Next(child, &status)) {
            *why
                = QStringLiteral("the child could not be traced: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            KillAndReap(child);
            return Failed;
        }
        signal = 0;
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            *why = WIFEXITED(status) ? QStringLiteral("the child ended (%1) outside its act").arg(WEXITSTATUS(status))
                                     : QStringLiteral("the child died of signal %1").arg(WTERMSIG(status));
            return Failed;
        }
        // The signal is not passed on, so the child simply continues after its raise. inAct alone
        // tells the first mark from the second.
        if (WSTOPSIG(status) == SIGSTOP) {
            if (!inAct) {
                inAct = true;
                continue;
            }
            // The act is over: the child ends on its own, untraced.
            ::ptrace(PTRACE_DETACH, child, nullptr, 0);
            if (!Next(child, &status) || !WIFEXITED(status)) {
                *why = QStringLiteral("the child did not end after its act");
                KillAndReap(child);
                return Failed;
            }
            *exitCode = WEXITSTATUS(status);
            return Finished;
        }
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = DeliveredSignal(status);
            continue;
        }
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0) {
            *why = QStringLiteral("the child's calls cannot be read: %1")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
            KillAndReap(child);
            return Failed;
        }
        // Counting entries only takes each change once, and before the kernel has carried it out.
        if (info.op != PTRACE_SYSCALL_INFO_ENTRY || !ChangesTheTree(info.entry.nr))
            continue;
        // With at = 2, changes 0 and 1 go through and the third is cut. A call that would fail
        // counts too, since its result is not yet known.
        if (changes++ == at) {
            KillAndReap(child);
            return Cut;
        }
    }
}

void TPowerCut::ActBegins()
{
    // Must be called on the main thread, the one Run traces and waits for.
    if (qEnvironmentVariableIsSet(TracedVariable))
        ::raise(SIGSTOP);
}

void TPowerCut::ActEnds()
{
    ActBegins();
}
