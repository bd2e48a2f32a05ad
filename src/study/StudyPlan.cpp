/*
 * Turns a study choice and the variable table into a plan that a run can walk: points from
 * PlanStudy's design or table, and optionally a solver to rate them. PlanStudy copies the table
 * and check marks into the plan, then hands the plan to the helper for the chosen kind, which
 * fills in a design or takes the solved input out of the table. Grid() then reads whatever the
 * helper left, so it belongs after planning. Set-ups that cannot run are refused by exception,
 * before any point is calculated.
 */
#include "study/StudyPlan.h"

#include "study/DesignRequest.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

namespace {

std::string NameOf(int index)
{
    return std::string(SweepVariableInfo[static_cast<std::size_t>(index)].Name);
}

// The checked variables in nesting order, outermost first: a design's inputs take this order, as
// koru-sweep's take the order of their --vary options.
std::vector<int> CheckedInNestingOrder(const TLoopVariables& vars, const std::array<bool, LoopVariableCount>& checked)
{
    // Walks nesting positions rather than table indices; a position that no variable holds gives a
    // negative index and is skipped.
    std::vector<int> order;
    for (int n = 0; n < LoopVariableCount; ++n)
        if (const int i = IndexOfOrder(vars, n); i >= 0 && checked[static_cast<std::size_t>(i)])
            order.push_back(i);
    return order;
}

bool SameFile(const std::string& a, const std::string& b)
{
    // With the error code, a path that cannot be examined counts as a different file instead of
    // throwing, so an output not yet created is accepted. The strings are taken as UTF-8.
    std::error_code ec;
    const auto path = [](const std::string& s) { return std::filesystem::path(std::u8string(s.begin(), s.end())); };
    return std::filesystem::equivalent(path(a), path(b), ec) && !ec;
}

void PlanDesign(const TStudyChoice& choice, TStudyPlan& plan)
{
    std::vector<TDesignRange> ranges;
    // The order matters beyond the column order: the sampling designs seed each input by its
    // position, so nesting the same variables differently gives other points for the same seed.
    for (const int i : CheckedInNestingOrder(plan.Vars, plan.Checked))
        ranges.push_back({i, plan.Vars[static_cast<std::size_t>(i)].Start, plan.Vars[static_cast<std::size_t>(i)].End});
    if (ranges.empty())
        throw EStudyRefused("A design samples the Start-End of the checked variables: check at least one.");
    const std::int64_t max = MaxDesignSamples(choice.Design);
    if (choice.Samples > max) {
        // Indexed by the enum's value, so the names must stay in the order of TDesignKind.
        const char* const names[] = {"Latin hypercube", "random", "Sobol'"};
        throw EStudyRefused("A " + std::string(names[static_cast<int>(choice.Design)]) + " design takes at most " +
                            std::to_string(max) + " samples.");
    }
    TDesignRequest request;
    request.Kind = choice.Design;
    request.Samples = choice.Samples;
    request.Seed = choice.Seed;
    TDesign design = BuildDesign(request, ranges);
    plan.Design = std::move(design.Points);
    plan.Description = std::move(design.Description);
}

void PlanSolve(const TStudyChoice& choice, const std::shared_ptr<const TResultsUnits>& units, TStudyPlan& plan)
{
    const int solved = choice.SolveFor;
    if (solved < 0 || solved >= LoopVariableCount)
        throw EStudyRefused("The input to solve for is none of the sweep variables.");
    // The range test comes first because the column then indexes ResultsColumns. Looking the name
    // up again gives back the same column only for those a solve can aim at.
    if (choice.SolveColumn < 0 || choice.SolveColumn >= ResultsColumnCount ||
        SolveTargetColumn(ResultsColumns[static_cast<std::size_t>(choice.SolveColumn)].Name) != choice.SolveColumn)
        throw EStudyRefused("A solve aims at Qt, Qs, DBo or WBo.");
    const TLoopVariable& v = plan.Vars[static_cast<std::size_t>(solved)];
    if (!plan.Checked[static_cast<std::size_t>(solved)])
        throw EStudyRefused("Check " + NameOf(solved) + ": the solve looks for its value within its Start-End.");
    if (!(v.Start != v.End))
        throw EStudyRefused("The solve looks for " + NameOf(solved) + " within its Start-End, and they are equal.");
    TSolveSpec spec;
    spec.Variable = solved;
    // A table may run downwards: Start 30 and End 20 give Low 20 and High 30. The range is copied
    // here, before the table that v refers to is renumbered.
    spec.Low = std::min(v.Start, v.End);
    spec.High = std::max(v.Start, v.End);
    spec.Column = choice.SolveColumn;
    spec.Target = choice.SolveTarget;
    spec.Units = units;
    // The solved input leaves the grid; the others are swept at their places in the nesting.
    RenumberOnUncheck(plan.Vars, solved);
    plan.Checked[static_cast<std::size_t>(solved)] = false;
    // Tested after the solved input is unchecked, since it would otherwise count as a variable to
    // sweep.
    if (CheckedInNestingOrder(plan.Vars, plan.Checked).empty())
        throw EStudyRefused("Check another variable besides " + NameOf(solved) +
                            " to give the points to solve at (a Count of 1 gives one point).");
    // Copies of this solver share one state, so the counts read from the plan's solver include the
    // points solved through the copies that Calculation() hands out.
    plan.Solver.emplace(spec);
}

} // namespace

TSweepGrid TStudyPlan::Grid() const
{
    // Designs and point lists bring their own points; a plain grid and a solve both walk the
    // table.
    if (Design)
        return TSweepGrid::FromDesign(Design);
    std::array<double, LoopVariableCount> steps{};
    for (int k = 0; k < LoopVariableCount; ++k)
        steps[static_cast<std::size_t>(k)] = LoopStep(Vars[static_cast<std::size_t>(k)]);
    return TSweepGrid::FromTable(Vars, steps);
}

TStudyPlan PlanStudy(const TStudyChoice& choice, const TLoopVariables& vars,
                     const std::array<bool, LoopVariableCount>& checked, const std::string& output,
                     const std::shared_ptr<const TResultsUnits>& units)
{
    // Working on copies leaves the caller's table and check marks as they were, even when a solve
    // is refused halfway.
    TStudyPlan plan;
    plan.Vars = vars;
    plan.Checked = checked;
    switch (choice.Kind) {
    case TStudyKind::skGrid:
        break;
    case TStudyKind::skDesign:
        PlanDesign(choice, plan);
        break;
    case TStudyKind::skPointList: {
        if (choice.PointsFile.empty())
            throw EStudyRefused("Choose the point list, a CSV file.");
        if (SameFile(choice.PointsFile, output))
            throw EStudyRefused(output + " is the point list itself; the results go to another file.");
        TDesignRequest request;
        request.PointsFile = choice.PointsFile;
        TDesign design = BuildDesign(request, {}, units.get());
        plan.Design = std::move(design.Points);
        plan.Description = std::move(design.Description);
        break;
    }
    case TStudyKind::skSolve:
        PlanSolve(choice, units, plan);
        break;
    }
    return plan;
}
