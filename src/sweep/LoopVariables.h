#pragma once
// The four sweep variables, their nesting order and the step rule.
#include <array>
#include <cstdint>
#include <string>

struct TLoopVariable {
    std::string Name; // at most 23 characters
    double Start;
    double End;
    std::int32_t Count;
    std::int32_t Order; // 0: not swept; 1: outermost; highest: innermost
    bool Checked;       // initial check mark only
};

constexpr int LoopVariableCount = 4;
using TLoopVariables = std::array<TLoopVariable, LoopVariableCount>;

// The program-wide table; starts from the defaults.
extern TLoopVariables LoopVariables;

TLoopVariables DefaultLoopVariables();

// Lowest index whose Order is n + 1, or -1.
int IndexOfOrder(const TLoopVariables& vars, int n);

// Renumbering when item i's check mark has just been set or cleared.
void RenumberOnCheck(TLoopVariables& vars, int i);
void RenumberOnUncheck(TLoopVariables& vars, int i);

// (End - Start) / (Count - 1). A single value (Count 1) steps by 0, so that its one value is Start
// rather than 0 * infinity.
double LoopStep(const TLoopVariable& v);

// Value number i of a variable: i * step + Start.
inline double LoopValue(const TLoopVariable& v, double step, std::int32_t i)
{
    return static_cast<double>(i) * step + v.Start;
}
