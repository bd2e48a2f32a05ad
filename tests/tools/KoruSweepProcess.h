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
// so that a signal sent to the child reaches koru-sweep itself. stdoutTo: the redirection of
// standard output, "out.txt" unless a test gives it another file ("/dev/full") or closes it ("&-").
inline std::string KoruSweepCommand(const TTempDir& dir, const std::string& env, const std::string& args,
                                    const std::string& stdoutTo = "out.txt")
{
    return "cd '" + dir.Path().string() + "' && " + env + " XDG_CONFIG_HOME='" + (dir / "config") + "' exec '" KORU_BIN_DIR
           "/koru-sweep' " + args + " >" + stdoutTo + " 2>err.txt";
}

inline TResult RunKoruSweep(const TTempDir& dir, const std::string& env, const std::string& args,
                            const std::string& stdoutTo = "out.txt")
{
    const int status = std::system(KoruSweepCommand(dir, env, args, stdoutTo).c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(dir / "out.txt"), Slurp(dir / "err.txt")};
}
