#include "units/UnitsListing.h"

#include "UnitsGolden.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

const char* const FieldNames[] = {"ordinal", "type", "caption", "index", "label", "plain name", "format", "factor", "offset"};

// Field by field, so that a wrong factor or format names the unit and the field.
TEST(UnitsListing, MatchesTheGoldenListingFieldByField)
{
    std::ostringstream out;
    WriteUnitsListing(out);
    std::istringstream listing(out.str());
    std::istringstream golden{std::string(UnitsGoldenText)};
    int row = 0;
    for (std::string got, want; std::getline(golden, want); ++row) {
        SCOPED_TRACE("row " + std::to_string(row + 1) + ": " + want);
        ASSERT_TRUE(std::getline(listing, got)) << "the listing ends early";
        const auto g = SplitTabs(got);
        const auto w = SplitTabs(want);
        ASSERT_EQ(w.size(), 9u) << "golden row";
        ASSERT_EQ(g.size(), 9u) << got;
        for (std::size_t f = 0; f < 9; ++f)
            EXPECT_EQ(g[f], w[f]) << FieldNames[f];
    }
    EXPECT_EQ(row, 219); // 162 units; a type that shares a set lists it again under its own name
    std::string extra;
    EXPECT_FALSE(std::getline(listing, extra)) << "more lines than the golden listing: " << extra;
    EXPECT_EQ(out.str(), UnitsGoldenText); // line ends and the final newline too
}

} // namespace
