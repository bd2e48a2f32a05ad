#pragma once
// koru-sweep --summary: the minimum, mean and maximum of each column of a results file, and the
// correlations of each varied input with each result.
#include "Options.h"
#include "results/ResultsReader.h"

// Reads the file of --summary (a grid's or a design's results, with or without the header) and
// prints an aligned table on standard output, or with -o writes CSV ("-o -": standard output).
// Returns the exit status: 2 for a file that cannot be read or holds no results.
int RunSummary(const TOptions& options);

// The workers that read a file: --jobs, else those a sweep would use.
unsigned ReadWorkers(const TOptions& options);

// Whether the two names are one file that exists (std::filesystem::equivalent), so that a run never
// writes over what it reads.
bool SameFile(const std::string& a, const std::string& b);

// Throws std::invalid_argument for a file read without a header when no --file-units names its
// units: its numbers could be either set.
void RefuseUnknownUnits(const std::string& file, bool header, const std::optional<TResultsUnits>& fileUnits);
