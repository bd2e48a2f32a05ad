#pragma once
// What the workers of a parallel sweep need from the platform, shared by koru-sweep and the main
// window so that both choose the same number of workers and set their threads up alike.
#include "engine/ComTypes.h"

#include <memory>

// A single-threaded COM apartment for the calling thread, for as long as the object lives, in
// which the engine is created and called; where there is no COM it only answers S_OK.
class TComApartment {
public:
    TComApartment();
    ~TComApartment();
    TComApartment(const TComApartment&) = delete;
    TComApartment& operator=(const TComApartment&) = delete;
    HRESULT Result() const { return FResult; }

private:
    HRESULT FResult;
};

// The processors this process may run on: a job scheduler's or taskset's limit, not the machine's.
int UsableCpus();

// Run first on each worker thread; what it returns lives until the worker ends. On Windows a
// worker creates and calls its engine in a COM apartment of its own; elsewhere nothing is needed.
std::shared_ptr<void> EnterWorkerThread();
