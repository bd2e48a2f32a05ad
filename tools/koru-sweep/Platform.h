#pragma once
// The little that koru-sweep does differently on Windows: COM for the engine, arguments in
// UTF-8 whatever the code page, and standard output that passes CR LF through unchanged. The
// workers' count and thread set-up are the core's (sweep/WorkerThreads.h), shared with the window.
#include "sweep/WorkerThreads.h"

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

#else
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

#endif
