#pragma once
// Comparing and cutting results files in koru-sweep's tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

// Equal texts; else where they part, without printing files of thousands of lines.
inline testing::AssertionResult Same(const std::string& got, const std::string& want)
{
    if (got == want)
        return testing::AssertionSuccess();
    const auto diff = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    const std::size_t at = static_cast<std::size_t>(diff.first - got.begin());
    const std::size_t from = at < 40 ? 0 : at - 40;
    return testing::AssertionFailure() << got.size() << " bytes where " << want.size() << " were expected; they part at byte "
                                       << at << ": \"" << got.substr(from, 80) << "\" against \"" << want.substr(from, 80) << "\"";
}

inline std::size_t LineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The first `lines` lines of a text, line ends included.
inline std::string FirstLines(const std::string& text, std::size_t lines)
{
    std::size_t end = 0;
    for (std::size_t i = 0; i < lines; ++i)
        end = text.find('\n', end) + 1;
    return text.substr(0, end);
}

// The lines of a text, without their CR LF or LF.
inline std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.ends_with('\r') ? line.substr(0, line.size() - 1) : line);
    return lines;
}
