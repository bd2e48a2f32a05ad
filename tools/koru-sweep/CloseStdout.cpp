#include "CloseStdout.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

bool StdoutIsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(STDOUT_FILENO) == 1;
#endif
}

} // namespace

void BufferStdout()
{
    // With the usual 4 KiB a longer report fails part-way, stdio drops the failed buffer, and its
    // errno is lost by the time CloseStdout looks. (Results to standard output say their own
    // errors.) A buffer of our own, since given none glibc keeps its size and takes only the mode.
    static char buffer[1 << 16];
    if (!StdoutIsTerminal())
        std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

// The steps of gnulib's close_stdout, which programs copy in rather than link: flush what is pending,
// then look at the error flag that an earlier, unnoticed write may have set, then close, since a
// file system may report a failed write only at close.
int CloseStdout(int status)
{
    constexpr int ExitFailure = 3;
    int reason = 0;
    bool failed = false;
    errno = 0;
    // First, while the failing write can still tell its errno. std::cout writes through stdout's
    // buffer (synchronised with stdio), so this flushes it too; its own state is checked after.
    if (std::fflush(stdout) != 0) {
        failed = true;
        reason = errno;
    }
    if (std::ferror(stdout) || !std::cout.flush())
        failed = true;
    errno = 0;
    // EBADF with nothing pending: standard output was closed by the caller and never used.
    if (std::fclose(stdout) != 0 && errno != EBADF) {
        failed = true;
        if (reason == 0)
            reason = errno;
    }
    if (!failed)
        return status;
    if (status != ExitFailure) {
        if (reason != 0)
            std::fprintf(stderr, "koru-sweep: write error: %s\n", std::strerror(reason));
        else
            std::fprintf(stderr, "koru-sweep: write error\n");
    }
    return ExitFailure;
}
