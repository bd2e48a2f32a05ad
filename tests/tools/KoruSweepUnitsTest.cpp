// koru-sweep --units and --unit as an engineer in inch-pound units uses them: the results are the
// SI results converted by published factors (written here, not taken from the units library),
// every value given on the command line or in a point list is read in the same units, and
// --resume and --merge keep to the units of the run.
#include "KoruSweepProcess.h"
#include "ResultsText.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// SI to IP: 1 kg/s = 3600 / 0.45359237 lb/hr; 1 m³/s = 60 / 0.3048³ cfm; 1 m/s = 60 / 0.3048 fpm;
// °F = °C × 1.8 + 32; 1 kW = 3.412142 MBh (1 Btu(IT)/h = 0.29307107 W).
const std::array<double, 10> IpFactor{3600 / 0.45359237, 60 / (0.3048 * 0.3048 * 0.3048), 60 / 0.3048, 1.8, 1.8, 1.8,
                                      1 / 0.29307107, 1 / 0.29307107, 1.8, 1.8};
const std::array<double, 10> IpOffset{0, 0, 0, 32, 32, 32, 0, 0, 32, 32};
// Decimals written: the plain file's, and the IP file's.
const std::array<int, 10> SiDecimals{3, 3, 2, 2, 2, 2, 3, 3, 2, 2};
const std::array<int, 10> IpDecimals{0, 2, 1, 2, 2, 2, 3, 3, 2, 2};
const std::string IpHeader = "ma [lb/hr], Qai [cfm], Vfi [fpm], DBi [\u00B0F], WBi [\u00B0F], te [\u00B0F], Qt [MBh], Qs [MBh], "
                             "DBo [\u00B0F], WBo [\u00B0F]";

std::vector<std::string> FieldsOf(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');)
        fields.push_back(field.starts_with(' ') ? field.substr(1) : field);
    return fields;
}

// Each IP line is its SI line converted, within the rounding of both files.
void ExpectIpOfSi(const std::string& ip, const std::string& si)
{
    const std::vector<std::string> ipLines = LinesOf(ip), siLines = LinesOf(si);
    ASSERT_EQ(ipLines.size(), siLines.size());
    ASSERT_GE(ipLines.size(), 2u);
    EXPECT_EQ(ipLines[0], IpHeader);
    for (std::size_t l = 1; l < ipLines.size(); ++l) {
        const std::vector<std::string> a = FieldsOf(ipLines[l]), b = FieldsOf(siLines[l]);
        ASSERT_EQ(a.size(), 10u) << ipLines[l];
        ASSERT_EQ(b.size(), 10u) << siLines[l];
        for (std::size_t c = 0; c < 10; ++c) {
            // The decimals written, then the value.
            const auto dot = a[c].find('.');
            EXPECT_EQ(dot == std::string::npos ? 0 : static_cast<int>(a[c].size() - dot - 1), IpDecimals[c]) << ipLines[l];
            const double expected = std::stod(b[c]) * IpFactor[c] + IpOffset[c];
            const double rounding = 0.5 * std::pow(10.0, -IpDecimals[c]) + 0.5 * std::pow(10.0, -SiDecimals[c]) * IpFactor[c];
            EXPECT_NEAR(std::stod(a[c]), expected, rounding * 1.0001) << "column " << c << "\n" << ipLines[l] << "\n" << siLines[l];
        }
    }
}

struct KoruSweepUnits : testing::Test {
    TTempDir Dir;
    TResult Run(const std::string& args) { return RunKoruSweep(Dir, "", args); }
    std::string File(const char* name) { return Slurp(Dir / name); }
};

