// The version reader on Windows goes through the system's functions; our portable reader must
// see the same in every file, starting with the program's own resource.
#include "support/TxVerInfo.h"
#include "support/VerInfoBlock.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

namespace {

std::vector<std::uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string SystemFolder()
{
    char folder[MAX_PATH];
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    return std::string(folder, length);
}

const std::string OwnFiles[] = {KORU_BIN_DIR "/koru-sweep.exe", KORU_BIN_DIR "/koru_sim_engine.dll"};

TEST(VerInfoWin, ProgramResourceCarriesTheBuildsValues)
{
    const std::string sweep = OwnFiles[0];
    EXPECT_EQ(VersionCaption(sweep), "KoruControl 1.2.2.0");
    const TVerInfoRes info(sweep);
    EXPECT_EQ(info.Translation(), 0x04E40409u);
    struct Case {
        int Index;
        const char* Text;
    } cases[] = {{0, "Corvane"}, {2, "1.2.2.0"}, {6, "koru-sweep.exe"}, {7, "KoruControl"}, {8, "1.0.0.0"}, {9, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(info.GetVersionString(c.Index), c.Text) << VersionStringNames[static_cast<std::size_t>(c.Index)];
    EXPECT_EQ(VersionText(info.FixedField(ffProductVersionMS), info.FixedField(ffProductVersionLS)), "1.0.0.0");
    EXPECT_EQ(info.FixedField(ffFileType), 1u); // an application
    EXPECT_EQ(TVerInfoRes(OwnFiles[1]).FixedField(ffFileType), 2u); // a DLL
#ifdef KORU_DEBUG_BUILD
    EXPECT_EQ(info.FileFlags(), std::vector<std::string>{"Debug"});
#else
    EXPECT_TRUE(info.FileFlags().empty());
#endif
}

TEST(VerInfoWin, FileWithoutResource)
{
    char self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, self, MAX_PATH), 0u);
    EXPECT_THROW(TVerInfoRes{self}, ENoVerInfoError) << "a test binary is built without a version resource";
    const auto bytes = FileBytes(self);
    EXPECT_THROW((TVerInfoRes{bytes, self}), ENoVerInfoError);
    EXPECT_THROW(TVerInfoRes{KORU_BIN_DIR "/no-such-file.exe"}, ENoVerInfoError);
}

// Everything the reader gives, or the error it raised.
std::string Summary(const std::function<std::string()>& read)
{
    try {
        return read();
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
}

std::string Summary(const TVerInfoRes& info)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", info.Translation());
    std::string summary = std::string("translation ") + text + "\nfixed";
    for (int word = 0; word < static_cast<int>(FixedFileInfoSize / 4); ++word) {
        std::snprintf(text, sizeof text, " %08X", info.FixedField(word));
        summary += text;
    }
    for (int i = 0; i < VersionStringCount; ++i)
        summary += std::string("\n") + VersionStringNames[static_cast<std::size_t>(i)] + "=" + info.GetVersionString(i);
    for (const std::string& flag : info.FileFlags())
        summary += "\nflag " + flag;
    return summary;
}

// The system's functions and ours on the same files: our own, and some that Wine ships (its PE
// builds, as a Windows machine's own DLLs would be), with a resource in one language; notepad.exe
// has none. (Where a file has its resource in several languages, the system takes the user's and
// our reader the first; Wine's kernel32.dll is such a file.)
TEST(VerInfoWin, SystemAndPortableReaderAgree)
{
    std::vector<std::string> files(std::begin(OwnFiles), std::end(OwnFiles));
    for (const char* name : {"ole32.dll", "oleaut32.dll", "comctl32.dll", "version.dll", "msvcrt.dll", "shell32.dll",
                             "advapi32.dll", "regsvr32.exe", "notepad.exe"})
        files.push_back(SystemFolder() + "\\" + name);
    int compared = 0;
    for (const std::string& file : files) {
        const auto bytes = FileBytes(file);
        if (bytes.empty())
            continue;
        const std::string system = Summary([&] { return Summary(TVerInfoRes(file)); });
        const std::string portable = Summary([&] { return Summary(TVerInfoRes(bytes, file)); });
        EXPECT_EQ(system, portable) << file;
        compared += system.rfind("error", 0) == std::string::npos;
    }
    EXPECT_GE(compared, 7) << "too few of the files had version information to compare";
}

} // namespace
