#pragma once
// Every unit of every type, one tab-separated line each, for engineers looking up what the
// program offers: type ordinal, type name, caption, unit index, label (UTF-8), plain name,
// format, factor with 17 significant digits, and the offset that the type applies (only
// utTemperature has any).
#include <ostream>

void WriteUnitsListing(std::ostream& out);
