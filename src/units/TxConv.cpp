#include "units/TxConv.h"

#include <array>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F. Qt's converters offer Latin-1 but not
// this code page without ICU, so the 32 code points are listed here. The five bytes that the code
// page leaves undefined map to the C1 controls of the same value, as Windows itself does.
constexpr std::array<char16_t, 32> Cp1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

const TUnitDef* UnitAt(TUnitsType type, int index)
{
    const auto units = UnitsTypeInfo(type).Units;
    if (units.empty())
        return nullptr;
    return &units[static_cast<std::size_t>(LimitUnitsIndex(type, index))];
}

} // namespace

std::string UnitsLabelToUtf8(std::string_view label)
{
    std::string out;
    out.reserve(label.size() * 2);
    for (const char c : label) {
        const auto b = static_cast<unsigned char>(c);
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char32_t{b});
    }
    return out;
}

void GetUnitsLabel(TUnitsType type, int index, std::string& label)
{
    const TUnitDef* unit = UnitAt(type, index);
    label = unit ? std::string(unit->Label) : std::string();
}

void GetUnitsFormat(TUnitsType type, int index, std::string& format)
{
    const TUnitDef* unit = UnitAt(type, index);
    format = unit ? std::string(unit->Format) : std::string("%0.1f");
}

void GetUnitsConversion(TUnitsType type, int displayIndex, int baseIndex, std::string& label,
                        double& factor, double& offset, std::string& format)
{
    GetUnitsLabel(type, displayIndex, label);
    GetUnitsFormat(type, displayIndex, format);
    const TUnitDef* display = UnitAt(type, displayIndex);
    const TUnitDef* base = UnitAt(type, baseIndex);
    if (!display || !base)
        return;
    offset = 0;
    factor = display->Factor / base->Factor;
    // The base unit's own offset is taken out too, so that the pair stays a true conversion
    // when a temperature is held in °F or K.
    if (type == utTemperature)
        offset = static_cast<double>(display->Offset - static_cast<long double>(base->Offset) * factor);
}

int LimitUnitsIndex(TUnitsType type, int index)
{
    const auto units = UnitsTypeInfo(type).Units;
    if (units.empty())
        return index;
    const int highest = static_cast<int>(units.size()) - 1;
    if (index > highest)
        return highest;
    if (index < 0)
        return 0;
    return index;
}

long double ToDisplayUnits(long double value, long double factor, long double offset)
{
    return value * factor + offset;
}

long double FromDisplayUnits(long double value, long double factor, long double offset)
{
    return (value - offset) / factor;
}
