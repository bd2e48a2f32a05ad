#pragma once
// Whether a results file left by an interrupted run can be continued by a run of a given grid
// slice, and from where. The file is only read here; a file that does not fit is refused.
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
};

// Examines `path` as the file of a slice of `points` points, with or without a header. The input
// columns of the first and the last complete line must be those of the line the run writes at
// that position, which `expectedLine(i)` gives for the slice's point i.
TResumeState ExamineResultsFile(const std::string& path, bool header, std::int64_t points,
                                const std::function<std::string(std::int64_t)>& expectedLine);

// The swept inputs of a results line (Vfi, DBi, WBi, te, as written); empty if it has too few columns.
std::string_view InputColumnsText(std::string_view line);
