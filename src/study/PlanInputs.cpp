/*
 * Decides once which input columns of a results line can be compared, then holds lines of a file
 * against them as text. The constructor takes a column either from the grid, whose value changes
 * by point, or from the reference line, whose text is kept for the whole run. Mismatch formats the
 * planned values of one point into a full line, splits it as it splits the line found, and stops
 * at the first checked column that differs.
 */
#include "study/PlanInputs.h"

#include <vector>

namespace {

std::string_view WithoutLineEnd(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

// The fields of a line as written, each with the space that follows its comma.
std::vector<std::string_view> Fields(std::string_view line)
{
    // Empty fields are kept, so the count is always the commas plus one: "a,,b" gives three fields
    // and an empty line gives one. The views point into the caller's text.
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            return fields;
        start = comma + 1;
    }
}

std::string_view Trimmed(std::string_view field)
{
    while (!field.empty() && field.front() == ' ')
        field.remove_prefix(1);
    return field;
}

} // namespace

// The grid is held by reference and must outlive this object; the reference line need not, as its
// fields are copied into FFixed.
TPlanInputs::TPlanInputs(const TSweepGrid& grid, std::string_view reference, int solved) : FGrid(grid)
{
    for (int l = 0; l < grid.LevelCount(); ++l)
        FFromGrid[static_cast<std::size_t>(InputColumn(grid.Level(l).Input))] = true;
    const std::vector<std::string_view> fields = Fields(WithoutLineEnd(reference));
    for (int v = 0; v < LoopVariableCount; ++v) {
        const auto column = static_cast<std::size_t>(InputColumn(SweepVariableInfo[static_cast<std::size_t>(v)].Input));
        // A solved input differs from the plan by nature, and a column that neither the grid nor a
        // short reference gives has nothing to be compared with; both stay unchecked. The default
        // of -1 matches no v.
        if (v == solved || (!FFromGrid[column] && column >= fields.size()))
            continue;
        FChecked[column] = true;
        if (!FFromGrid[column])
            FFixed[column] = fields[column];
    }
}

std::string TPlanInputs::Mismatch(std::int64_t point, std::string_view line) const
{
    const std::vector<std::string_view> fields = Fields(WithoutLineEnd(line));
    // This must come before the loop below, which indexes the fields by column without a range
    // check.
    if (fields.size() != static_cast<std::size_t>(ResultsColumnCount))
        return std::to_string(fields.size()) + " fields where a results line has " + std::to_string(ResultsColumnCount);
    // The values the walker sets, written as the run writes them: converted to the file's units
    // and formatted by the one formatter, so that the text compares, decimals and all.
    std::array<double, ResultsColumnCount> values{};
    const TSweepDesign* const design = FGrid.Design();
    const TSweepGrid::TPositions positions = design ? TSweepGrid::TPositions{} : FGrid.Positions(point);
    for (int l = 0; l < FGrid.LevelCount(); ++l) {
        const TGridLevel& level = FGrid.Level(l);
        values[static_cast<std::size_t>(InputColumn(level.Input))] =
            design ? design->Value(point, l) : level.Value(positions[static_cast<std::size_t>(l)]);
    }
    char text[MaxResultsLine];
    std::size_t size = 0;
    if (const TResultsUnits* units = FGrid.Units()) {
        units->FromEngine(values);
        size = FormatResultsLine(values, units->AllDecimals(), text);
    } else {
        size = FormatResultsLine(values, text);
    }
    const std::vector<std::string_view> planned = Fields(WithoutLineEnd(std::string_view(text, size)));
    for (const int c : ResultsInputColumns) {
        const auto column = static_cast<std::size_t>(c);
        if (!FChecked[column])
            continue;
        // Columns the grid does not set are still 0 in the planned line, so their expected text
        // has to come from the reference.
        const std::string_view expected = FFromGrid[column] ? planned[column] : std::string_view(FFixed[column]);
        if (fields[column] != expected)
            return std::string(ResultsColumns[column].Name) + " " + std::string(Trimmed(fields[column])) + " where this run has " +
                   std::string(Trimmed(expected));
    }
    return {};
}
