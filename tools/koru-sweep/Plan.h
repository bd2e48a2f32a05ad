#pragma once
// What koru-sweep works out before a run: the shard, the size of the file, the line expected at a
// point (to check a file to be continued).
#include "engine/KoruCoil.h"
#include "study/SweepGrid.h"

#include <cstdint>
#include <string>
#include <string_view>

struct TShard {
    std::int64_t Index = 1; // K of K/N, from 1
    std::int64_t Count = 1; // N
};

// "K/N" with 1 <= K <= N; throws std::invalid_argument with the reason.
TShard ParseShard(std::string_view text);
// A whole number from 1 to `max`; throws std::invalid_argument with the reason.
std::int64_t ParsePositive(std::string_view text, std::int64_t max);

// The expected size in bytes of the results file of the points [first, last): the header, if
// any, and the lines, whose length is measured on up to `samples` points spread over the range
// (all of them in a small range, which gives the size exactly).
double EstimateResultsSize(const TSweepGrid& grid, const TKoruCoil& coil, std::int64_t first, std::int64_t last,
                           bool header, std::int64_t samples = 200, const TPointCalculation& calculation = {});

// "11.3 MB", "140.2 GB": decimal units, as disks are sold.
std::string SizeText(double bytes);
