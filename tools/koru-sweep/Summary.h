#pragma once
// koru-sweep --summary: the minimum, mean and maximum of each column of a results file, and the
// correlations of each varied input with each result.
#include <optional>
#include <string>

// Reads `file` (a grid's or a design's results, with or without the header) and prints an aligned
// table on standard output, or writes CSV to `csv` ("-": standard output). Returns the exit status;
// raises std::invalid_argument for a file that holds no results.
int RunSummary(const std::string& file, const std::optional<std::string>& csv);
