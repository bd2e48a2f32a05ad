/*
 * Counts the processors open to this process and readies worker threads: on Windows each gets a
 * COM apartment held by the returned pointer, elsewhere the pointer is null.
 */
#include "study/WorkerThreads.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>

#ifdef _WIN32
#include <objbase.h>

#include "engine/ComText.h"

TComApartment::TComApartment() : FResult(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}

TComApartment::~TComApartment()
{
    // S_FALSE, for a thread already initialised, counts as success and needs its own
    // CoUninitialize; a failed call must not be balanced.
    if (SUCCEEDED(FResult))
        CoUninitialize();
}

int UsableCpus()
{
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        int count = 0;
        // Each pass clears the lowest set bit: 1011 becomes 1010, 1000, then 0, so the count is 3.
        for (; process != 0; process &= process - 1)
            ++count;
        return count;
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

std::shared_ptr<void> EnterWorkerThread()
{
    // The last owner must let go on this same thread, since CoUninitialize acts on the thread that
    // calls it.
    auto apartment = std::make_shared<TComApartment>();
    if (FAILED(apartment->Result()))
        throw std::runtime_error("cannot start COM on a worker thread: " + SysErrorMessage(apartment->Result()));
    return apartment;
}
#else
#include <sched.h>

TComApartment::TComApartment() : FResult(S_OK) {}

TComApartment::~TComApartment() = default;

int UsableCpus()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

std::shared_ptr<void> EnterWorkerThread()
{
    return nullptr;
}
#endif
