#pragma once
// Every unit of every type, one tab-separated line each, for engineers looking up what the
// program offers: type ordinal, type name, caption, unit index, label (UTF-8), plain name,
// format, factor, and the offset that the type applies (only utTemperature has any). Numbers are
// the shortest decimals that read back as the same doubles.
#include <ostream>

void WriteUnitsListing(std::ostream& out);
