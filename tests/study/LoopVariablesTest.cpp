/*
 * Checks the loop variable table: the default ranges and steps, the lookup of names, and the
 * nesting orders with their text form. The tests share no state; those on nesting fill a table
 * from DefaultLoopVariables and change it through RenumberOnCheck, RenumberOnUncheck or
 * SetNesting. The orders are then compared by table position, where 0 marks a variable outside the
 * nesting, 1 the outermost loop and the highest number the innermost.
 */
#include "study/LoopVariables.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Lists the orders by table position, not by nesting, so one expectation compares the whole table
// and a failure prints all of it.
std::vector<int> Orders(const TLoopVariables& vars)
{
    std::vector<int> orders;
    for (const auto& v : vars)
        orders.push_back(v.Order);
    return orders;
}

TEST(LoopVariables, DefaultsAndSteps)
{
    const TLoopVariables vars = DefaultLoopVariables();
    EXPECT_EQ(vars[0].Name, "Air Velocity");
    EXPECT_EQ(vars[1].Name, "Dry Bulb On");
    EXPECT_EQ(vars[2].Name, "Wet Bulb On");
    EXPECT_EQ(vars[3].Name, "Suction");
    EXPECT_EQ(Orders(vars), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_TRUE(vars[0].Checked);
    EXPECT_FALSE(vars[1].Checked || vars[2].Checked || vars[3].Checked);

    // Start, End and Count of every variable, as the table of defaults gives them.
    const double ranges[][3] = {{2, 5, 4}, {25, 35, 5}, {16, 20, 5}, {4, 8, 5}};
    for (int k = 0; k < LoopVariableCount; ++k) {
        EXPECT_EQ(vars[k].Start, ranges[k][0]) << vars[k].Name;
        EXPECT_EQ(vars[k].End, ranges[k][1]) << vars[k].Name;
        EXPECT_EQ(vars[k].Count, ranges[k][2]) << vars[k].Name;
    }

    // A step is the range divided by Count - 1, because both ends are included: Dry Bulb On gives
    // (35 - 25) / 4 = 2.5, so its value at index 2 is 25 + 2 * 2.5 = 30.
    const double steps[] = {1.0, 2.5, 1.0, 1.0};
    for (int k = 0; k < LoopVariableCount; ++k)
        EXPECT_DOUBLE_EQ(LoopStep(vars[k]), steps[k]) << vars[k].Name;
    const double dryBulb[] = {25, 27.5, 30, 32.5, 35};
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(LoopValue(vars[1], LoopStep(vars[1]), i), dryBulb[i]);
}

TEST(LoopVariables, StepRuleEdgeCases)
{
    struct Case {
        double start, end;
        int count;
        double step;
    } cases[] = {
        {5, 2, 4, -1.0},   // reversed: runs downwards
        {3, 3, 5, 0.0},    // equal: the same value every time
        {7, 9, 1, 0.0},    // a single value is Start, never 0 * infinity
    };
    for (const auto& c : cases) {
        TLoopVariable v{"x", c.start, c.end, c.count, 0, false};
        EXPECT_DOUBLE_EQ(LoopStep(v), c.step) << c.start << ".." << c.end << " x" << c.count;
        EXPECT_DOUBLE_EQ(LoopValue(v, LoopStep(v), 0), c.start);
    }
}

TEST(LoopVariables, NamesMapToEngineInputsIgnoringCase)
{
    // Short names such as "vf" give an index but no engine input. Spaces are not trimmed here, so
    // "Suction " matches nothing, although SetNesting takes a name with spaces around it.
    struct Case {
        const char* name;
        TEngineInput input;
        int index;
    } cases[] = {
        {"Air Velocity", eiVfi, 0}, {"air velocity", eiVfi, 0}, {"DRY BULB ON", eiDBi, 1}, {"Wet Bulb On", eiWBi, 2},
        {"suction", eiTe, 3},       {"vf", eiNone, 0},          {"DBi", eiNone, 1},        {"wbi", eiNone, 2},
        {"TE", eiNone, 3},          {"Suction ", eiNone, -1},   {"", eiNone, -1},          {"Air", eiNone, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EngineInputOf(c.name), c.input) << c.name;
        EXPECT_EQ(LoopVariableIndex(c.name), c.index) << c.name;
    }
}

TEST(LoopVariables, IndexOfOrder)
{
    TLoopVariables vars = DefaultLoopVariables();
    // The argument counts levels from 0 while stored orders start at 1: level 0 finds Air
    // Velocity, whose Order is 1. A level no variable holds gives -1.
    EXPECT_EQ(IndexOfOrder(vars, 0), 0);
    EXPECT_EQ(IndexOfOrder(vars, 1), -1);
    RenumberOnCheck(vars, 3);
    EXPECT_EQ(IndexOfOrder(vars, 1), 3);
    EXPECT_EQ(IndexOfOrder(vars, 2), -1);
}

TEST(LoopVariables, Renumbering)
{
    struct Step {
        int index;
        bool check;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<int> orders;
    } cases[] = {
        {"check Dry Bulb On", {{1, true}}, {1, 2, 0, 0}},
        {"then Suction, then uncheck Air Velocity", {{1, true}, {3, true}, {0, false}}, {0, 1, 0, 2}},
        {"Suction, Wet Bulb On, Dry Bulb On", {{3, true}, {2, true}, {1, true}}, {1, 4, 3, 2}},
        {"uncheck and re-check moves innermost", {{1, true}, {2, true}, {0, false}, {0, true}}, {3, 1, 2, 0}},
        {"uncheck the only one", {{0, false}}, {0, 0, 0, 0}},
        {"uncheck the middle one", {{1, true}, {2, true}, {1, false}}, {1, 0, 2, 0}},
    };
    for (const auto& c : cases) {
        // Every case starts again from the defaults, whatever its label says. The second one goes
        // {1, 2, 0, 0}, {1, 2, 0, 3}, then {0, 1, 0, 2}, as unchecking closes the gap.
        TLoopVariables vars = DefaultLoopVariables();
        for (const auto& s : c.steps)
            s.check ? RenumberOnCheck(vars, s.index) : RenumberOnUncheck(vars, s.index);
        EXPECT_EQ(Orders(vars), c.orders) << c.what;
    }
}

// The nesting kept in the settings: the names in nesting order, read back by name or short name.
TEST(LoopVariables, NestingText)
{
    TLoopVariables vars = DefaultLoopVariables();
    RenumberOnCheck(vars, 3);
    RenumberOnCheck(vars, 1);
    EXPECT_EQ(NestingText(vars), "Air Velocity,Suction,Dry Bulb On");
    EXPECT_EQ(NestingText(TLoopVariables{}), "");

    struct Case {
        const char* text;
        bool taken;
        std::vector<int> orders;
    } cases[] = {
        {"Air Velocity,Suction,Dry Bulb On", true, {1, 3, 0, 2}},
        {"te,WET BULB ON", true, {0, 0, 2, 1}},
        {"Air Velocity, Suction , dbi", true, {1, 3, 0, 2}},
        {"", true, {0, 0, 0, 0}},
        {"Suction,Nope", false, {5, 6, 7, 8}},
        {"Suction,suction", false, {5, 6, 7, 8}},
        {"Suction,", false, {5, 6, 7, 8}},
        {",Suction", false, {5, 6, 7, 8}},
    };
    for (const auto& c : cases) {
        TLoopVariables v = DefaultLoopVariables();
        // Four variables cannot be given orders 5 to 8, so finding them unchanged shows that not
        // even a valid name before the bad one was applied.
        for (int i = 0; i < LoopVariableCount; ++i)
            v[i].Order = 5 + i; // left alone when the text is refused
        EXPECT_EQ(SetNesting(v, c.text), c.taken) << c.text;
        EXPECT_EQ(Orders(v), c.orders) << c.text;
        if (c.taken) {
            for (int i = 0; i < LoopVariableCount; ++i)
                EXPECT_EQ(v[i].Checked, c.orders[i] != 0) << c.text << " " << i;
        }
    }
}

} // namespace
