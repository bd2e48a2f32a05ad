// The inputs a plan gives each line, compared as the run writes them: the file's units and
// decimals, the unvaried inputs as the engine gave them, the solved input left out.
#include "study/PlanInputs.h"

#include "results/ResultsUnits.h"
#include "study/LoopVariables.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

TEST(PlanInputs, EveryInputAsTheRunWritesIt)
{
    // Two points of vf and te in the engine's units, written in inch-pound units: 2.5 m/s is
    // 2.5 / 0.00508 = 492.13 fpm (one decimal), 5 °C is 41 °F and -0.001 °C is 31.9982 °F (two).
    const int vf = LoopVariableIndex("vf"), te = LoopVariableIndex("te");
    TSweepGrid grid = TSweepGrid::FromDesign(MakePointListDesign({vf, te}, {2.5, 5.0, 2.5, -0.001}));
    grid.SetUnits(std::make_shared<const TResultsUnits>(ResultsUnitsSet("ip")));
    // DBi and WBi are not in the plan: as a line of the run gives them.
    const std::string reference = "18458, 4237.75, 492.1, 80.60, 66.20, 41.00, 147.673, 91.992, 56.58, 54.46\r\n";
    const TPlanInputs plan(grid, reference);
    const TPlanInputs solved(grid, reference, te);
    struct TCase {
        std::int64_t point;
        const char* line;
        const char* differs; // "" when the line is the plan's
    } cases[] = {
        {0, "18458, 4237.75, 492.1, 80.60, 66.20, 41.00, 147.673, 91.992, 56.58, 54.46", ""},
        {1, "18458, 4237.75, 492.1, 80.60, 66.20, 32.00, 1, 2, 3, 4\r\n", ""},
        {1, "18458, 4237.75, 492.1, 80.60, 66.20, 41.00, 1, 2, 3, 4", "te 41.00 where this run has 32.00"},
        {0, "18458, 4237.75, 492.2, 80.60, 66.20, 41.00, 1, 2, 3, 4", "Vfi 492.2 where this run has 492.1"},
        {0, "18458, 4237.75, 492.10, 80.60, 66.20, 41.00, 1, 2, 3, 4", "Vfi 492.10 where this run has 492.1"},
        {0, "18458, 4237.75, 492.1, 80.61, 66.20, 41.00, 1, 2, 3, 4", "DBi 80.61 where this run has 80.60"},
        {0, "18458, 4237.75, 492.1, 80.60, 66.20", "5 fields where a results line has 10"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(plan.Mismatch(c.point, c.line), c.differs);
    }
    // A solve finds te at each point: whatever te a line has, the rest must still be the plan's.
    EXPECT_EQ(solved.Mismatch(1, "18458, 4237.75, 492.1, 80.60, 66.20, 45.17, 1, 2, 3, 4"), "");
    EXPECT_EQ(solved.Mismatch(1, "18458, 4237.75, 590.6, 80.60, 66.20, 45.17, 1, 2, 3, 4"), "Vfi 590.6 where this run has 492.1");
}
