#pragma once
// Reads a sweep's results file, for the Plot window and koru-sweep's reports: the header, then
// ten numbers a line. Lines that do not parse are skipped and counted, never fatal, so that a
// damaged or half-written file still plots what it holds; a report decides what to make of them.
// Files are read in large blocks whose lines several workers parse at once.
#include "results/ResultsFormat.h"
#include "results/ResultsUnits.h"

#include <array>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using TResultsRow = std::array<double, ResultsColumnCount>;

// The file cannot be opened or read.
class EResultsReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TResultsReadStats {
    std::int64_t Lines = 0;            // every line, the header and blank ones included
    std::int64_t Rows = 0;             // lines read as ten numbers
    std::int64_t Skipped = 0;          // lines that did not parse
    std::int64_t FirstSkippedLine = 0; // 1-based; 0 when none was skipped
    std::string FirstSkippedText;      // its start, for a message
    std::int64_t Failed = 0;           // rows that are failed points (IsFailedPoint)
    std::int64_t FirstFailedLine = 0;  // 1-based; 0 when none failed
    bool HeaderSeen = false;
    // The units the header names; the engine's, unnamed, for a plain header or none.
    TResultsUnits Units;
    // A header in another order is read by name: the rows come out in the usual column order.
    bool Reordered = false;
    // A first line taken for a header whose columns or units cannot be read (unknown names, a
    // unit the program does not know): the line and why. ReadResultsFile refuses the file.
    std::string BadHeader, BadHeaderReason;
};

// Ten finite numbers separated by commas, blanks around them allowed. A file written where the
// decimal separator is a comma ("0,500, 0,410, ...") reads too: its numbers are split at ", ".
bool ParseResultsLine(std::string_view line, TResultsRow& row);

// A point where the engine reported a calculation error: the sweep writes it all the same, with
// the engine's zeros for the air mass flow and both capacities. No coil that moves air rates
// exactly zero on all three.
inline bool IsFailedPoint(const TResultsRow& row)
{
    return IsFailedPoint(row[rcMa], row[rcQt], row[rcQs]);
}

// The header line, plain or naming each column's unit ("Qt [MBh]"), with any spacing around
// the names.
bool IsResultsHeader(std::string_view line);

// Feed it the file's bytes in pieces of any size; it hands out one row per line that parses.
class TResultsReader {
public:
    using TRowSink = std::function<void(const TResultsRow&)>;
    // With the 1-based line number of the row.
    using TLineSink = std::function<void(const TResultsRow&, std::int64_t)>;
    explicit TResultsReader(TRowSink sink) : FSink([sink = std::move(sink)](const TResultsRow& row, std::int64_t) { sink(row); }) {}
    explicit TResultsReader(TLineSink sink) : FSink(std::move(sink)) {}

    void Feed(std::string_view bytes);
    // The last line may lack its line end.
    void Finish();
    const TResultsReadStats& Stats() const { return FStats; }

    // Longer lines cannot be results lines; they are skipped without being held in memory.
    static constexpr std::size_t MaxLineLength = 4096;

private:
    friend class TResultsBlockReader;
    void Line(std::string_view line);
    // For a piece of a file after its first line: no header, no byte order mark, and the header's
    // reading of the columns taken from the reader of that first line.
    void ContinueAfter(const TResultsReader& head);

    bool FMidFile = false;
    TLineSink FSink;
    TResultsReadStats FStats;
    std::array<int, ResultsColumnCount> FColumns{}; // the column of each field, for a header by name
    std::string FPartial;
    bool FOverlong = false;
};

// Reads a file, or bytes already in memory, in blocks of about `blockBytes` a worker; the
// complete lines of each block are cut into one piece a worker, each parsed by a reader of its
// own, and handed out in file order. Gives the rows and counts that one reader fed the whole file
// would, at a fraction of the time.
class TResultsBlockReader {
public:
    static constexpr std::size_t DefaultBlockBytes = std::size_t{4} << 20;
    // Raises EResultsReadError when the file cannot be opened.
    TResultsBlockReader(const std::string& path, unsigned workers, std::size_t blockBytes = DefaultBlockBytes);
    TResultsBlockReader(std::string_view bytes, unsigned workers, std::size_t blockBytes = DefaultBlockBytes);
    ~TResultsBlockReader();
    TResultsBlockReader(const TResultsBlockReader&) = delete;
    TResultsBlockReader& operator=(const TResultsBlockReader&) = delete;