TEST_F(KoruSweepUnits, IpResultsAreTheSiResultsConvertedAndInputsAreReadInIp)
{
    // Each pair: the same points, given in IP and in SI. 2 and 3 m/s are 393.7 and 590.55 fpm;
    // 25 and 30 °C are 77 and 86 °F; 19 °C is 66.2 °F; 45 kW is 153.546 MBh.
    Spit(Dir / "ip-points.csv", "vf,dbi,wbi\n492.126,80.6,66.2\n354.331,95,71.6\n");
    Spit(Dir / "si-points.csv", "vf,dbi,wbi\n2.5,27,19\n1.8,35,22\n");
    struct TCase {
        const char* Ip;
        const char* Si;
    } cases[] = {
        {"--vary vf=393.7007874015748:590.5511811023622:2 --vary dbi=77:86:2", "--vary vf=2:3:2 --vary dbi=25:30:2"},
        {"--points ip-points.csv", "--points si-points.csv"},
        {"--design lhs --samples 5 --seed 3 --vary te=35.6:46.4 --vary wbi=60.8:68",
         "--design lhs --samples 5 --seed 3 --vary te=2:8 --vary wbi=16:20"},
        {"--vary dbi=77:86:2 --solve vf=196.8503937:787.4015748 --target Qt=153.54639",
         "--vary dbi=25:30:2 --solve vf=1:4 --target Qt=45"},
    };
    for (const TCase& c : cases) {
        const TResult ip = Run(std::string("--units ip ") + c.Ip + " -o ip.csv");
        ASSERT_EQ(ip.Exit, 0) << c.Ip << "\n" << ip.Err;
        const TResult si = Run(std::string(c.Si) + " -o si.csv");
        ASSERT_EQ(si.Exit, 0) << c.Si << "\n" << si.Err;
        SCOPED_TRACE(c.Ip);
        ExpectIpOfSi(File("ip.csv"), File("si.csv"));
    }
}

TEST_F(KoruSweepUnits, OneColumnInAnotherUnitLeavesTheOthersAsThePlainFileWritesThem)
{
    ASSERT_EQ(Run("--vary vf=2:3:2 -o plain.csv").Exit, 0);
    const TResult r = Run("--unit Qt=Btu/hr --vary vf=2:3:2 -o qt.csv");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const std::vector<std::string> plain = LinesOf(File("plain.csv")), qt = LinesOf(File("qt.csv"));
    ASSERT_EQ(plain.size(), 3u);
    ASSERT_EQ(qt.size(), 3u);
    EXPECT_EQ(plain[0], "ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo");
    EXPECT_EQ(qt[0], "ma [kg/s], Qai [m\u00B3/s], Vfi [m/s], DBi [\u00B0C], WBi [\u00B0C], te [\u00B0C], Qt [Btu/hr], Qs [kW], "
                     "DBo [\u00B0C], WBo [\u00B0C]");
    for (std::size_t l = 1; l < 3; ++l) {
        std::vector<std::string> a = FieldsOf(qt[l]), b = FieldsOf(plain[l]);
        ASSERT_EQ(a.size(), 10u);
        EXPECT_EQ(a[6].find('.'), std::string::npos) << qt[l]; // Btu/hr in whole numbers
        EXPECT_NEAR(std::stod(a[6]), std::stod(b[6]) * 1000 / 0.29307107, 0.5 + 0.0005 * 1000 / 0.29307107);
        a[6] = b[6] = "";
        EXPECT_EQ(a, b);
    }
}

TEST_F(KoruSweepUnits, ResumeAndMergeKeepToTheUnitsOfTheRun)
{
    const std::string grid = "--units ip --vary vf=393.7:590.6:3 --vary dbi=77:86:3";
    ASSERT_EQ(Run(grid + " -o whole.csv").Exit, 0);
    const std::string whole = File("whole.csv");

    // An interrupted file goes on to the whole one.
    Spit(Dir / "cut.csv", whole.substr(0, whole.size() / 2));
    TResult r = Run(grid + " --resume -o cut.csv");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_TRUE(Same(File("cut.csv"), whole));

    // A file of the same points in SI is another file: refused, and left as it is.
    ASSERT_EQ(Run("--vary vf=2:3:3 --vary dbi=25:30:3 -o si.csv").Exit, 0);
    const std::string si = File("si.csv");
    Spit(Dir / "si-cut.csv", si.substr(0, si.size() / 2));
    r = Run(grid + " --resume -o si-cut.csv");
    EXPECT_EQ(r.Exit, 2);
    EXPECT_NE(r.Err.find("in other units"), std::string::npos) << r.Err;
    EXPECT_EQ(File("si-cut.csv"), si.substr(0, si.size() / 2));

    // Shards in IP merge into the whole IP file; the SI grid refuses them.
    for (const char* shard : {"1/2", "2/2"})
        ASSERT_EQ(Run(grid + " --shard " + shard + " -o part-" + shard[0] + ".csv").Exit, 0);
    r = Run(grid + " --merge -o merged.csv part-1.csv part-2.csv");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_TRUE(Same(File("merged.csv"), whole));
    r = Run("--vary vf=2:3:3 --vary dbi=25:30:3 --merge -o si-merged.csv part-1.csv part-2.csv");
    EXPECT_EQ(r.Exit, 2);
    EXPECT_NE(r.Err.find("in other units"), std::string::npos) << r.Err;
    EXPECT_FALSE(std::filesystem::exists(Dir / "si-merged.csv"));
}

