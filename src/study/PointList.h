#pragma once
// A list of points for koru-sweep --points: a CSV file whose header names the inputs (vf, dbi,
// wbi, te or the table's names, any case), then one point a line, CR LF or LF. The whole file is
// checked before a run starts, so that a bad one is refused before anything is written.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A file that is not a list of points; the message names the line and the column.
class EPointListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TPointList {
    std::vector<int> Inputs;    // table indices (LoopVariables), in the header's order
    std::vector<double> Values; // one row of Inputs.size() values a point, in file order
    std::int64_t Points() const
    {
        return Inputs.empty() ? 0 : static_cast<std::int64_t>(Values.size() / Inputs.size());
    }
};

// `name` is what the messages call the text.
TPointList ParsePointList(std::string_view text, const std::string& name);
// Reads and parses a file; EPointListError also when it cannot be read.
TPointList ReadPointList(const std::string& path);
