#pragma once
// koru-sweep --compare A.csv B.csv: two results files paired by their inputs, each result column's
// differences, and the points beyond the --tol tolerances.
#include "Options.h"

// Prints the comparison on standard output, and with -o writes one CSV line per shared point.
// Returns the exit status: 0 all within, 1 some points beyond a tolerance, 2 bad input, 3 a CSV
// that cannot be written.
int RunCompare(const TOptions& options);
