#include "units/UnitsListing.h"

#include "numedit/Format.h"
#include "units/TxConv.h"

#include <charconv>

namespace {

// The shortest text that reads back as the same double: 273.15 rather than 273.14999999999998.
std::string Shortest(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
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
                << unit.Format << '\t' << Format("%.17g", {unit.Factor}) << '\t'
                << Shortest(t == utTemperature ? unit.Offset : 0.0) << '\n';
        }
    }
}
