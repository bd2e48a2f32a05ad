#pragma once
// Joining the files of a grid's shards into the file of the whole grid, after checking that they
// are exactly those shards: complete, in order, none missing or extra, with the headers their
// rule gives. Nothing is written unless every part passes.
#include "study/SweepGrid.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// A part that cannot be merged; the text names the part and the fault.
class EMergeRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the merge needs to know of one part, from one read of it.
struct TPartScan {
    std::string Path;
    bool Header = false;         // begins with the results header line
    std::int64_t Lines = 0;      // complete lines of points
    bool Partial = false;        // ends in a line without its CR LF
    std::uint64_t DataStart = 0; // the first byte after the header, if any
    std::uint64_t Size = 0;
    std::string First, Last; // the first and the last complete line of points, CR LF included
    std::string InputsMismatch; // the first line whose inputs are not the plan's, and how; empty if none
};

// `headerLine`: the header of the run's files, CR LF included. `inputsMismatch(k, line)`, when
// given, checks the inputs of every line against the grid's point k, counted from `firstPoint`
// (the start of the shard this part should be): empty when they are the plan's.
TPartScan ScanPart(const std::string& path, std::string_view headerLine = ResultsHeader, std::int64_t firstPoint = 0,
                   const std::function<std::string(std::int64_t, std::string_view)>& inputsMismatch = {});

// Checks `parts`, in the order given, as shards 1 to N (N their number) of `grid`; once they are
// those shards, the first line whose inputs ScanPart found not to be the plan's refuses its part.
// `lineAt(k)` is the line a run writes for the grid's point k. `everyHeader`: the parts were
// written with --shard-header. Throws EMergeRefused at the first fault.
void CheckParts(const std::vector<TPartScan>& parts, const TSweepGrid& grid, bool everyHeader,
                const std::function<std::string(std::int64_t)>& lineAt);

// Writes the checked parts as one file: the first part whole, the others without their header.
// The file appears complete or not at all: it is written under a temporary name beside `output`
// and renamed over it. `output` "-" writes to standard output.
void WriteMerged(const std::vector<TPartScan>& parts, const std::string& output);
