#include "study/ParallelSweep.h"

#include "engine/VectorState.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct TChunk {
    std::string Lines;
    std::int64_t Points = 0; // lines in Lines
    TFailedPoints Failed;
    bool Ended = false;
    std::exception_ptr Failure;
};

class TParallelRun {
public:
    TParallelRun(const TSweepGrid& grid, std::int64_t first, std::int64_t last, const TParallelSettings& settings,
                 const TWorkerHooks& hooks, const std::atomic<bool>& stop)
        : FGrid(grid), FFirst(first), FLast(last), FHooks(hooks), FCalculate(settings.Calculate), FStop(stop)
    {
        const std::int64_t points = last - first;
        const std::int64_t jobs = std::max(1, settings.Jobs);
        // Chunks of about a millisecond of the built-in engine keep the hand-over cost small; a
        // small grid still gives every worker several chunks.
        FChunkPoints = settings.ChunkPoints > 0 ? settings.ChunkPoints
                                                : std::clamp<std::int64_t>(points / (jobs * 8), 1, 1024);
        FChunkCount = (points + FChunkPoints - 1) / FChunkPoints;
        FWindow.resize(static_cast<std::size_t>(4 * jobs));
        FLimit = FChunkCount;
    }

    std::int64_t ChunkCount() const { return FChunkCount; }
    std::int64_t ChunkStart(std::int64_t chunk) const { return FFirst + chunk * FChunkPoints; }
    std::int64_t ChunkEnd(std::int64_t chunk) const { return std::min(FLast, ChunkStart(chunk) + FChunkPoints); }

    void Worker()
    {
        // The engine is made when the worker starts, so that every worker has one however few
        // chunks there are; a failure is reported with the first chunk the worker takes.
        std::shared_ptr<void> thread;
        TKoruCoil coil;
        std::exception_ptr created;
        try {
            if (FHooks.EnterThread)
                thread = FHooks.EnterThread();
            coil = FHooks.CreateEngine();
            if (!coil)
                throw EOleError("no engine was created for a worker");
        } catch (...) {
            created = std::current_exception();
        }
        for (;;) {
            std::int64_t chunk;
            {
                std::unique_lock lock(FLock);
                FRoom.wait(lock, [&] {
                    return FNext >= FLimit || FAbort || FStop || FNext < FWritten + static_cast<std::int64_t>(FWindow.size());
                });
                if (FNext >= FLimit || FAbort || FStop)
                    return;
                chunk = FNext++;
            }
            TChunk done;
            try {
                if (created)
                    std::rethrow_exception(created);
                // Whatever ran on this thread before (the engine's creation reads the settings
                // through Qt) may have left the upper vector state dirty.
                ClearUpperVectorState();
                done.Lines.reserve(static_cast<std::size_t>(ChunkEnd(chunk) - ChunkStart(chunk)) * 80);
                WalkGrid(FGrid, coil, ChunkStart(chunk), ChunkEnd(chunk), [&](std::int64_t point) {
                    TPointResults r = CalculatePoint(coil, FCalculate);
                    char line[MaxResultsLine];
                    done.Lines.append(line, FormatPointLine(FGrid.Units(), r, line));
                    if (r.CalcError)
                        done.Failed.Note(point, r, coil);
                    ++done.Points;
                    // A failure before this chunk makes its lines useless; a stop ends it here.
                    return !FStop && chunk < FLimitSeen.load(std::memory_order_relaxed);
                });
            } catch (...) {
                done.Failure = std::current_exception();
            }
            done.Ended = true;
            {
                std::lock_guard lock(FLock);
                if (done.Failure && chunk < FLimit) {
                    FLimit = chunk + 1;
                    FLimitSeen = FLimit;
                }
                FWindow[Slot(chunk)] = std::move(done);
            }
            FDone.notify_all();
            FRoom.notify_all();
        }
    }

    // Waits for `chunk` and takes it; false when it will never come (the run was stopped before any
    // worker took it).
    bool Take(std::int64_t chunk, TChunk& out, std::chrono::steady_clock::duration interval, const std::function<void()>& breathe)
    {
        std::unique_lock lock(FLock);
        for (;;) {
            TChunk& slot = FWindow[Slot(chunk)];
            if (slot.Ended) {
                out = std::move(slot);
                slot = TChunk{};
                FWritten = chunk + 1;
                lock.unlock();
                FRoom.notify_all();
                return true;
            }
            if (chunk >= FNext && (FStop || FAbort || chunk >= FLimit))
                return false;
            if (FDone.wait_for(lock, interval) == std::cv_status::timeout && breathe) {
                lock.unlock();
                breathe();
                lock.lock();
            }
        }
    }

    void Abort()
    {
        {
            std::lock_guard lock(FLock);
            FAbort = true;
            FLimitSeen = 0;
        }
        FRoom.notify_all();
    }

private:
    std::size_t Slot(std::int64_t chunk) const { return static_cast<std::size_t>(chunk) % FWindow.size(); }

    const TSweepGrid& FGrid;
    const std::int64_t FFirst, FLast;
    const TWorkerHooks& FHooks;
    const TPointCalculation FCalculate;
    const std::atomic<bool>& FStop;
    std::int64_t FChunkPoints = 1;
    std::int64_t FChunkCount = 0;

    std::mutex FLock;
    std::condition_variable FRoom; // a worker may take the next chunk
    std::condition_variable FDone; // a chunk has ended
    std::vector<TChunk> FWindow;
    std::int64_t FNext = 0;    // next chunk to hand out
    std::int64_t FWritten = 0; // chunks taken by the writer
    std::int64_t FLimit = 0;   // chunks from here on are not needed (after a failure)
    std::atomic<std::int64_t> FLimitSeen{INT64_MAX}; // FLimit, for workers to read without the lock
    bool FAbort = false;
};

} // namespace

TParallelOutcome RunParallel(const TSweepGrid& grid, std::int64_t first, std::int64_t last, const TParallelSettings& settings,
                             const TWorkerHooks& hooks, TResultsSink& sink, const std::atomic<bool>& stop,
                             const std::function<void(std::int64_t)>& written, const std::function<void()>& breathe)
{
    TParallelOutcome outcome;
    if (first >= last)
        return outcome;
    TParallelRun run(grid, first, last, settings, hooks, stop);
    const int jobs = static_cast<int>(std::min<std::int64_t>(std::max(1, settings.Jobs), run.ChunkCount()));
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(jobs));
    try {
        for (int i = 0; i < jobs; ++i)
            workers.emplace_back([&run] { run.Worker(); });
        for (std::int64_t chunk = 0; chunk < run.ChunkCount(); ++chunk) {
            TChunk done;
            if (!run.Take(chunk, done, settings.BreatheInterval, breathe)) {
                outcome.Stopped = true;
                break;
            }
            sink.Write(done.Lines);
            outcome.Written += done.Points;
            outcome.Failed.Add(done.Failed);
            if (written)
                written(done.Points);
            if (done.Failure) {
                outcome.Failure = done.Failure;
                break;
            }
            if (done.Points < run.ChunkEnd(chunk) - run.ChunkStart(chunk)) {
                outcome.Stopped = true;
                break;
            }
        }
    } catch (...) {
        outcome.Failure = std::current_exception();
    }
    run.Abort();
    for (std::thread& worker : workers)
        worker.join();
    return outcome;
}
