#include "units/UnitsListing.h"

#include "units/TxConv.h"

#include <charconv>
#include <string>

namespace {

// The shortest text that reads back as the same double, written as the unit tables write it:
// fixed notation (273.15, 1000000) unless the exponent is below -4 or at least 16 (5.8014e-06).
std::string Shortest(double value)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    const int exponent = std::stoi(scientific.substr(scientific.find('e') + 1));
    if (exponent < -4 || exponent >= 16)
        return scientific;
    result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

} // namespace

void WriteUnitsListing(std::ostream& out)
{
    for (int t = 0; t < UnitsTypeCount; ++t) {
        const TUnitsTypeInfo& info = UnitsTypeInfo(static_cast<TUnitsType>(t));
        for (std::size_t i = 0; i < info.Units.size(); ++i) {
            const TUnitDef& unit = info.Units[i];
            out << t << '\t' << info.Name << '\t' << UnitsLabelToUtf8(info.Caption) << '\t' << i
                << '\t' << UnitsLabelToUtf8(unit.Label) << '\t' << unit.PlainName << '\t'
                << unit.Format << '\t' << Shortest(unit.Factor) << '\t'
                << Shortest(t == utTemperature ? unit.Offset : 0.0) << '\n';
        }
    }
}
