/*
 * Builds version blocks in memory, wraps them in PE or ELF images, and checks what the reader gets
 * back: caption, strings, translation, flags or one of three errors. The content and damage tests
 * start from StandardContent and alter either its fields, its node tree or the finished bytes. The
 * altered image goes to ErrorOf, which turns a caption or an exception into one string, so that
 * good and bad cases share the same tables. The disk tests go through VersionCaption with real
 * paths instead, and the last reader test needs the built koru-sweep executable. Block layout and
 * version-number parsing are checked on their own, without an image.
 */
#include "ImageFixtures.h"
#include "TempDir.h"

#include "support/TxVerInfo.h"
#include "support/VerInfoBlock.h"
#include "support/VerInfoWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace fixture;

namespace {

// The tests rely on the positions used here: cases below edit Tables[0] and take Strings[2] to be
// ProductName. Adding or reordering strings means adjusting those indexes.
TVerInfoContent StandardContent()
{
    TVerInfoContent c;
    c.Fixed = TFixedFileInfo{};
    // Each 32-bit word holds two numbers, high half first, so 0x00010002 and 0x00020000 together
    // read as 1.2.2.0.
    c.Fixed->FileVersionMS = 0x00010002;
    c.Fixed->FileVersionLS = 0x00020000;
    c.Fixed->ProductVersionMS = 0x00010000;
    // The FileVersion string differs from the fixed record on purpose: captions use the record.
    c.Tables.push_back({0x0409, 0x04E4,
                        {{"CompanyName", "Corvane"}, {"FileVersion", "9.9.9.9"},
                         {"ProductName", "KoruControl"}, {"ProductVersion", "1.0.0.0"}}});
    // The low half is the language 0x0409 and the high half the code page 0x04E4. Both must match
    // a table for its strings to be found.
    c.Translations = {0x04E40409};
    return c;
}

enum TContainer { cPe32Plus, cPe32, cElf64, cElf32, cElf64Big };

std::vector<std::uint8_t> Image(TContainer container, const std::vector<std::uint8_t>& block)
{
    switch (container) {
    case cPe32Plus: return MakePe(block, true).Bytes;
    case cPe32: return MakePe(block, false).Bytes;
    case cElf64: return MakeElf(block, true).Bytes;
    case cElf32: return MakeElf(block, false).Bytes;
    case cElf64Big: return MakeElf(block, true, true).Bytes;
    }
    // Reached only for a value outside the enumerators. The empty image then reads as one without
    // version info.
    return {};
}

// The message of the error that reading image raises, prefixed with its class.
std::string ErrorOf(const std::vector<std::uint8_t>& image)
{
    // Each error class has its own handler, so the prefix shows which one was thrown.
    // ENoVerInfoError is tried before EVerInfoError so that it keeps its own label even where the
    // other handler could take it. An exception of another type leaves the function and fails the
    // test.
    try {
        TVerInfoRes info(image, "fixture");
        // The strings are read only for the effect of reading them: a damaged string table has to
        // be walked for a bad access to show.
        for (int i = 0; i < VersionStringCount; ++i)
            info.GetVersionString(i);
        // With no product name the separating space remains, which is why some expected texts
        // below have two spaces after the colon.
        return "no error: " + info.GetProductName() + " " + info.GetFileVersion();
    } catch (const ENoVerInfoError& e) {
        return std::string("ENoVerInfoError: ") + e.what();
    } catch (const EVerInfoError& e) {
        return std::string("EVerInfoError: ") + e.what();
    } catch (const eNoFixeVerInfo& e) {
        return std::string("eNoFixeVerInfo: ") + e.what();
    }
}

// These have the form ErrorOf returns, class name and then message, so the tests pin the exact
// wording as well as the class.
const std::string NoVerInfo = "ENoVerInfoError: No Version Info Available.";
const std::string CannotObtain = "EVerInfoError: Cannot obtain version info.";
const std::string NoLanguage = "EVerInfoError: No language info.";
const std::string NoFixed = "eNoFixeVerInfo: No fixed file info";

// Reads length UTF-16 little-endian units from a byte offset and returns them as UTF-8. A
// terminator counted in length is kept, so callers compare with a string that has '\0' appended.
// Nothing is checked here: offset + 2 * length must lie within the block.
std::string KeyAt(const std::vector<std::uint8_t>& block, std::size_t offset, std::size_t length)
{
    std::u16string key;
    for (std::size_t i = 0; i < length; ++i)
        key += static_cast<char16_t>(ReadLe16(&block[offset + 2 * i]));
    return Utf16ToUtf8(key);
}

} // namespace