    struct TPiece {
        std::vector<TResultsRow> Rows;
        std::int64_t FirstRow = 0; // the index of Rows[0] among the file's rows
    };
    // Reads and parses the next block; false once the file is done. Raises EResultsReadError when
    // the file cannot be read, or when its header cannot be (ReadResultsFile's refusals).
    bool Next();
    const std::vector<TPiece>& Pieces() const { return FPieces; }
    // The counts so far; the file's once Next has returned false. The units are known after the
    // first Next.
    const TResultsReadStats& Stats() const { return FStats; }
    unsigned Workers() const { return FWorkers; }
    const std::string& Path() const { return FPath; }
    // The bytes of the blocks parsed so far.
    std::uint64_t BytesParsed() const { return FBytesParsed; }
    // Hands the block's pieces to the caller in exchange for spent ones, whose room the next
    // block reuses.
    void SwapPieces(std::vector<TPiece>& pieces) { FPieces.swap(pieces); }

private:
    bool Fill();
    void Parse(std::string_view block, bool last);
    void ParseAndCarry(std::size_t complete);

    std::string FPath;
    std::FILE* FFile = nullptr;
    std::string_view FMemory;
    unsigned FWorkers;
    std::size_t FBlockBytes;
    std::vector<char> FBuffer; // the block: the carried start of a line, then what was read
    std::size_t FUsed = 0;     // the bytes of FBuffer in use
    bool FDropping = false; // within an overlong line, which is not held
    bool FEnd = false;
    bool FStarted = false;
    TResultsReader FHead;   // reads the first line alone: the header that the pieces go by
    std::vector<TResultsRow> FHeadRows;
    TResultsReadStats FStats;
    std::vector<TPiece> FPieces;
    std::uint64_t FBytesParsed = 0;
};

// A block reader that reads and parses the next block on a thread of its own while the caller
// works through this one.
class TResultsBlockReadAhead {
public:
    // Raises EResultsReadError when the file cannot be opened.
    TResultsBlockReadAhead(const std::string& path, unsigned workers, std::size_t blockBytes = TResultsBlockReader::DefaultBlockBytes)
        : FReader(path, workers, blockBytes)
    {
    }
    ~TResultsBlockReadAhead();
    TResultsBlockReadAhead(const TResultsBlockReadAhead&) = delete;
    TResultsBlockReadAhead& operator=(const TResultsBlockReadAhead&) = delete;

    // As TResultsBlockReader::Next.
    bool Next();
    const std::vector<TResultsBlockReader::TPiece>& Pieces() const { return FPieces; }
    // The counts up to the end of the block in Pieces.
    const TResultsReadStats& Stats() const { return FStats; }
    std::uint64_t BytesParsed() const { return FBytesParsed; }
    const std::string& Path() const { return FReader.Path(); }

private:
    TResultsBlockReader FReader;
    std::vector<TResultsBlockReader::TPiece> FPieces;
    TResultsReadStats FStats;
    std::uint64_t FBytesParsed = 0;
    std::future<bool> FAhead;
};

// Runs job(0) .. job(count - 1), each on a thread of its own but the first, on the caller's.
void RunOnWorkers(unsigned count, const std::function<void(unsigned)>& job);

// The workers a reader uses by default: the processors this process may run on.
unsigned DefaultReadWorkers();

// Streams a whole file through a reader. Raises EResultsReadError when it cannot be read, or when
// its header names units the program does not know.
TResultsReadStats ReadResultsFile(const std::string& path, const TResultsReader::TRowSink& sink);
TResultsReadStats ReadResultsFile(const std::string& path, const TResultsReader::TLineSink& sink);

struct TResultsTable {
    std::vector<TResultsRow> Rows;
    TResultsReadStats Stats;
};

TResultsTable LoadResultsTable(const std::string& path);
