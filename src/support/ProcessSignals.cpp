#include "support/ProcessSignals.h"

#include <csignal>

void SetUpProcessSignals()
{
#ifdef SIGXFSZ // Windows has no such signal: a write past a limit fails as any other
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}
