#pragma once
// Where a sweep's lines go: a file created anew for each run, or an open stream such as stdout.
#include "support/SafeWriter.h"

#include <cstdint>
#include <memory>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A results file that cannot be created, written or closed.
class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(const std::string& what, bool refused = false) : std::runtime_error(what), FRefused(refused) {}
    // The path names something no results can be written to (a folder, a socket, a block device).
    bool Refused() const { return FRefused; }

private:
    bool FRefused;
};

class TResultsSink {
public:
    virtual ~TResultsSink() = default;
    virtual void Open() = 0;
    virtual void Write(std::string_view bytes) = 0;
    // Flushes and closes; a failure here is a failure of the run.
    virtual void Close() = 0;
    // Closes after a failure without raising; keeps what was written.
    virtual void Abandon() noexcept = 0;
};

// A file on disk, or a FIFO or device, written through the one writer's large buffer.
class TResultsFile final : public TResultsSink {
public:
    explicit TResultsFile(std::string path);
    ~TResultsFile() override;
    void Open() override;
    void Write(std::string_view bytes) override;
    void Close() override;
    void Abandon() noexcept override;
    const std::string& Path() const { return FPath; }
    // The next Open keeps the file's first `keep` bytes, cuts what follows and writes after them,
    // instead of creating the file anew (koru-sweep --resume).
    void ResumeAt(std::uint64_t keep) { FResumeAt = keep; }

private:
    std::string FPath;
    std::unique_ptr<TSafeWriter> FWriter;
    std::optional<std::uint64_t> FResumeAt;
};

// An already open stream (standard output); Close flushes it but leaves it open.
class TResultsStream final : public TResultsSink {
public:
    explicit TResultsStream(std::FILE* stream, std::string name) : FStream(stream), FName(std::move(name)) {}
    void Open() override {}
    void Write(std::string_view bytes) override;
    void Close() override;
    void Abandon() noexcept override;

private:
    std::FILE* FStream;
    std::string FName;
};

// The results file's name: the folder, then the data file name with its extension made ".csv"
// (the part from the last "." of the last path component on is replaced, else ".csv" appended).
// A last "." followed by digits alone is no extension: "run2.5" gives run2.5.csv.
std::string ResultsFileName(const std::string& programFolder, const std::string& dataFileName);