TEST_F(KoruSweepUnits, SolveAndSelectionReadAndShowTheUnitsGiven)
{
    // A solve meets its target to the decimals of the file's unit, and speaks that unit.
    // (Met only to the engine's 0.001 kW, 0.0034 MBh, one point of these 50 was written 153.501.)
    TResult solve = Run("--units ip --vary dbi=77:95:10 --vary te=37:45:5 --solve vf=100:984 --target Qt=153.5 -o -");
    ASSERT_EQ(solve.Exit, 0) << solve.Err;
    const std::vector<std::string> solved = LinesOf(solve.Out);
    ASSERT_EQ(solved.size(), 51u);
    for (std::size_t l = 1; l < solved.size(); ++l)
        EXPECT_EQ(FieldsOf(solved[l])[6], "153.500") << solved[l];
    solve = Run("--units ip --vary dbi=80.6:80.6:1 --solve vf=100:984 --target Qt=400 -o -");
    EXPECT_EQ(solve.Exit, 1);
    EXPECT_NE(solve.Err.find(" MBh over vf from 100.0 to 984.0 fpm, and never reaches 400.000 MBh"), std::string::npos)
        << solve.Err;

    // 45 kW at 27/19/5 °C, as --select takes it in SI and in IP.
    TResult si = Run("--select --need Qt=45 --at dbi=27,wbi=19,te=5 -o si.csv");
    ASSERT_EQ(si.Exit, 0) << si.Err;
    TResult ip = Run("--units ip --select --need Qt=153.546 --at dbi=80.6,wbi=66.2,te=41 --max-vf 492.126 -o ip.csv");
    ASSERT_EQ(ip.Exit, 0) << ip.Err;
    EXPECT_NE(ip.Out.find("Qt >= 153.546 MBh at DBi 80.60 \u00B0F"), std::string::npos) << ip.Out;
    const std::vector<std::string> a = LinesOf(File("ip.csv")), b = LinesOf(File("si.csv"));
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(a[0], "Model,Face area (m2),Rows,Meets,Vfi (fpm),Qt (MBh),Qs (MBh),Qt margin (MBh),Qs margin (MBh),DBo (\u00B0F),"
                    "WBo (\u00B0F),Reason");
    for (std::size_t l = 1; l < a.size(); ++l) {
        const std::vector<std::string> x = FieldsOf(a[l]), y = FieldsOf(b[l]);
        ASSERT_GE(x.size(), 5u);
        EXPECT_EQ(x[0], y[0]); // the same coils, in the same order
        EXPECT_EQ(x[3], y[3]) << a[l] << "\n" << b[l]; // meeting the need or not
        if (x[3] == "yes") {
            EXPECT_NEAR(std::stod(x[4]), std::stod(y[4]) * 60 / 0.3048, 0.05 + 0.005 * 60 / 0.3048) << a[l];
        }
    }
}

TEST_F(KoruSweepUnits, BadUnitsAreRefusedNamingWhatIsOffered)
{
    struct TCase {
        const char* Args;
        const char* Reason;
    } cases[] = {
        {"--units metric", "--units: \"metric\" is not a set of units (si or ip)"},
        {"--unit Qt=fpm", "Qt is in one of kW, W, Btu/hr, MBh, kcal/hr"},
        {"--unit Qt=MBh --unit qt=kW", "Qt given twice"},
        {"--units ip --units si", "--units given twice"},
    };
    for (const TCase& c : cases) {
        const TResult r = Run(std::string(c.Args) + " -o out.csv");
        EXPECT_EQ(r.Exit, 2) << c.Args;
        EXPECT_NE(r.Err.find(c.Reason), std::string::npos) << c.Args << "\n" << r.Err;
        EXPECT_FALSE(std::filesystem::exists(Dir / "out.csv")) << c.Args;
    }
}

} // namespace
