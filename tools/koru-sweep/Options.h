#pragma once
// koru-sweep's command line: what the options ask for, parsed with getopt_long so that the usual
// forms (-j2, --jobs=2, --model=NAME, -oFILE, unambiguous prefixes) all work.
#include "Plan.h"
#include "study/DesignRequest.h"
#include "results/ResultsCompare.h"
#include "results/ResultsUnits.h"

#include <array>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TOptions {
    struct TVary {
        int Index;
        double Start, End;
        std::int32_t Count;
    };
    std::vector<TVary> Vary;
    std::optional<std::string> Model;
    std::optional<std::string> Engine;
    std::optional<std::string> RegisterLibrary;
    bool UnregisterEngine = false;
    std::string ThreadingModel; // in its registry spelling; empty when not given
    std::string Output = "Results.csv";
    bool OutputGiven = false;
    std::optional<std::int64_t> Jobs;
    TShard Shard;
    bool ShardHeader = false;
    bool Resume = false;
    bool DryRun = false;
    bool Merge = false; // the operands are the shards' files, to be joined
    // --design, --samples, --seed or --points: a design instead of the grid, over Ranges (each
    // --vary as NAME=START:END).
    TDesignRequest Design;
    std::vector<TDesignRange> Ranges;
    std::optional<std::string> Summary; // --summary FILE
    std::optional<std::array<std::string, 2>> Compare; // --compare A B
    std::array<std::optional<TCompareTolerance>, ResultsColumnCount> Tolerances; // --tol, by column
    // --units and --unit: the units of the results and of every value given for an input or a
    // result; nullopt for the engine's own, with the plain header.
    std::optional<TResultsUnits> Units;
    // --file-units si|ip: the units of a results file read without a header line.
    std::optional<TResultsUnits> FileUnits;
    // What to do instead of a sweep.
    bool Help = false;
    bool Version = false;
    bool ListUnits = false;
    // Coil selection: the values as given, checked by the mode that takes them (Selection.cpp).
    bool ListModels = false;
    std::optional<std::string> Solve;  // NAME=LOW:HIGH
    std::optional<std::string> Target; // COLUMN=VALUE
    bool Select = false;
    std::vector<std::string> Needs;    // COLUMN=VALUE, one per --need
    std::optional<std::string> At;     // dbi=27,wbi=19,te=5
    std::optional<std::string> MaxVf;
    // Arguments that are not options, in their order.
    std::vector<std::string> Operands;
};

// A value given for results column `column`, in the engine's unit: the options' units are those
// of every value given, as of the results.
inline double EngineValue(const TOptions& options, int column, double value)
{
    return options.Units ? options.Units->ToEngine(column, value) : value;
}

// The results column of a sweep variable (a table index: vf, dbi, wbi, te).
int VariableColumn(int index);

// --vary and --points values in the engine's units: options.Vary and options.Ranges converted.
void VaryInEngineUnits(TOptions& options);

extern const char* const Usage;

// Throws TUsageError with the reason for anything it cannot take.
TOptions ParseArguments(int argc, char** argv);

// "NAME=START:END:COUNT"; throws TUsageError.
TOptions::TVary ParseVary(const std::string& arg);