// The layout is checked against the published format by hand, so that the writer and the reader
// cannot agree on a mistake.
TEST(VerInfoBlockTest, WriterLaysOutTheStandardFormat)
{
    const auto block = BuildVersionBlock(StandardContent());
    // An ASSERT, because the fixed offsets below would otherwise index past a short block. The
    // furthest of them ends at 92 + 6 + 2 * 15 = 128.
    ASSERT_GE(block.size(), 200u);
    EXPECT_EQ(ReadLe16(&block[0]), block.size());
    EXPECT_EQ(ReadLe16(&block[2]), 52);     // binary value: bytes
    EXPECT_EQ(ReadLe16(&block[4]), 0);
    EXPECT_EQ(KeyAt(block, 6, 16), std::string("VS_VERSION_INFO") + '\0');
    // 6 header bytes + 16 key characters = 38, padded to 40.
    EXPECT_EQ(ReadLe32(&block[40]), 0xFEEF04BDu);
    // The signature and the structure version take the first 8 bytes of the record, and
    // FileVersionMS comes next.
    EXPECT_EQ(ReadLe32(&block[40 + 8]), 0x00010002u);
    // The children follow the 52-byte record at 92: StringFileInfo, text type.
    EXPECT_EQ(ReadLe16(&block[92 + 4]), 1);
    // 14 letters and the terminator make 15 characters.
    EXPECT_EQ(KeyAt(block, 92 + 6, 15), std::string("StringFileInfo") + '\0');

    TVerValue value;
    ASSERT_TRUE(QueryVersionValue(block, "\\StringFileInfo\\040904E4\\ProductName", value));
    EXPECT_TRUE(value.Text);
    EXPECT_EQ(value.Size, 24u); // "KoruControl" and its terminator, in UTF-16
    // Steps back from the value to the start of its node: 6 header bytes and 12 characters of 2
    // bytes make 30, padded to 32. The next two checks read the node's header from there.
    const std::size_t node = static_cast<std::size_t>(value.Data - block.data()) - 32; // header + "ProductName\0" + pad
    EXPECT_EQ(ReadLe16(&block[node + 2]), 12); // text value length counts characters
    EXPECT_EQ(ReadLe16(&block[node + 4]), 1);
}

// The path "\\" alone names the root, whose value is the fixed record. An absent key gives false,
// and so does a mere beginning of a stored key: ProductNam must not match ProductName.
TEST(VerInfoBlockTest, QueryFindsKeysWithoutRegardToCaseAndSlashes)
{
    const auto block = BuildVersionBlock(StandardContent());
    TVerValue value;
    ASSERT_TRUE(QueryVersionValue(block, "\\stringfileinfo\\040904e4\\PRODUCTNAME", value));
    EXPECT_EQ(VersionValueText(value), "KoruControl");
    ASSERT_TRUE(QueryVersionValue(block, "\\", value));
    EXPECT_EQ(value.Size, FixedFileInfoSize);
    EXPECT_FALSE(QueryVersionValue(block, "\\StringFileInfo\\040904E4\\Comments", value));
    EXPECT_FALSE(QueryVersionValue(block, "\\StringFileInfo\\040904E4\\ProductNam", value));
}

// Runs the same checks once for each container, so that a block reads the same whichever image
// carries it.
class VerInfoContainerTest : public testing::TestWithParam<TContainer> {};

