/*
 * Maps each results column to a unit of its quantity, moves values between units, and writes and
 * reads the header that names them. A set of units is one index per column into the library's list
 * for that column's type, so an index means nothing without its column. Decimals are derived from
 * those indices each time a unit is set. Text from a header or an option is matched to a column
 * first, because the column's type decides which units it may name. Both header readers return
 * nothing rather than a half-read set.
 */
#include "results/ResultsUnits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace {

// Clamps the index, so one below 0 gives the type's first unit and one past the end its last. The
// -1 that FindUnit returns for no match would thus pass as the first unit here, and callers have
// to test for it beforehand.
const TUnitDef& Unit(int column, int index)
{
    const auto units = UnitsTypeInfo(ResultsColumnUnitTypes[static_cast<std::size_t>(column)]).Units;
    return units[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(units.size()) - 1))];
}

// Folds only A to Z. Other bytes, such as those of ° in UTF-8, must match exactly, and the result
// does not depend on the locale. Texts of different lengths are never equal.
bool SameLetters(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Returns a view into the caller's text, valid only as long as that text is. Line ends are cut at
// the back only, which lets a header line be parsed with its CR LF still on.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// The decimals of a display format "%0.<N>f"; 0 when it has none.
int FormatDecimals(std::string_view format)
{
    const auto dot = format.find('.');
    int n = 0;
    // Parsing stops at the first character that is not a digit: "%0.2f" gives 2. If no digit
    // follows the point, n keeps its 0.
    if (dot != std::string_view::npos)
        std::from_chars(format.data() + dot + 1, format.data() + format.size(), n);
    return n;
}

} // namespace

TResultsUnits TResultsUnits::Si()
{
    TResultsUnits units;
    units.Named = true;
    return units;
}

TResultsUnits TResultsUnits::Ip()
{
    TResultsUnits units = Si();
    for (int c = 0; c < ResultsColumnCount; ++c) {
        const char* name = "";
        switch (ResultsColumnUnitTypes[static_cast<std::size_t>(c)]) {
        case utTemperature: name = "degF"; break;
        case utVelocity: name = "ftpm"; break;
        case utAirFlowPrim: name = "ft3permin"; break;
        case utMassFlow: name = "lbperhr"; break;
        case utDutyPrim: name = "MBh"; break;
        default: break;
        }
        // SetUnit also brings the decimals into step. Named stays true from Si(), so the header of
        // this set spells its units.
        units.SetUnit(c, FindUnit(ResultsColumnUnitTypes[static_cast<std::size_t>(c)], name));
    }
    return units;
}

bool TResultsUnits::Converts() const
{
    return std::any_of(Index.begin(), Index.end(), [](int i) { return i != 0; });
}

std::string TResultsUnits::Label(int column) const
{
    return UnitsLabelToUtf8(Unit(column, Index[static_cast<std::size_t>(column)]).Label);
}

int TResultsUnits::Decimals(int column) const
{
    return FDecimals[static_cast<std::size_t>(column)];
}

std::string TResultsUnits::Header() const
{
    // Named alone decides this, not Index. Code that calls SetUnit directly must also set Named if
    // the header is to tell the units.
    if (!Named)
        return std::string(ResultsHeader);
    std::string header;
    for (int c = 0; c < ResultsColumnCount; ++c) {
        if (c > 0)
            header += ", ";
        header += std::string(ResultsColumns[static_cast<std::size_t>(c)].Name) + " [" + Label(c) + "]";
    }
    return header + "\r\n";
}

double TResultsUnits::FromEngine(int column, double value) const
{
    return ConvertResultsValue(column, value, 0, Index[static_cast<std::size_t>(column)]);
}

double TResultsUnits::ToEngine(int column, double value) const
{
    return ConvertResultsValue(column, value, Index[static_cast<std::size_t>(column)], 0);
}

