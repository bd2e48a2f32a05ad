// koru-sweep.exe as a user runs it, driving the engine through COM.
#include "engine/WideText.h"

#include "EngineServer.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// The sweep that the Linux build's koru-sweep also runs to make the reference file
// (scripts/windows.sh): two variables, 35 points.
const char* const CompareArgs = "--vary vf=1.5:4.5:7 --vary dbi=22:34:5";

// What one run of the program left: its exit code and all it wrote to the two output streams.
struct TResult {
    DWORD Exit = 0;
    std::string Out, Err;
};

// Binary mode keeps CR LF as it is in the file, which the line checks depend on. A file that
// cannot be opened gives an empty string, not an error.
std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the program with the test's temporary folder as its current folder, so relative names such
// as grid.csv end up there and vanish with it. Each run overwrites the captured output of the one
// before.
struct KoruSweepExe : testing::Test {
    TTempDir Dir;

    TResult Run(const std::string& args)
    {
        // The child can use these files only if the handles are inheritable and CreateProcessW is
        // told to pass handles on; both are needed. Files are used instead of pipes because a full
        // pipe would block the child while this process waits for it to end.
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        const auto open = [&](const char* name) {
            return CreateFileW((Dir.Path() / name).wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        };
        HANDLE out = open("out.txt");
        HANDLE err = open("err.txt");
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out;
        startup.hStdError = err;
        // The program's path is quoted in case it contains spaces; callers quote their own
        // arguments. The string must be writable, since CreateProcessW may change the command line
        // in place.
        std::wstring command = L"\"" + Utf8ToWide(KORU_BIN_DIR "/koru-sweep.exe") + L"\" " + Utf8ToWide(args);
        PROCESS_INFORMATION process{};
        // 9999 remains if the program cannot be started, so none of the expected codes 0, 2 and 3
        // can match by accident.
        TResult result{9999, {}, {}};
        if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, Dir.Path().wstring().c_str(),
                           &startup, &process)) {
            WaitForSingleObject(process.hProcess, INFINITE);
            GetExitCodeProcess(process.hProcess, &result.Exit);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        } else {
            ADD_FAILURE() << "cannot start koru-sweep.exe: error " << GetLastError();
        }
        // Closed whether or not the program started, and before the files are read back.
        CloseHandle(out);
        CloseHandle(err);
        result.Out = Slurp(Dir.Path() / "out.txt");
        result.Err = Slurp(Dir.Path() / "err.txt");
        return result;
    }
};

// getline splits at LF and leaves the CR, which is checked and then cut off. For a line that is
// completely empty, size() - 1 wraps to the largest value and substr still gives an empty string.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << "line without CR LF: " << line;
        lines.push_back(line.substr(0, line.size() - 1));
    }
    return lines;
}

// Splits at a comma followed by a space, so "1.50, 22.00" gives two fields. Text without a
// separator gives one field, and an empty line gives one empty field.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t comma; (comma = line.find(", ", start)) != std::string::npos; start = comma + 2)
        fields.push_back(line.substr(start, comma - start));
    fields.push_back(line.substr(start));
    return fields;
}

// The same number to within one unit of its last decimal, written with the same decimals: the
// two C libraries may round a last bit differently.
bool CloseEnough(const std::string& a, const std::string& b)
{
    // Equal text is accepted before any parsing, which lets column headings and other words
    // through.
    if (a == b)
        return true;
    // Counts the characters after the point: "12.345" has 6 characters with the point at index 2,
    // so 6 - 2 - 1 = 3.
    const auto decimals = [](const std::string& s) {
        const auto dot = s.find('.');
        return dot == std::string::npos ? std::size_t{0} : s.size() - dot - 1;
    };
    if (decimals(a) != decimals(b))
        return false;
    char* endA = nullptr;
    char* endB = nullptr;
    const double x = std::strtod(a.c_str(), &endA);
    const double y = std::strtod(b.c_str(), &endB);
    if (*endA != '\0' || *endB != '\0')
        return false;
    // The small factor allows for binary rounding: 12.346 - 12.345 may come out slightly above
    // 0.001. A difference of two units, 0.002, is still far outside.
    return std::fabs(x - y) <= std::pow(10.0, -static_cast<double>(decimals(a))) * 1.000001;
}

TEST(ResultsComparison, OneUnitOfTheLastDecimal)
{
    struct Case {
        const char* A;
        const char* B;
        bool Same;
    } cases[] = {{"12.345", "12.345", true}, {"12.345", "12.346", true}, {"12.345", "12.344", true},
                 {"12.345", "12.347", false}, {"12.34", "12.340", false}, {"-0.01", "0.00", true},
                 {"9.99", "10.00", true},    {"1.5x", "1.5x", true},     {"1.5x", "1.6x", false}};
    for (const auto& c : cases)
        EXPECT_EQ(CloseEnough(c.A, c.B), c.Same) << c.A << " " << c.B;
}

