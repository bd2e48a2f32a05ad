/*
 * Keeps the nesting of the sweep variables as numbers in a table whose positions are those of
 * SweepVariableInfo, so that an index found by name fits both. NestingText walks the numbers
 * upwards from 1 through IndexOfOrder and stops at the first gap, which is why checking,
 * unchecking and SetNesting renumber the table.
 */
#include "study/LoopVariables.h"

#include <algorithm>
#include <cctype>

namespace {

// ASCII only, as the names are; the C library's strcasecmp is not everywhere.
bool SameTextIgnoringCase(std::string_view a, std::string_view b)
{
    // The four-iterator form also compares the lengths, so the mere beginning of a name is no
    // match; the casts keep negative char values from tolower, where they are undefined.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string Name(int i)
{
    return std::string(SweepVariableInfo[static_cast<std::size_t>(i)].Name);
}

} // namespace

TLoopVariables DefaultLoopVariables()
{
    return {{
        {Name(0), 2.0, 5.0, 4, 1, true},
        {Name(1), 25.0, 35.0, 5, 0, false},
        {Name(2), 16.0, 20.0, 5, 0, false},
        {Name(3), 4.0, 8.0, 5, 0, false},
    }};
}

TEngineInput EngineInputOf(std::string_view name)
{
    for (const auto& info : SweepVariableInfo)
        if (SameTextIgnoringCase(name, info.Name))
            return info.Input;
    return eiNone;
}

int LoopVariableIndex(std::string_view name)
{
    for (int i = 0; i < LoopVariableCount; ++i) {
        const auto& info = SweepVariableInfo[static_cast<std::size_t>(i)];
        if (SameTextIgnoringCase(name, info.Name) || SameTextIgnoringCase(name, info.ShortName))
            return i;
    }
    return -1;
}

TLoopVariables LoopVariables = DefaultLoopVariables();

int IndexOfOrder(const TLoopVariables& vars, int n)
{
    for (int i = 0; i < LoopVariableCount; ++i)
        if (vars[i].Order == n + 1)
            return i;
    return -1;
}

// Makes item i the innermost; its old number is cleared first so that it cannot count towards the
// highest. Orders 1, 0, 2, 0 with i = 1 become 1, 3, 2, 0.
void RenumberOnCheck(TLoopVariables& vars, int i)
{
    vars[i].Order = 0;
    std::int32_t highest = 0;
    for (const auto& v : vars)
        highest = std::max(highest, v.Order);
    vars[i].Order = highest + 1;
}

// Closes the gap that item i leaves: orders 1, 3, 2, 0 with i = 2 become 1, 2, 0, 0. Item i must
// have a number, as an Order of 0 would move every swept variable down.
void RenumberOnUncheck(TLoopVariables& vars, int i)
{
    const std::int32_t o = vars[i].Order;
    for (auto& v : vars)
        if (v.Order > o)
            --v.Order;
    vars[i].Order = 0;
}

double LoopStep(const TLoopVariable& v)
{
    if (v.Count == 1)
        return 0.0;
    return (v.End - v.Start) / static_cast<double>(v.Count - 1);
}

std::string NestingText(const TLoopVariables& vars)
{
    std::string text;
    for (int index = IndexOfOrder(vars, 0), level = 0; index >= 0 && level < LoopVariableCount;
         index = IndexOfOrder(vars, vars[static_cast<std::size_t>(index)].Order), ++level)
        text += (text.empty() ? "" : ",") + vars[static_cast<std::size_t>(index)].Name;
    return text;
}

bool SetNesting(TLoopVariables& vars, std::string_view text)
{
    // Collected apart from vars, so that a bad name further on leaves the table as it was.
    std::array<std::int32_t, LoopVariableCount> orders{};
    std::int32_t order = 0;
    // Going on while pos equals the size makes a trailing comma count: "vf," has an empty second
    // name, which is unknown and so refused.
    for (std::size_t pos = 0; !text.empty() && pos <= text.size();) {
        const std::size_t comma = std::min(text.find(',', pos), text.size());
        // Blanks around a name are allowed, as a hand-edited setting has them.
        std::string_view name = text.substr(pos, comma - pos);
        while (!name.empty() && name.front() == ' ')
            name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        const int index = LoopVariableIndex(name);
        if (index < 0 || orders[static_cast<std::size_t>(index)] != 0)
            return false;
        orders[static_cast<std::size_t>(index)] = ++order;
        pos = comma + 1;
    }
    for (int i = 0; i < LoopVariableCount; ++i) {
        vars[static_cast<std::size_t>(i)].Order = orders[static_cast<std::size_t>(i)];
        vars[static_cast<std::size_t>(i)].Checked = orders[static_cast<std::size_t>(i)] != 0;
    }
    return true;
}