void TResultsUnits::FromEngine(std::array<double, ResultsColumnCount>& values) const
{
    for (int c = 0; c < ResultsColumnCount; ++c)
        if (Index[static_cast<std::size_t>(c)] != 0)
            values[static_cast<std::size_t>(c)] = FromEngine(c, values[static_cast<std::size_t>(c)]);
}

void TResultsUnits::SetUnit(int column, int index)
{
    // Update must follow every change of Index: Decimals() returns the stored figures without
    // checking them, so an index written directly would leave the decimals of the former unit.
    Index[static_cast<std::size_t>(column)] =
        LimitUnitsIndex(ResultsColumnUnitTypes[static_cast<std::size_t>(column)], index);
    Update();
}

void TResultsUnits::Update()
{
    for (int c = 0; c < ResultsColumnCount; ++c) {
        const TUnitDef& unit = Unit(c, Index[static_cast<std::size_t>(c)]);
        // The engine's unit is first in each of these types (factor 1), so the factor is the
        // size of the plain file's last digit in this unit.
        const int plain = ResultsColumns[static_cast<std::size_t>(c)].Decimals;
        // A larger factor needs fewer decimals. With 2 plain decimals and a factor of 1.8, 2 -
        // 0.255 = 1.745, rounded up to 2; with a factor of 1000 it is -1, which the 0 below lifts.
        // The 1e-9 keeps rounding noise in log10 from pushing a whole number up to the next.
        const int keep = static_cast<int>(std::ceil(plain - std::log10(unit.Factor) - 1e-9));
        FDecimals[static_cast<std::size_t>(c)] = std::max({FormatDecimals(unit.Format), keep, 0});
    }
}

// The first unit in library order that matches by label or plain name wins, and its position is
// the index that SetUnit takes.
int FindUnit(TUnitsType type, std::string_view name)
{
    name = Trim(name);
    const auto units = UnitsTypeInfo(type).Units;
    for (std::size_t i = 0; i < units.size(); ++i)
        if (SameLetters(name, UnitsLabelToUtf8(units[i].Label)) || SameLetters(name, units[i].Label) ||
            SameLetters(name, units[i].PlainName))
            return static_cast<int>(i);
    // Reached only when no full name matched. One character must remain after the prefix: "deg F"
    // leaves "F", which is compared with "degF" from its fourth character on. This needs
    // temperature plain names of at least three characters, since substr throws past the end.
    if (type == utTemperature) {
        // How people type degrees where ° is awkward: "F", "deg F", "degC" (the plain names).
        for (std::string_view prefix : {"deg ", "deg", ""})
            if (name.size() == prefix.size() + 1 && SameLetters(name.substr(0, prefix.size()), prefix))
                for (std::size_t i = 0; i < units.size(); ++i)
                    if (SameLetters(name.substr(prefix.size()), units[i].PlainName.substr(3)))
                        return static_cast<int>(i);
    }
    return -1;
}

int ResultsColumnIndex(std::string_view name)
{
    name = Trim(name);
    for (int c = 0; c < ResultsColumnCount; ++c)
        if (SameLetters(name, ResultsColumns[static_cast<std::size_t>(c)].Name))
            return c;
    return -1;
}

// The name is not trimmed here, so " si" with a space is refused.
TResultsUnits ResultsUnitsSet(std::string_view name)
{
    if (SameLetters(name, "si"))
        return TResultsUnits::Si();
    if (SameLetters(name, "ip"))
        return TResultsUnits::Ip();
    throw std::invalid_argument("\"" + std::string(name) + "\" is not a set of units (si or ip)");
}

