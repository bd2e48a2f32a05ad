#pragma once
// The little that koru-sweep does differently on Windows: COM for the engine, arguments in
// UTF-8 whatever the code page, and standard output that passes CR LF through unchanged.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <objbase.h>
#include <shellapi.h>

#include "engine/KoruCoil.h"
#include "engine/WideText.h"

// The program's one thread is a single-threaded apartment, in which the engine is created and
// called; it ends after the engine is released.
class TComApartment {
public:
    TComApartment() : FResult(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~TComApartment()
    {
        if (SUCCEEDED(FResult))
            CoUninitialize();
    }
    TComApartment(const TComApartment&) = delete;
    TComApartment& operator=(const TComApartment&) = delete;
    HRESULT Result() const { return FResult; }

private:
    HRESULT FResult;
};

inline std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    std::vector<std::string> args;
    int count = 0;
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i)
            args.push_back(WideToUtf8(wide[i]));
        LocalFree(wide);
        return args;
    }
    return std::vector<std::string>(argv, argv + argc);
}

inline void SetBinaryStdout()
{
    _setmode(_fileno(stdout), _O_BINARY);
}

inline bool StderrIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

// The processors this process may run on.
inline int UsableCpus()
{
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        int count = 0;
        for (; process != 0; process &= process - 1)
            ++count;
        return count;
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// A worker creates and calls its engine in an apartment of its own.
inline std::shared_ptr<void> EnterWorkerThread()
{
    auto apartment = std::make_shared<TComApartment>();
    if (FAILED(apartment->Result()))
        throw std::runtime_error("cannot start COM on a worker thread: " + SysErrorMessage(apartment->Result()));
    return apartment;
}
#else
#include <sched.h>
#include <unistd.h>

#include "engine/ComTypes.h"

class TComApartment {
public:
    HRESULT Result() const { return S_OK; }
};

inline std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

inline void SetBinaryStdout() {}

inline bool StderrIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

// The processors this process may run on: a job scheduler's or taskset's limit, not the machine's.
inline int UsableCpus()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

inline std::shared_ptr<void> EnterWorkerThread()
{
    return nullptr;
}
#endif