TEST_F(KoruSweepExe, TwoVariableSweepThroughTheRegisteredEngineMatchesLinux)
{
    TRegisteredEngine registered;
    const TResult r = Run(std::string(CompareArgs) + " -o grid.csv");
    ASSERT_EQ(r.Exit, 0u) << r.Err;
    const auto lines = Lines(Slurp(Dir.Path() / "grid.csv"));
    // One heading line and 7 * 5 = 35 points.
    ASSERT_EQ(lines.size(), 36u);
    EXPECT_EQ(lines[0], "ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo");
    EXPECT_EQ(Fields(lines[1])[2], "1.50");
    EXPECT_EQ(Fields(lines[1])[3], "22.00");
    // Five values from 22 to 34 are 3 apart, so the second point has a dry bulb of 25 at the same
    // face velocity.
    EXPECT_EQ(Fields(lines[2])[3], "25.00") << "the dry bulb, given second, changes fastest";

    const std::string referencePath = KORU_REFERENCE_RESULTS;
    // The checks above have already run on their own; only the comparison needs the reference
    // file.
    if (referencePath.empty())
        GTEST_SKIP() << "no results file of the Linux build to compare with (scripts/windows.sh gives one)";
    const std::string reference = Slurp(referencePath);
    ASSERT_FALSE(reference.empty()) << "cannot read " << referencePath;
    const auto expected = Lines(reference);
    ASSERT_EQ(lines.size(), expected.size());
    int differing = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto got = Fields(lines[i]);
        const auto want = Fields(expected[i]);
        ASSERT_EQ(got.size(), want.size()) << "line " << i + 1;
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_TRUE(CloseEnough(got[k], want[k])) << "line " << i + 1 << " column " << k + 1 << ": " << got[k]
                                                      << " here, " << want[k] << " on Linux";
            // Counts each field whose text differs, including those that are close enough to pass.
            differing += got[k] != want[k];
        }
    }
    std::printf("%zu lines compared with the Linux build's, %d numbers differ in the last decimal\n", lines.size(),
                differing);
}

TEST_F(KoruSweepExe, RegistrationDecidesWhichEngineIsCreated)
{
    // A registration that names a missing DLL must fail, not fall back to the built-in engine.
    const std::wstring key = L"Software\\Classes\\CLSID\\" KORU_SIM_CLSID_W L"\\InprocServer32";
    const std::wstring missing = L"C:\\nonexistent\\koru_engine.dll";
    // A null value name sets the key's default value, which is where COM looks for the path of the
    // DLL.
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, REG_SZ, missing.c_str(),
                              static_cast<DWORD>((missing.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    TResult r = Run("-o out.csv");
    EXPECT_EQ(r.Exit, 3u) << r.Err;
    EXPECT_NE(r.Err.find(", ClassID: " KORU_SIM_CLSID), std::string::npos) << r.Err;
    // The engine is created before any results are written, so a failed creation must leave no
    // file behind.
    EXPECT_FALSE(std::filesystem::exists(Dir.Path() / "out.csv"));
    // The server's own entry also removes the registration written by hand above. The runs that
    // follow depend on it being gone.
    EXPECT_EQ(CallServerEntry("DllUnregisterServer"), S_OK);

    // Without any registration the built-in engine serves, and --engine names a DLL directly.
    r = Run("-o builtin.csv");
    EXPECT_EQ(r.Exit, 0u) << r.Err;
    r = Run("--engine \"" + EngineDllPath() + "\" -o dll.csv");
    EXPECT_EQ(r.Exit, 0u) << r.Err;
    // Whether loaded from the DLL or built in, the simulated engine must give the same file byte
    // for byte.
    EXPECT_EQ(Slurp(Dir.Path() / "dll.csv"), Slurp(Dir.Path() / "builtin.csv"));
    r = Run("--engine C:\\nonexistent\\engine.dll -o x.csv");
    EXPECT_EQ(r.Exit, 3u);
    EXPECT_NE(r.Err.find("C:\\nonexistent\\engine.dll: "), std::string::npos) << r.Err;
}

TEST_F(KoruSweepExe, OutputKeepsCrLfAndAnyFileName)
{
    TResult r = Run("-o -");
    ASSERT_EQ(r.Exit, 0u) << r.Err;
    EXPECT_EQ(Lines(r.Out).size(), 5u);
    // Lines would accept a doubled CR, since it looks only at the last character before the LF, so
    // this needs a check of its own.
    EXPECT_EQ(r.Out.find("\r\r\n"), std::string::npos) << "standard output turned LF into CR LF once more";

    const std::string name = "Ergebnisse K\xC3\xBChler \xE2\x84\x83.csv";
    r = Run("-o \"" + name + "\"");
    ASSERT_EQ(r.Exit, 0u) << r.Err;
    // The path is built from wide text because a narrow string would be read in the system's code
    // page, not as UTF-8.
    EXPECT_EQ(Lines(Slurp(Dir.Path() / std::filesystem::path(Utf8ToWide(name)))).size(), 5u);

    // A folder is refused before the run, as a bad argument.
    r = Run("-o \"" + (Dir.Path().string()) + "\"");
    // Exit code 2 stands for a bad argument, as distinct from the 3 of an engine that cannot be
    // created.
    EXPECT_EQ(r.Exit, 2u) << "a folder cannot be the results file";
    EXPECT_NE(r.Err.find("Cannot create file"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("It is a folder"), std::string::npos) << r.Err;
}

} // namespace