// Changes `units` only after the column and the unit are both found, so a throw leaves it as it
// was. Spaces around "=" are free: the column is trimmed here, the unit in FindUnit. Naming one
// unit names all: after "Qt=MBh" the header also spells the units of the columns left alone.
void SetResultsColumnUnit(TResultsUnits& units, std::string_view spec)
{
    const auto eq = spec.find('=');
    if (eq == std::string_view::npos)
        throw std::invalid_argument(std::string(spec) + ": expected COLUMN=UNIT, for example Qt=MBh");
    const int column = ResultsColumnIndex(Trim(spec.substr(0, eq)));
    if (column < 0)
        throw std::invalid_argument(std::string(spec) +
                                    ": unknown column (ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo or WBo)");
    const TUnitsType type = ResultsColumnUnitTypes[static_cast<std::size_t>(column)];
    const int index = FindUnit(type, spec.substr(eq + 1));
    if (index < 0) {
        std::string offered;
        for (const TUnitDef& unit : UnitsTypeInfo(type).Units)
            offered += (offered.empty() ? "" : ", ") + UnitsLabelToUtf8(unit.Label);
        throw std::invalid_argument(std::string(spec) + ": " + std::string(ResultsColumns[static_cast<std::size_t>(column)].Name) +
                                    " is in one of " + offered);
    }
    units.SetUnit(column, index);
    units.Named = true;
}

// Stricter than ParseResultsHeaderColumns: the columns must be in file order and their names in
// exact letter case.
std::optional<TResultsUnits> ParseResultsHeader(std::string_view line)
{
    TResultsUnits units;
    int named = 0;
    for (int c = 0; c < ResultsColumnCount; ++c) {
        const auto comma = line.find(',');
        // Every field but the last must be followed by a comma and the last must not, which fixes
        // the number of fields.
        if ((comma == std::string_view::npos) != (c == ResultsColumnCount - 1))
            return std::nullopt;
        std::string_view field = Trim(line.substr(0, comma));
        line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
        const std::string_view name = ResultsColumns[static_cast<std::size_t>(c)].Name;
        // Compares only the start of the field; what follows the name must be empty or in
        // brackets, so "Qtx" fails at the bracket test below.
        if (field.substr(0, name.size()) != name)
            return std::nullopt;
        field = Trim(field.substr(name.size()));
        if (field.empty())
            continue;
        // A lone "[" fails here because its last character is not "]", so at least two characters
        // remain and the length taken below cannot wrap around.
        if (field.front() != '[' || field.back() != ']')
            return std::nullopt;
        const int index = FindUnit(ResultsColumnUnitTypes[static_cast<std::size_t>(c)], field.substr(1, field.size() - 2));
        if (index < 0)
            return std::nullopt;
        units.SetUnit(c, index);
        ++named;
    }
    // Either every column says its unit or none does: a header that names some leaves the others
    // to a guess.
    if (named != 0 && named != ResultsColumnCount)
        return std::nullopt;
    units.Named = named != 0;
    return units;
}

// False for a header not yet filled in, whose columns are all 0.
bool TResultsHeaderColumns::InFileOrder() const
{
    for (int c = 0; c < ResultsColumnCount; ++c)
        if (Columns[static_cast<std::size_t>(c)] != c)
            return false;
    return true;
}

