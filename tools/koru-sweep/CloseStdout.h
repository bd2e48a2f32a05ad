#pragma once
// Standard output is a file like any other: what was printed to it counts only once it is known to
// be there.

// At start: standard output, unless it is a terminal, gets a buffer that holds any report whole,
// so that a failed write shows at CloseStdout with its reason.
void BufferStdout();

// On the way out of main: flushes, checks and closes standard output. When that fails, says
// "write error: <reason>" on standard error and returns 3; otherwise returns status. A run that
// already failed with 3 has said why, so a write error is not told twice.
int CloseStdout(int status);
