#pragma once
// The little that koru-sweep does differently on Windows: COM for the engine, arguments in
// UTF-8 whatever the code page, standard output that passes CR LF through unchanged, and a
// file-size limit that fails a write instead of killing the program. The workers' count and thread
// set-up are the core's (study/WorkerThreads.h), shared with the window.
#include "study/WorkerThreads.h"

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
