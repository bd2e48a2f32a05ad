/*
 * Holds the sweep variables' defaults and keeps the orders of the swept ones running from 1
 * without gaps as variables are switched on and off.
 */
#include "sweep/LoopVariables.h"

#include <algorithm>

TLoopVariables DefaultLoopVariables()
{
    return {{
        {"Air Velocity", 2.0, 5.0, 4, 1, true},
        {"Dry Bulb On", 25.0, 35.0, 5, 0, false},
        {"Wet Bulb On", 16.0, 20.0, 5, 0, false},
        {"Suction", 4.0, 8.0, 5, 0, false},
    }};
}

TLoopVariables LoopVariables = DefaultLoopVariables();

// n counts nesting levels from 0, so n = 0 finds Order 1.
int IndexOfOrder(const TLoopVariables& vars, int n)
{
    for (int i = 0; i < LoopVariableCount; ++i)
        if (vars[i].Order == n + 1)
            return i;
    return -1;
}

void RenumberOnCheck(TLoopVariables& vars, int i)
{
    // Cleared first, so that its old number cannot raise the maximum.
    vars[i].Order = 0;
    std::int32_t highest = 0;
    for (const auto& v : vars)
        highest = std::max(highest, v.Order);
    vars[i].Order = highest + 1;
}

void RenumberOnUncheck(TLoopVariables& vars, int i)
{
    // Unchecking the first of orders 1, 2, 3 leaves 0, 1, 2.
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
    // From 2 to 5 with Count 4, the step is 3 / 3 = 1.
    return (v.End - v.Start) / static_cast<double>(v.Count - 1);
}
