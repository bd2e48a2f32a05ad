#include "units/UnitsListing.h"

#include "units/TxConv.h"

#include <gtest/gtest.h>

#include <charconv>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::vector<std::string>> ListingRows()
{
    std::ostringstream out;
    WriteUnitsListing(out);
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        rows.push_back(fields);
    }
    return rows;
}

double Parse(const std::string& text)
{
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    EXPECT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size()) << text;
    return v;
}

TEST(UnitsListing, OneLinePerUnitOfEveryTypeMatchingTheTables)
{
    const auto rows = ListingRows();
    // 162 distinct units; types that share a set list it again under their own name.
    ASSERT_EQ(rows.size(), 219u);
    std::size_t row = 0;
    for (int t = 1; t < UnitsTypeCount; ++t) {
        const TUnitsTypeInfo& info = UnitsTypeInfo(TUnitsType(t));
        for (std::size_t i = 0; i < info.Units.size(); ++i, ++row) {
            const auto& f = rows[row];
            ASSERT_EQ(f.size(), 9u) << row;
            const TUnitDef& unit = info.Units[i];
            EXPECT_EQ(f[0], std::to_string(t));
            EXPECT_EQ(f[1], info.Name);
            EXPECT_EQ(f[2], info.Caption);
            EXPECT_EQ(f[3], std::to_string(i));
            EXPECT_EQ(f[4], UnitsLabelToUtf8(unit.Label));
            EXPECT_EQ(f[5], unit.PlainName);
            EXPECT_EQ(f[6], unit.Format);
            // 17 significant digits read back as the very same double.
            EXPECT_EQ(Parse(f[7]), unit.Factor) << f[7];
            // Only utTemperature applies the offsets of its set.
            EXPECT_EQ(Parse(f[8]), t == utTemperature ? unit.Offset : 0.0);
        }
    }
}

TEST(UnitsListing, ExactLines)
{
    std::ostringstream out;
    WriteUnitsListing(out);
    const std::string text = out.str();
    for (const char* line : {
             "1\tutAirFlowPrim\tAir Flow - Primary\t0\tm³/s\tcms\t%0.3f\t1\t0\n",
             "43\tutTemperature\tTemperature\t1\t°F\tdegF\t%0.1f\t1.8\t32\n",
             "43\tutTemperature\tTemperature\t2\tK\tdegK\t%0.2f\t1\t273.15\n",
             "44\tutTemperatureChange\tTemperature Change\t2\tK\tdegK\t%0.2f\t1\t0\n",
             "13\tutDiameter\tDiameter\t3\t1/8\"\teighthsOfAnInch\t%0.0f\t314.96062992125985\t0\n",
             "49\tutViscosity\tViscosity\t2\tµPa·s\tuPas\t%0.6g\t1000000\t0\n",
             "53\tutWaterPressDrop\tWater Pressure Drop\t7\tmHead\tmHead\t%0.4f\t0.10197162129779283\t0\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.find("utNone"), std::string::npos);
}

} // namespace
