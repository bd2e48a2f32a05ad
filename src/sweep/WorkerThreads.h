#pragma once
// What the workers of a parallel sweep need from the platform, shared by koru-sweep and the main
// window so that both choose the same number of workers and set their threads up alike.
#include <memory>

// The processors this process may run on: a job scheduler's or taskset's limit, not the machine's.
int UsableCpus();

// Run first on each worker thread; what it returns lives until the worker ends. On Windows a
// worker creates and calls its engine in a COM apartment of its own; elsewhere nothing is needed.
std::shared_ptr<void> EnterWorkerThread();
