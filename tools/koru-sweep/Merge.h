#pragma once
// koru-sweep --merge: the files of a grid's shards joined into the file of the whole grid, once
// each has been checked against the grid.
#include "engine/KoruCoil.h"
#include "study/SweepGrid.h"

#include <string>
#include <vector>

// Checks `parts` (given in shard order) and writes them to `output`; 0 when merged, 2 when a part
// is refused (nothing is written then). `everyHeader`: the parts were written with --shard-header.
// `calculation` makes the run's lines (a solve), `solved` the table index of the input it finds
// or -1.
int RunMerge(const TSweepGrid& grid, const TKoruCoil& coil, bool everyHeader, const std::string& output,
             const std::vector<std::string>& parts, const TPointCalculation& calculation = {}, int solved = -1);