TEST_P(VerInfoContainerTest, ReadsCaptionStringsAndTranslation)
{
    const TVerInfoRes info(Image(GetParam(), BuildVersionBlock(StandardContent())), "fixture");
    EXPECT_EQ(info.GetProductName() + " " + info.GetFileVersion(), "KoruControl 1.2.2.0");
    EXPECT_EQ(info.GetVersionString(0), "Corvane");
    EXPECT_EQ(info.GetVersionString(8), "1.0.0.0");
    // Index 9 is still in range, but the block has no such string. That gives an empty text and no
    // error, unlike index 10, which is refused further down.
    EXPECT_EQ(info.GetVersionString(9), "");
    EXPECT_EQ(info.Translation(), 0x04E40409u);
    EXPECT_TRUE(info.FileFlags().empty());
}

INSTANTIATE_TEST_SUITE_P(Containers, VerInfoContainerTest,
                         testing::Values(cPe32Plus, cPe32, cElf64, cElf32, cElf64Big));

TEST(VerInfoResTest, ContentCases)
{
    // Each case edits a copy of the standard content before the block is built, so the block
    // written is well formed and only its content differs.
    struct TCase {
        const char* name;
        std::function<void(TVerInfoContent&)> change;
        std::string expected; // the caption, or the error
    };
    // A missing translation or fixed record is an error, while a missing name or table only leaves
    // the name empty. The translation picks the table: with the code page changed to 0x04B0, the
    // table no longer matches 0x04E40409 and its ProductName is not used.
    const TCase cases[] = {
        {"standard", [](TVerInfoContent&) {}, "no error: KoruControl 1.2.2.0"},
        {"no translation", [](TVerInfoContent& c) { c.Translations.clear(); }, NoLanguage},
        {"no fixed record", [](TVerInfoContent& c) { c.Fixed.reset(); }, NoFixed},
        {"no product name",
         [](TVerInfoContent& c) { c.Tables[0].Strings.erase(c.Tables[0].Strings.begin() + 2); },
         "no error:  1.2.2.0"},
        {"no string table", [](TVerInfoContent& c) { c.Tables.clear(); }, "no error:  1.2.2.0"},
        {"first translation decides",
         [](TVerInfoContent& c) {
             // The new table is 0x0407 with 0x04E4, and the value put first in Translations names
             // exactly that pair. The original table and translation stay behind them, so the
             // result shows that the first translation wins.
             c.Tables.insert(c.Tables.begin(), {0x0407, 0x04E4, {{"ProductName", "KoruSteuerung"}}});
             c.Translations.insert(c.Translations.begin(), 0x04E40407);
         },
         "no error: KoruSteuerung 1.2.2.0"},
        {"table of another translation", [](TVerInfoContent& c) { c.Tables[0].CodePage = 0x04B0; },
         "no error:  1.2.2.0"},
        {"halves are unsigned",
         [](TVerInfoContent& c) {
             // Values with the top bit set: 0xFFFF and 0x8000 must print as 65535 and 32768, where
             // a signed 16-bit reading would give -1 and -32768.
             c.Fixed->FileVersionMS = 0xFFFF8000;
             c.Fixed->FileVersionLS = 0x0000FFFF;
         },
         "no error: KoruControl 65535.32768.0.65535"},
        {"text beyond ASCII", [](TVerInfoContent& c) { c.Tables[0].Strings[2].second = "Kōru 🌀"; },
         "no error: Kōru 🌀 1.2.2.0"},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so that one case's change does not carry over to the next.
        auto content = StandardContent();
        c.change(content);
        EXPECT_EQ(ErrorOf(MakePe(BuildVersionBlock(content)).Bytes), c.expected) << c.name;
    }
}

TEST(VerInfoResTest, FixedRecordShorterThan52BytesIsNoFixedRecord)
{
    auto tree = VersionInfoTree(StandardContent());
    // The record is cut in the tree before serializing, not in the finished bytes, so the test is
    // about a short record and not a truncated file.
    tree.Value.resize(48);
    EXPECT_EQ(ErrorOf(MakeElf(SerializeVerNode(tree)).Bytes), NoFixed);
}

