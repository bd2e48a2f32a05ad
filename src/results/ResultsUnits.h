#pragma once
// The units a results file holds its columns in, from the program's units library: which unit of
// its quantity's type each column is in, how a value moves between that unit and the engine's
// SI unit, the decimals it is written with and the header that names them. All at the first unit
// of every type, unnamed, is the file as it has always been.
#include "results/ResultsFormat.h"
#include "units/TxConv.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The units library's type of each column, in file order.
inline constexpr std::array<TUnitsType, ResultsColumnCount> ResultsColumnUnitTypes{
    utMassFlow,    utAirFlowPrim, utVelocity, utTemperature, utTemperature,
    utTemperature, utDutyPrim,    utDutyPrim, utTemperature, utTemperature};

struct TResultsUnits {
    TResultsUnits() { Update(); }

    // The unit of each column, an index into its type's units; 0 is the engine's own (kg/s, m³/s,
    // m/s, °C, kW).
    std::array<int, ResultsColumnCount> Index{};
    // Whether the header names the units ("Qt [MBh]"). A file made without unit options does not,
    // so that it stays byte for byte what it always was.
    bool Named = false;

    // The engine's units, named; and the inch-pound set: °F, fpm, cfm, lb/hr, MBh.
    static TResultsUnits Si();
    static TResultsUnits Ip();

    // Whether values are converted at all: false when every column is in the engine's unit.
    bool Converts() const;
    // The unit's label in UTF-8, as the header and the windows show it.
    std::string Label(int column) const;
    // Decimals written in this unit: its display format's, and never fewer than keep the
    // resolution of the engine's unit in the plain file (0.01 °C is 0.018 °F: two decimals).
    int Decimals(int column) const;
    const std::array<int, ResultsColumnCount>& AllDecimals() const { return FDecimals; }
    // The header line with CR LF: the plain one, or "ma [kg/s], Qai [cfm], ..." when named.
    std::string Header() const;

    // A value in the engine's unit of the column, in this file's unit, and back.
    double FromEngine(int column, double value) const;
    double ToEngine(int column, double value) const;
    void FromEngine(std::array<double, ResultsColumnCount>& values) const;

    // Set the unit of one column; keeps the decimals in step. Index within the type's units.
    void SetUnit(int column, int index);

    bool operator==(const TResultsUnits& other) const { return Index == other.Index && Named == other.Named; }

private:
    void Update();
    std::array<int, ResultsColumnCount> FDecimals{};
};

// The unit of `type` that `name` spells: its label (UTF-8, as --list-units shows it) or its plain
// name, letter case aside; "deg F", "degF" and "F" also name °F, as people type them. -1 when none.
int FindUnit(TUnitsType type, std::string_view name);

// A results column by its header name, letter case aside; -1 when none.
int ResultsColumnIndex(std::string_view name);

// "si" or "ip", letter case aside; throws std::invalid_argument otherwise.
TResultsUnits ResultsUnitsSet(std::string_view name);

// "COLUMN=UNIT", as --unit takes it: sets that column's unit and names the units. Throws
// std::invalid_argument with the reason, naming the units the column offers.
void SetResultsColumnUnit(TResultsUnits& units, std::string_view spec);

// The units a header line names: the plain header (units unnamed, all the engine's) or one whose
// columns carry "[unit]". Spacing around names and units is free. nullopt for any other line,
// a unit the library does not know included.
std::optional<TResultsUnits> ParseResultsHeader(std::string_view line);

// A header that may list the columns in any order: Columns[i] is the column the file's i-th field
// holds.
struct TResultsHeaderColumns {
    TResultsUnits Units;
    std::array<int, ResultsColumnCount> Columns{};
    bool InFileOrder() const;
};

// A first line that starts with a letter and has a comma is taken for a header, and read by the
// names of its columns (letter case aside), each with its unit or none. nullopt with `problem`
// empty for a line that is no header; nullopt with the reason in `problem` for a header whose
// columns or units cannot be read, so that no number is read as another column or unit.
std::optional<TResultsHeaderColumns> ParseResultsHeaderColumns(std::string_view line, std::string& problem);

// Converts a value between two units of one column's type.
double ConvertResultsValue(int column, double value, int fromIndex, int toIndex);

// Converts a difference of two values: by the factor alone, since a scale's offset cancels in a
// difference (1 K more is 1.8 °F more, not 33.8).
double ConvertResultsDifference(int column, double difference, int fromIndex, int toIndex);

// Every row from one file's units into another's, in place. A failed point's zeros stay zeros:
// mass flows and duties have no offset.
void ConvertResultsRows(std::vector<std::array<double, ResultsColumnCount>>& rows, const TResultsUnits& from,
                        const TResultsUnits& to);
