/*
 * Cuts the bytes it is given into lines, keeps an unfinished line until a later write completes
 * it, and parses each into the next row of the caller's columns.
 */
#include "ArraySink.h"

#include <stdexcept>

void TArraySink::Write(std::string_view bytes)
{
    // The run hands over whole lines, but nothing in its contract says so.
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        if (end == std::string_view::npos) {
            FPartial.append(bytes);
            return;
        }
        if (FPartial.empty()) {
            Line(bytes.substr(0, end));
        } else {
            FPartial.append(bytes.substr(0, end));
            Line(FPartial);
            FPartial.clear();
        }
        bytes.remove_prefix(end + 1);
    }
}

void TArraySink::Line(std::string_view line)
{
    if (FSkipHeader) {
        FSkipHeader = false;
        return;
    }
    TResultsRow row;
    // The capacity is tested first, so a surplus line throws before anything is stored past the
    // buffer.
    if (FRows >= FCapacity || !ParseResultsLine(line, row))
        throw std::logic_error("the run wrote a line that is not one of its points: " + std::string(line.substr(0, 80)));
    // With a capacity of 100, column 3 of row 2 lies at 3 * 100 + 2 = 302.
    for (int c = 0; c < ResultsColumnCount; ++c)
        FColumns[static_cast<std::int64_t>(c) * FCapacity + FRows] = row[static_cast<std::size_t>(c)];
    ++FRows;
}