TEST(VerInfoResTest, FileFlagsAreListedInTheirOrderWhenSetAndMasked)
{
    struct TCase {
        std::uint32_t mask, flags;
        std::vector<std::string> expected;
    };
    // The expected order is not the order of the bits. 0x23 is 0x20, 0x02 and 0x01, which gives
    // Pre-release for 0x02, Special build for 0x20 and then Debug for 0x01, last although its bit
    // is the lowest. With the mask 0x01, 0x23 is reduced to 0x01 and only Debug remains.
    const TCase cases[] = {
        {0x3F, 0x23, {"Pre-release", "Special build", "Debug"}},
        {0x3F, 0x3F, {"Pre-release", "Private build", "Special build", "Debug"}},
        {0x01, 0x23, {"Debug"}},             // bits outside the mask are not listed
        {0x3F, 0x14, {}},                    // patched and inferred are never listed
        {0x00, 0x3F, {}},
    };
    for (const auto& c : cases) {
        auto content = StandardContent();
        content.Fixed->FileFlagsMask = c.mask;
        content.Fixed->FileFlags = c.flags;
        const TVerInfoRes info(MakePe(BuildVersionBlock(content)).Bytes, "fixture");
        EXPECT_EQ(info.FileFlags(), c.expected) << std::hex << c.mask << " " << c.flags;
    }
}

// Both sides of the range are tried, since the index is a signed int and a negative one must be
// refused too.
TEST(VerInfoResTest, StringIndexOutsideTheTableIsRefused)
{
    const TVerInfoRes info(MakePe(BuildVersionBlock(StandardContent())).Bytes, "fixture");
    EXPECT_THROW(info.GetVersionString(10), std::out_of_range);
    EXPECT_THROW(info.GetVersionString(-1), std::out_of_range);
}

TEST(VerInfoResTest, VersionTextUsesTheFourHalves)
{
    EXPECT_EQ(VersionText(0x00010002, 0x00020000), "1.2.2.0");
    // 0x80000001 splits into 0x8000 and 0x0001, printed as 32768 and 1.
    EXPECT_EQ(VersionText(0xFFFFFFFF, 0x80000001), "65535.65535.32768.1");
}

