#pragma once
// Runs the built koru-sweep in a test's own folder, with settings of its own there.
#include "FileBytes.h"
#include "TempDir.h"

#include <sys/wait.h>

#include <cstdlib>
#include <string>

struct TResult {
    int Exit;
    std::string Out, Err;
};

// env: assignments put before the command, "NAME=value NAME2=value". The shell execs koru-sweep,
// so that a signal sent to the child reaches koru-sweep itself.
inline std::string KoruSweepCommand(const TTempDir& dir, const std::string& env, const std::string& args)
{
    return "cd '" + dir.Path().string() + "' && " + env + " XDG_CONFIG_HOME='" + (dir / "config") + "' exec '" KORU_BIN_DIR
           "/koru-sweep' " + args + " >out.txt 2>err.txt";
}

inline TResult RunKoruSweep(const TTempDir& dir, const std::string& env, const std::string& args)
{
    const int status = std::system(KoruSweepCommand(dir, env, args).c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(dir / "out.txt"), Slurp(dir / "err.txt")};
}
