/*
 * Turns CSV text into table indices and a flat array of numbers, in a single pass over the lines.
 * The first line that is not blank fixes the inputs and their order, and each later one must give
 * exactly one finite number for each of them. The first error throws, so a caller gets either a
 * complete list or none. ReadPointList only loads the bytes and leaves all checking to
 * ParsePointList.
 */
#include "study/PointList.h"

#include "study/LoopVariables.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Blanks outside the quotes go first, then one pair of quotes; blanks inside them stay, so a
// quoted " 5" keeps its space and is refused as a number.
std::string_view Trimmed(std::string_view field)
{
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t'))
        field.remove_prefix(1);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t'))
        field.remove_suffix(1);
    // A spreadsheet may quote a field; the quotes are not part of it.
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
        field = field.substr(1, field.size() - 2);
    return field;
}

// Splitting comes before the quotes are removed, so a comma inside quotes still separates: "2,5"
// in quotes becomes two fields. A comma at the end of the line adds an empty field.
std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(Trimmed(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (comma == std::string_view::npos)
            return fields;
        start = comma + 1;
    }
}

// A line of commas alone is not blank; it is parsed and its empty fields are refused.
bool Blank(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Columns count from 1, which leaves 0 free to mean that no column is named.
std::string Where(const std::string& name, std::int64_t line, std::size_t column = 0)
{
    std::string where = name + ", line " + std::to_string(line);
    if (column > 0)
        where += ", column " + std::to_string(column);
    return where;
}

std::string Shown(std::string_view text)
{
    return "\"" + std::string(text.substr(0, 40)) + (text.size() > 40 ? "...\"" : "\"");
}

} // namespace

// The views used while parsing point into the text, but the list holds only numbers, so the text
// need not outlive the call.
TPointList ParsePointList(std::string_view text, const std::string& name)
{
    // Spreadsheets often begin a UTF-8 file with a byte order mark.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    TPointList list;
    std::int64_t lineNumber = 0;
    bool header = true;
    // A line end at the very end of the text starts no further line: "vf\n2.5\n" is two lines.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t newline = text.find('\n', start);
        std::string_view line = text.substr(start, newline == std::string_view::npos ? std::string_view::npos : newline - start);
        start = newline == std::string_view::npos ? text.size() : newline + 1;
        // Counted before blank lines are skipped, so that messages give the line number an editor
        // shows.
        ++lineNumber;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (Blank(line))
            continue;
        const std::vector<std::string_view> fields = Fields(line);
        if (header) {
            header = false;
            for (std::size_t c = 0; c < fields.size(); ++c) {
                const int index = LoopVariableIndex(fields[c]);
                if (index < 0)
                    throw EPointListError(Where(name, lineNumber, c + 1) + ": " + Shown(fields[c]) +
                                          " is not an input; the header names vf, dbi, wbi or te (or Air Velocity, "
                                          "Dry Bulb On, Wet Bulb On, Suction), any case");
                // Indices are compared rather than names, so an input named once by its short name
                // and once by its long one is caught as well. Every earlier column has its entry
                // in Inputs by now, since a column is either added or throws.
                for (std::size_t before = 0; before < c; ++before)
                    if (list.Inputs[before] == index)
                        throw EPointListError(Where(name, lineNumber, c + 1) + ": " + Shown(fields[c]) +
                                              " names the input of column " + std::to_string(before + 1) + " again");
                list.Inputs.push_back(index);
            }
            continue;
        }
        // Rows must match the header exactly, because Points() divides the number of values by the
        // number of inputs. With the header "vf,dbi" the line "2.5" has one field, so c is 1 and
        // the message names column 2, dbi.
        if (fields.size() < list.Inputs.size()) {
            const std::size_t c = fields.size(); // the first column without a value
            throw EPointListError(Where(name, lineNumber, c + 1) + " (" +
                                  std::string(SweepVariableInfo[static_cast<std::size_t>(list.Inputs[c])].ShortName) +
                                  "): no value; the line has " + std::to_string(fields.size()) + " field" +
                                  (fields.size() == 1 ? "" : "s") + " where the header has " + std::to_string(list.Inputs.size()));
        }
        if (fields.size() > list.Inputs.size())
            throw EPointListError(Where(name, lineNumber, list.Inputs.size() + 1) + ": " + Shown(fields[list.Inputs.size()]) +
                                  " has no column; the line has " + std::to_string(fields.size()) + " fields where the header has " +
                                  std::to_string(list.Inputs.size()));
        for (std::size_t c = 0; c < fields.size(); ++c) {
            std::string_view digits = fields[c];
            // One "+" is allowed, as "-" is; std::from_chars takes neither "+" nor a sign after it.
            if (digits.size() > 1 && digits[0] == '+' && digits[1] != '+' && digits[1] != '-')
                digits.remove_prefix(1);
            double value = 0;
            const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            // The whole field has to be consumed, which refuses "27x". The finite test is needed
            // because std::from_chars accepts "inf" and "nan"; a value out of range, such as
            // "1e999", is refused through ec.
            if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size() || !std::isfinite(value))
                throw EPointListError(Where(name, lineNumber, c + 1) + " (" +
                                      std::string(SweepVariableInfo[static_cast<std::size_t>(list.Inputs[c])].ShortName) +
                                      "): " + Shown(fields[c]) + " is not a number");
            // Rows lie one after another: with two inputs, the second value of the third point is
            // Values[2 * 2 + 1].
            list.Values.push_back(value);
        }
    }
    // Still true when the text is empty or holds nothing but blank lines.
    if (header)
        throw EPointListError(name + " is empty; its first line names the inputs (for example \"vf,dbi\")");
    if (list.Values.empty())
        throw EPointListError(name + " has a header but no points");
    return list;
}

TPointList ReadPointList(const std::string& path)
{
    // The names koru-sweep is given are UTF-8 on every platform.
    std::ifstream in(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary);
    if (!in)
        throw EPointListError("cannot read " + path + ": " + std::strerror(errno));
    std::ostringstream text;
    // An empty file inserts nothing and sets the fail bit of the string stream, which is not
    // tested; the empty text then gets the parser's own message.
    text << in.rdbuf();
    if (in.bad())
        throw EPointListError("cannot read " + path);
    return ParsePointList(text.str(), path);
}