// Damaged files: every case ends in one of the three errors. Under AddressSanitizer (CI) a read
// outside the image fails the test as well.
TEST(VerInfoResTest, DamagedFilesRaiseTheirErrors)
{
    const auto block = BuildVersionBlock(StandardContent());
    using TBytes = std::vector<std::uint8_t>;
    struct TCase {
        const char* name;
        // A function rather than bytes, so that each image is built only when its case runs.
        std::function<TBytes()> image;
        std::string expected;
    };
    // Returns a builder for the table that makes a fresh image, damages it and hands over its
    // bytes. The builder copies damage, because the parameter is gone once pe returns, but refers
    // to block, which must outlive the table. The damage function gets the same image twice: its
    // bytes to change, and the whole for its offsets.
    auto pe = [&](std::function<void(TBytes&, const TPeImage&)> damage) {
        return [&block, damage] {
            auto image = MakePe(block);
            damage(image.Bytes, image);
            return image.Bytes;
        };
    };
    // Works like pe. The fixed offsets in the ELF cases are those of the 64-bit header, where 0x28
    // holds the section table's offset and 0x3E the index of the name table, so the default image
    // has to stay 64-bit.
    auto elf = [&](std::function<void(TBytes&, const TElfImage&)> damage) {
        return [&block, damage] {
            auto image = MakeElf(block);
            damage(image.Bytes, image);
            return image.Bytes;
        };
    };
    // File offset of the resources, to which directory offsets are relative. It must stay a
    // compile-time constant, since lambdas without a capture read it. In a directory entry, a set
    // top bit marks the offset of another directory: 0x80000000 | NameDir makes that directory its
    // own child, and 0x80000000 alone leads back to the root at offset 0. A clear top bit marks a
    // data entry.
    const std::size_t r = TPeImage::Resources;
    // Damage on the way to the block, in headers, directories or section tables, gives NoVerInfo.
    // A block that is located but cannot be read, or is no version block, gives CannotObtain. The
    // size in the PE data entry can lead to either: 0xFFFFFFF0 gives NoVerInfo, and 8 bytes less
    // than the block gives CannotObtain.
    const TCase cases[] = {
        {"empty", [] { return TBytes{}; }, NoVerInfo},
        {"text file", [] { return TBytes{'M', 'Z', 'i', 'n', 'i'}; }, NoVerInfo},
        {"PE without version resource", [&] { return MakePe(block, true, false).Bytes; }, NoVerInfo},
        {"PE cut in its headers", pe([](TBytes& b, const TPeImage&) { b.resize(0x100); }), NoVerInfo},
        {"PE header offset out of range", pe([](TBytes& b, const TPeImage&) { Put32(b, 0x3C, 0xFFFFFFF0); }), NoVerInfo},
        {"PE section count beyond the file", pe([](TBytes& b, const TPeImage&) { Put16(b, 0x46, 0xFFFF); }), NoVerInfo},
        {"PE resources beyond the file",
         pe([](TBytes& b, const TPeImage& p) { Put32(b, p.SectionHeader + 20, 0x7FFFFFF0); }), NoVerInfo},
        {"PE directory that points at itself",
         pe([](TBytes& b, const TPeImage&) { Put32(b, TPeImage::EntryData(TPeImage::NameDir), 0x80000000u | TPeImage::NameDir); }),
         NoVerInfo},
        {"PE directory that points back at the root",
         pe([](TBytes& b, const TPeImage&) { Put32(b, TPeImage::EntryData(TPeImage::LanguageDir), 0x80000000u); }),
         NoVerInfo},
        {"PE directory beyond the resources",
         pe([](TBytes& b, const TPeImage&) { Put32(b, TPeImage::EntryData(TPeImage::TypeDir), 0xFFFFFFFFu); }),
         NoVerInfo},
        {"PE directory with more entries than fit",
         pe([](TBytes& b, const TPeImage&) { Put32(b, r + TPeImage::TypeDir + 12, 0xFFFFFFFFu); }), NoVerInfo},
        {"PE data entry beyond the resources",
         pe([](TBytes& b, const TPeImage&) { Put32(b, TPeImage::EntryData(TPeImage::LanguageDir), 0x7FFFFFF0); }),
         NoVerInfo},
        {"PE block address in no section",
         pe([](TBytes& b, const TPeImage&) { Put32(b, r + TPeImage::DataEntry, 0x90000000u); }), CannotObtain},
        {"PE block size beyond the file",
         pe([](TBytes& b, const TPeImage&) { Put32(b, r + TPeImage::DataEntry + 4, 0xFFFFFFF0u); }), NoVerInfo},
        {"PE cut inside the block", pe([](TBytes& b, const TPeImage&) { b.resize(r + TPeImage::Block + 40); }),
         CannotObtain},
        {"PE block longer than its resource",
         pe([&](TBytes& b, const TPeImage&) { Put32(b, r + TPeImage::DataEntry + 4, static_cast<std::uint32_t>(block.size() - 8)); }),
         CannotObtain},
        {"PE block that is not a version block",
         pe([](TBytes& b, const TPeImage&) { b[r + TPeImage::Block + 6] = 'X'; }), CannotObtain},
        {"block node shorter than its header",
         pe([](TBytes& b, const TPeImage&) { Put16(b, r + TPeImage::Block, 4); }), CannotObtain},
        {"ELF without the section",
         [&] { return MakeElf(block, true, false, ".note").Bytes; }, NoVerInfo},
        {"ELF cut after its identification", elf([](TBytes& b, const TElfImage&) { b.resize(16); }), NoVerInfo},
        {"ELF section table beyond the file", elf([](TBytes& b, const TElfImage&) { Put64(b, 0x28, 0xFFFFFFFFFFFFull); }),
         NoVerInfo},
        {"ELF name table index out of range", elf([](TBytes& b, const TElfImage&) { Put16(b, 0x3E, 7); }), NoVerInfo},
        {"ELF with an unknown class", elf([](TBytes& b, const TElfImage&) { b[4] = 9; }), NoVerInfo},
        {"ELF section data beyond the file",
         elf([](TBytes& b, const TElfImage& e) { Put64(b, e.OffsetField(2), 0xFFFFFFFFFFFFFF00ull); }), CannotObtain},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.image()), c.expected) << c.name;
}

