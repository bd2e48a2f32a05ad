/*
 * Reads the version resource of a program, either from a named file through the system calls or
 * from an image already in memory, and gives out its strings, numbers and build flags. Both
 * constructors run the same steps: size and fill FBuffer, check it in LoadBlock, find the fixed
 * block, then derive the flags from it. The order matters, since each step reads what the one
 * before it set. Later reads go through locations found by querying FBuffer, so it must not be
 * resized after construction.
 */
#include "support/TxVerInfo.h"

#include "support/VerInfoBlock.h"
#include "support/VerInfoFile.h"
#include "support/VerInfoSystem.h"

#include <cstdio>

// The position here is the index GetVersionString takes, so reordering the names changes which
// string an index returns.
const std::array<const char*, VersionStringCount> VersionStringNames = {
    "CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
    "LegalTrademarks", "OriginalFilename", "ProductName", "ProductVersion", "Comments"};

TVerInfoRes::TVerInfoRes(const std::string& fileName) : FFileName(fileName), FSystem(true)
{
    const std::uint32_t size = SystemVersionInfoSize(FFileName, FHandle);
    if (size > 0)
        FBuffer.resize(size);
    // With a size of 0 the read is skipped, and LoadBlock reports missing information rather than
    // a failed read.
    LoadBlock(size, size > 0 && SystemReadVersionInfo(FFileName, FHandle, size, FBuffer.data()));
    LocateFixedInfo();
    FillFileFlags();
}

TVerInfoRes::TVerInfoRes(std::span<const std::uint8_t> image, const std::string& name) : FFileName(name)
{
    const std::uint32_t size = ImageVersionInfoSize(image);
    if (size > 0)
        FBuffer.resize(size);
    LoadBlock(size, size > 0 && ReadImageVersionInfo(image, size, FBuffer.data()));
    LocateFixedInfo();
    FillFileFlags();
}

void TVerInfoRes::LoadBlock(std::uint32_t size, bool read)
{
    FSize = static_cast<std::int32_t>(size);
    // A size above 0x7FFFFFFF turns negative in the cast and is treated as no information.
    if (FSize <= 0)
        throw ENoVerInfoError();
    if (!read)
        throw EVerInfoError("Cannot obtain version info.");
    TVerValue value;
    // A translation table too short for one entry is as good as none.
    if (!Query("\\VarFileInfo\\Translation", value) || value.Size < 4)
        throw EVerInfoError("No language info.");
    FTranslation = value.Data;
}

bool TVerInfoRes::Query(std::string_view path, TVerValue& value) const
{
    return FSystem ? SystemQueryVersionValue(FBuffer, path, value) : QueryVersionValue(FBuffer, path, value);
}

void TVerInfoRes::LocateFixedInfo()
{
    TVerValue value;
    if (!Query("\\", value) || value.Size < FixedFileInfoSize)
        throw eNoFixeVerInfo();
    FFixedInfo = value.Data;
}

void TVerInfoRes::FillFileFlags()
{
    // A flag counts only if the mask marks it valid: mask 0x02 with flags 0x03 leaves 0x02,
    // "Pre-release" without "Debug".
    const std::uint32_t set = FixedField(ffFileFlagsMask) & FixedField(ffFileFlags);
    static constexpr std::pair<std::uint32_t, const char*> Flags[] = {
        {0x02, "Pre-release"}, {0x08, "Private build"}, {0x20, "Special build"}, {0x01, "Debug"}};
    for (const auto& [bit, name] : Flags)
        if (set & bit)
            FFileFlags.emplace_back(name);
}

std::uint32_t TVerInfoRes::Translation() const
{
    return ReadLe32(FTranslation);
}

std::uint32_t TVerInfoRes::FixedField(int word) const
{
    if (word < 0 || word >= static_cast<int>(FixedFileInfoSize / 4))
        throw std::out_of_range("no such field of the fixed file information");
    return ReadLe32(FFixedInfo + 4 * word);
}

std::string TVerInfoRes::GetVersionString(int index) const
{
    if (index < 0 || index >= VersionStringCount)
        throw std::out_of_range("no version string number " + std::to_string(index));
    const std::uint32_t translation = Translation();
    char path[64];
    // The low half comes first: 0x04E40409 gives "040904E4".
    std::snprintf(path, sizeof path, "\\StringFileInfo\\%.4X%.4X\\%s", translation & 0xFFFF, translation >> 16,
                  VersionStringNames[static_cast<std::size_t>(index)]);
    TVerValue value;
    // A string the resource lacks yields empty text, not an exception.
    if (!Query(path, value))
        return {};
    return VersionValueText(value);
}

std::string TVerInfoRes::GetFileVersion() const
{
    return VersionText(FixedField(ffFileVersionMS), FixedField(ffFileVersionLS));
}

std::string VersionText(std::uint32_t ms, std::uint32_t ls)
{
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
    return text;
}

std::string VersionCaption(const std::string& fileName)
{
    // Exceptions from loading reach the caller.
    const TVerInfoRes info(fileName);
    return info.GetProductName() + " " + info.GetFileVersion();
}