std::optional<TResultsHeaderColumns> ParseResultsHeaderColumns(std::string_view line, std::string& problem)
{
    problem.clear();
    line = Trim(line);
    // A line of numbers starts with a digit or a sign, so it leaves here with `problem` empty,
    // which tells the caller that it is not a header.
    const bool letter = !line.empty() && ((line.front() >= 'A' && line.front() <= 'Z') || (line.front() >= 'a' && line.front() <= 'z'));
    if (!letter || line.find(',') == std::string_view::npos)
        return std::nullopt;
    const std::string known = "ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo and WBo";
    TResultsHeaderColumns header;
    std::array<bool, ResultsColumnCount> seen{};
    std::size_t fields = 0;
    int named = 0;
    bool unknownUnit = false;
    for (;;) {
        const auto comma = line.find(',');
        std::string_view field = Trim(line.substr(0, comma));
        const auto bracket = field.find('[');
        const std::string_view name = Trim(field.substr(0, bracket));
        const int column = ResultsColumnIndex(name);
        // A comma at the end of the line comes here too: it leaves one more field with an empty
        // name.
        if (column < 0) {
            problem = "names a column \"" + std::string(name) + "\" that results files do not have (" + known + ")";
            return std::nullopt;
        }
        if (seen[static_cast<std::size_t>(column)]) {
            problem = "names " + std::string(ResultsColumns[static_cast<std::size_t>(column)].Name) + " twice";
            return std::nullopt;
        }
        if (fields == header.Columns.size()) {
            problem = "names more than ten columns";
            return std::nullopt;
        }
        seen[static_cast<std::size_t>(column)] = true;
        // Columns goes by the field's place in the file, Units by the column itself. For a file
        // that starts "te, ma", Columns[0] is 5 and Columns[1] is 0, while the unit of te is set
        // at index 5.
        header.Columns[fields++] = column;
        if (bracket != std::string_view::npos) {
            const std::string_view unit = Trim(field.substr(bracket));
            const int index = unit.size() >= 2 && unit.back() == ']'
                                  ? FindUnit(ResultsColumnUnitTypes[static_cast<std::size_t>(column)], unit.substr(1, unit.size() - 2))
                                  : -1;
            // An unreadable unit is only noted, so that an unknown, repeated or absent column
            // further on is reported first.
            if (index < 0)
                unknownUnit = true;
            else
                header.Units.SetUnit(column, index);
            ++named;
        }
        if (comma == std::string_view::npos)
            break;
        line.remove_prefix(comma + 1);
    }
    // Repeats were refused above, so once no column is absent, Columns holds each column exactly
    // once.
    for (int c = 0; c < ResultsColumnCount; ++c)
        if (!seen[static_cast<std::size_t>(c)]) {
            problem = "lacks the column " + std::string(ResultsColumns[static_cast<std::size_t>(c)].Name) + " (it must name " + known + ")";
            return std::nullopt;
        }
    // Either every column says its unit or none does: a header that names some leaves the others
    // to a guess.
    if (unknownUnit || (named != 0 && named != ResultsColumnCount)) {
        problem = "must name a unit of every column that the program knows (koru-sweep --list-units lists them); its numbers "
                  "cannot be read in the right units";
        return std::nullopt;
    }
    header.Units.Named = named != 0;
    return header;
}

double ConvertResultsValue(int column, double value, int fromIndex, int toIndex)
{
    // Returns the value bit for bit; a trip through the reference unit could change its last
    // digits.
    if (fromIndex == toIndex)
        return value;
    const TUnitDef& from = Unit(column, fromIndex);
    const TUnitDef& to = Unit(column, toIndex);
    // Through the reference unit: v = q * Factor + Offset in each.
    const double reference = (value - from.Offset) / from.Factor;
    // With a factor of 1.8 and an offset of 32 for °F, 25 °C gives 25 * 1.8 + 32 = 77, and back
    // (77 - 32) / 1.8 = 25.
    return reference * to.Factor + to.Offset;
}

double ConvertResultsDifference(int column, double difference, int fromIndex, int toIndex)
{
    if (fromIndex == toIndex)
        return difference;
    // A difference of 10 K gives 10 / 1 * 1.8 = 18 °F.
    return difference / Unit(column, fromIndex).Factor * Unit(column, toIndex).Factor;
}

void ConvertResultsRows(std::vector<std::array<double, ResultsColumnCount>>& rows, const TResultsUnits& from,
                        const TResultsUnits& to)
{
    // Compares the indices only, since Named affects the header and not the numbers. Rows must
    // already be in the engine's column order, and a second call with the same arguments would
    // convert them again.
    if (from.Index == to.Index)
        return;
    for (auto& row : rows)
        for (int c = 0; c < ResultsColumnCount; ++c) {
            const auto col = static_cast<std::size_t>(c);
            row[col] = ConvertResultsValue(c, row[col], from.Index[col], to.Index[col]);
        }
}