// Damage inside the block: the walk stops at the first unsound node instead of running on.
TEST(VerInfoResTest, DamagedNodesEndTheWalk)
{
    const auto good = BuildVersionBlock(StandardContent());
    TVerValue translation;
    ASSERT_TRUE(QueryVersionValue(good, "\\VarFileInfo", translation));
    // 6 header bytes and 12 characters of 2 bytes make 30, padded to 32, so the node starts 32
    // bytes before the position the query returns.
    const std::size_t varFileInfo = static_cast<std::size_t>(translation.Data - good.data()) - 32; // header + "VarFileInfo\0"
    // Confirms the offset worked out above before anything is damaged there; a wrong one would
    // spoil other bytes and test something else.
    ASSERT_EQ(ReadLe16(&good[varFileInfo + 6]), u'V');
    // Each function damages the VarFileInfo node and leaves the root's header and fixed record
    // intact. The third writes 'A' into the low byte of every character from the key to the
    // block's end, so no zero character is left to end the key.
    const std::function<void(std::vector<std::uint8_t>&)> damages[] = {
        [&](auto& b) { b[varFileInfo] = 0; b[varFileInfo + 1] = 0; },       // zero length
        [&](auto& b) { b[varFileInfo] = 0xFF; b[varFileInfo + 1] = 0xFF; }, // past its parent
        [&](auto& b) { for (std::size_t i = varFileInfo + 6; i < b.size(); i += 2) b[i] = 'A'; }, // key without end
    };
    for (const auto& damage : damages) {
        auto block = good;
        damage(block);
        // The translation is found through VarFileInfo, so losing that node shows as a missing
        // language and not as an unreadable block.
        EXPECT_EQ(ErrorOf(MakePe(block).Bytes), NoLanguage);
    }
}

TEST(VerInfoResTest, ReadsFilesOnDisk)
{
#ifdef _WIN32
    GTEST_SKIP() << "on Windows a file is read through the system's functions, which know no ELF; the Windows "
                    "tests compare them with this reader on real files";
#endif
    TTempDir dir;
    const auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before its path is returned to the reader.
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
        return dir / name;
    };
    const auto block = BuildVersionBlock(StandardContent());
    EXPECT_EQ(VersionCaption(write("app.exe", MakePe(block).Bytes)), "KoruControl 1.2.2.0");
    EXPECT_EQ(VersionCaption(write("app", MakeElf(block).Bytes)), "KoruControl 1.2.2.0");
    auto cut = MakePe(block).Bytes;
    // The file ends 30 bytes into the block, after the directories that lead to it: the block can
    // be located but not read whole.
    cut.resize(TPeImage::Resources + TPeImage::Block + 30);
    EXPECT_THROW(VersionCaption(write("cut.exe", cut)), EVerInfoError);
    EXPECT_THROW(VersionCaption(write("empty", {})), ENoVerInfoError);
    // A missing file and a directory both count as having no version info, and no file system
    // exception gets out.
    EXPECT_THROW(VersionCaption(dir / "missing"), ENoVerInfoError);
    EXPECT_THROW(VersionCaption(dir.Path().string()), ENoVerInfoError);
}

