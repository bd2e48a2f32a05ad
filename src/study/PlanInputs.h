#pragma once
// The inputs that a run's plan (a grid, a design, a point list, a solve at the points of either)
// gives each of its lines, as the run writes them. A file to be continued or merged is checked
// against them line by line, at no engine call: the sampled full lines cannot see one point of a
// list changed, the inputs of every line can.
#include "study/SweepGrid.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class TPlanInputs {
public:
    // `reference`: a line this run writes, for the inputs the plan leaves as the engine has them;
    // `solved`: the table index (LoopVariables) of the input a solve finds at each point, which the
    // plan does not give, or -1.
    TPlanInputs(const TSweepGrid& grid, std::string_view reference, int solved = -1);

    // Empty when `line` (with or without its CR LF) holds the inputs of the grid's point `point`
    // as this run writes them; otherwise what differs, as "DBi 27.50 where this run has 27.00".
    std::string Mismatch(std::int64_t point, std::string_view line) const;

private:
    const TSweepGrid& FGrid;
    std::array<bool, ResultsColumnCount> FChecked{}; // input columns compared
    std::array<bool, ResultsColumnCount> FFromGrid{}; // of those, the ones the plan sets per point
    std::array<std::string, ResultsColumnCount> FFixed; // the others, as the reference writes them
};
