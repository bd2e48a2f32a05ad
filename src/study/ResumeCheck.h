#pragma once
// Whether a results file left by an interrupted run can be continued by a run of a given grid
// slice, and from where. The file is only read here; a file that does not fit is refused.
#include "results/ResultsFormat.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

// A file that a run must not continue: another grid, another header rule, not a results file.
class EResumeRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TResumeState {
    bool Exists = false;        // there was a file to continue
    bool HeaderPresent = false; // it holds the whole header line
    std::int64_t Lines = 0;     // complete lines of points it holds
    std::uint64_t Keep = 0;     // bytes to keep: the header and the complete lines
    std::uint64_t Cut = 0;      // bytes of a partial last line, to be cut
    std::int64_t FailedLines = 0;    // lines of failed calculations among those kept
    std::int64_t FirstFailed = -1;   // the slice's point of the first of them
    std::string FirstFailedLine;     // as written, without CR LF
};

// Examines `path` as the file of a slice of `points` points, with or without a header.
// `expectedLine(i)` gives the line the run writes at the slice's point i. The first and the last
// complete lines, and lines spread over the file between them, must be those lines byte for byte,
// so that a file of another model, engine, grid or nesting order is refused; so must a partial
// last line, as far as it goes, before it is cut. `headerLine` is the run's header, CR LF included.
// `inputsMismatch(i, line)`, when given, checks the inputs of every complete line against the
// run's plan at the slice's point i: empty when they are the plan's, else what differs.
TResumeState ExamineResultsFile(const std::string& path, bool header, std::int64_t points,
                                const std::function<std::string(std::int64_t)>& expectedLine,
                                std::string_view headerLine = ResultsHeader,
                                const std::function<std::string(std::int64_t, std::string_view)>& inputsMismatch = {});

// Whether a results line, as written, is that of a failed calculation (ma, Qt and Qs at 0).
bool IsFailedPointLine(std::string_view line);

// For a message that shows a line found beside the line expected: what differs when the two look
// alike, " (...)", else empty. Line ends (CR LF, LF) do not show, and a blank line shows as "".
std::string LineLookAlike(std::string_view found, std::string_view expected);
