#pragma once
// The four sweep variables, their nesting order and the step rule.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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

// The engine input that a sweep variable drives.
enum TEngineInput { eiNone, eiVfi, eiDBi, eiWBi, eiTe };

// The one mapping of the four variables: the table's name, the short name koru-sweep accepts, and
// the engine input, in table order.
struct TSweepVariableInfo {
    std::string_view Name;
    std::string_view ShortName;
    TEngineInput Input;
};
inline constexpr std::array<TSweepVariableInfo, LoopVariableCount> SweepVariableInfo{{
    {"Air Velocity", "vf", eiVfi},
    {"Dry Bulb On", "dbi", eiDBi},
    {"Wet Bulb On", "wbi", eiWBi},
    {"Suction", "te", eiTe},
}};

// The engine input a variable of this name drives, the name compared without regard to case;
// eiNone for any other name.
TEngineInput EngineInputOf(std::string_view name);
// The table index of the variable with this name or short name, any case; -1 when none has it.
int LoopVariableIndex(std::string_view name);

// The program-wide table; starts from the defaults.
extern TLoopVariables LoopVariables;

TLoopVariables DefaultLoopVariables();

// Lowest index whose Order is n + 1, or -1.
int IndexOfOrder(const TLoopVariables& vars, int n);

// Renumbering when item i's check mark has just been set or cleared.
void RenumberOnCheck(TLoopVariables& vars, int i);
void RenumberOnUncheck(TLoopVariables& vars, int i);

// The checked variables' names in nesting order, outermost first, joined by ",".
std::string NestingText(const TLoopVariables& vars);
// Checks the variables named in `text` (names or short names, any case, joined by "," with or
// without blanks) in that
// nesting order and unchecks the others, setting Order and the initial check mark; an empty text
// checks none. A name that is unknown or given twice changes nothing and gives false.
bool SetNesting(TLoopVariables& vars, std::string_view text);

// (End - Start) / (Count - 1). A single value (Count 1) steps by 0, so that its one value is Start
// rather than 0 * infinity.
double LoopStep(const TLoopVariable& v);

// Value number i of a variable: i * step + Start.
inline double LoopValue(const TLoopVariable& v, double step, std::int32_t i)
{
    return static_cast<double>(i) * step + v.Start;
}