// e_shnum 0 takes the section count from section 0's size, which a crafted sparse file sets to
// as many sections as its terabyte could hold. The reader must answer at once, not read them all.
TEST(VerInfoResTest, ASparseFileClaimingBillionsOfSectionsHasNoVersionInfo)
{
#ifdef _WIN32
    GTEST_SKIP() << "on Windows a file is read through the system's functions, which know no ELF";
#endif
    TTempDir dir;
    const auto path = dir / "sparse";
    // Room for the 64-byte file header and the 64-byte entry of section 0.
    std::vector<std::uint8_t> header(128, 0);
    // The literal is split because a hex escape takes in every hex digit that follows, and the E
    // of ELF is one.
    std::memcpy(header.data(), "\x7F" "ELF", 4);
    header[4] = 2; // 64-bit
    header[5] = 1; // little-endian
    Put64(header, 0x28, 64);     // e_shoff: section 0 right after the header
    Put16(header, 0x3A, 64);     // e_shentsize
    Put16(header, 0x3C, 0);      // e_shnum 0: the count is section 0's size
    Put16(header, 0x3E, 0xFFFF); // e_shstrndx in section 0's link: 0
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(header.data()), 128);
    std::error_code error;
    std::uint64_t size = std::uint64_t{1} << 40;
    // Only the length grows. A file system with sparse files stores no data for the added range,
    // which reads as zeros.
    std::filesystem::resize_file(path, size, error);
    if (error) { // a file system that takes no file of a terabyte
        size = std::uint64_t{1} << 34;
        std::filesystem::resize_file(path, size, error);
    }
    ASSERT_FALSE(error) << error.message();
    {
        // Section 0's size: every entry the file could hold.
        std::vector<std::uint8_t> first(64, 0);
        // The size field is at byte 32 of a 64-bit section header. Past the file header the file
        // holds (2^40 - 64) / 64 = 17179869183 entries, or 268435455 at the smaller length. The
        // table thus fits in the file, and comparing it with the file's length does not rule it
        // out.
        Put64(first, 32, (size - 64) / 64);
        // Opened for reading as well as writing, because out alone would truncate the file and
        // lose its length. The enclosing block closes the stream before the reader opens the file.
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(64);
        file.write(reinterpret_cast<const char*>(first.data()), 64);
    }
    EXPECT_THROW(
        {
            try {
                VersionCaption(path);
            } catch (const ENoVerInfoError& e) {
                EXPECT_STREQ(e.what(), "No Version Info Available.");
                // Thrown again so that the surrounding EXPECT_THROW still sees it; the inner
                // handler is there only to check the message.
                throw;
            }
        },
        ENoVerInfoError);
}

// Needs koru-sweep to be built into KORU_BIN_DIR beforehand. The version, company and translation
// the build gives it must equal those in StandardContent, so a change of the program's version has
// to be made here too.
TEST(VerInfoResTest, OwnExecutableCarriesTheProgramVersion)
{
    const std::string sweep = KORU_BIN_DIR "/koru-sweep" KORU_EXE_SUFFIX;
    EXPECT_EQ(VersionCaption(sweep), "KoruControl 1.2.2.0");
    const TVerInfoRes info(sweep);
    EXPECT_EQ(info.Translation(), 0x04E40409u);
    EXPECT_EQ(info.GetVersionString(8), "1.0.0.0");
    EXPECT_EQ(info.GetVersionString(0), "Corvane");
    EXPECT_EQ(VersionText(info.FixedField(ffProductVersionMS), info.FixedField(ffProductVersionLS)), "1.0.0.0");
#ifndef _WIN32
    // A test binary is built without a version block (the Windows tests check their own).
    EXPECT_THROW(VersionCaption("/proc/self/exe"), ENoVerInfoError);
#endif
}

TEST(VerInfoWriterTest, VersionNumbersFromTheBuild)
{
    EXPECT_EQ(ParseVersionWords("1.2.2.0"), std::make_pair(0x00010002u, 0x00020000u));
    // Parts left out count as 0: 65535.0.7 fills the first three halves and leaves the last at 0.
    EXPECT_EQ(ParseVersionWords("65535.0.7"), std::make_pair(0xFFFF0000u, 0x00070000u));
    // Refused are empty parts, more than four parts, a number above 65535, which does not fit a
    // half, and anything that is not a digit, including a sign.
    for (const char* bad : {"", "1.", "1..2", "1.2.3.4.5", "65536.0.0.0", "1.2a", "-1.0", "v1"})
        EXPECT_THROW(ParseVersionWords(bad), std::invalid_argument) << bad;
}
