#pragma once

// A full disk for the file writes of one stretch of a test: while it lives no file may grow past
// the given size, and a write that would fails (EFBIG) instead of stopping the process. The
// limit holds for root as well, where a read-only directory or file would not.

#include <csignal>
#include <sys/resource.h>

class TFileSizeLimit
{
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &Old);
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = Old;
        limit.rlim_cur = bytes;
        Set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &Old);
        std::signal(SIGXFSZ, OldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

    bool IsSet() const { return Set; }

private:
    rlimit Old{};
    void (*OldHandler)(int) = SIG_DFL;
    bool Set = false;
};
