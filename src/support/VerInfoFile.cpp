/*
 * Finds the version block inside a PE or ELF image and copies it out. LocateVersionBlock picks a
 * reader by the first bytes, and that reader follows the headers to an offset and a size; SizeAt
 * and ReadAt build the size query and the block read on that. Both formats see the bytes through a
 * TReadAt callback, over memory or over a stream, which refuses ranges outside the image. The
 * query and the read each locate the block afresh, so nothing is carried from one call to the
 * other.
 */
#include "support/VerInfoFile.h"

#include "support/VerInfoBlock.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <vector>

namespace {

// An offset that both callbacks below refuse. It marks a block whose resource entry exists but
// whose address maps to no bytes in the file: the size query can still report it, and the read
// then fails.
constexpr std::uint64_t NotInFile = std::numeric_limits<std::uint64_t>::max();

// ---- PE: DOS header -> PE header -> optional header's resource directory -> resource tree
// (type RT_VERSION -> name -> language) -> data entry, whose RVA maps to the file through the
// section table.

constexpr std::uint32_t RtVersion = 16;
// In an entry's Data this bit means a subdirectory, and its absence a data entry; in Name it means
// a string name instead of a number.
constexpr std::uint32_t HighBit = 0x80000000u;

// The section fields needed to turn an image address (RVA) into a file offset.
struct TPeSection {
    std::uint32_t VirtualAddress, RawSize, RawPointer;
};

struct TResEntry {
    std::uint32_t Name, Data;
};

// Keeps the callback by reference, so a reader must not outlive the TReadAt it was given. Locate
// fills FSections, then FBase and FAvail, and ReadDirectory and Fits depend on that order. One
// object serves one Locate, since FSections is appended to and not cleared.
class TPeReader {
public:
    TPeReader(const TReadAt& read, std::uint64_t fileSize) : FRead(read), FFileSize(fileSize) {}

    std::optional<TVerInfoLocation> Locate()
    {
        std::uint8_t dos[64];
        if (!FRead(0, dos, sizeof dos))
            return std::nullopt;
        // Held in 64 bits, so that adding header sizes to an offset near 4 GB does not wrap.
        const std::uint64_t pe = ReadLe32(dos + 0x3C);
        // The four signature bytes and the 20-byte COFF header, which gives the section count and
        // the size of the optional header.
        std::uint8_t header[24];
        if (!FRead(pe, header, sizeof header) || std::memcmp(header, "PE\0\0", 4) != 0)
            return std::nullopt;
        const unsigned sectionCount = ReadLe16(header + 6);
        const unsigned optionalSize = ReadLe16(header + 20);
        const std::uint64_t optional = pe + sizeof header;

        std::vector<std::uint8_t> opt(optionalSize);
        if (optionalSize < 2 || !FRead(optional, opt.data(), opt.size()))
            return std::nullopt;
        std::size_t countAt = 0, dirsAt = 0;
        switch (ReadLe16(opt.data())) {
        case 0x10B: countAt = 92; dirsAt = 96; break;   // PE32
        case 0x20B: countAt = 108; dirsAt = 112; break; // PE32+
        default: return std::nullopt;
        }
        // A directory entry is 8 bytes, address then size, and resources are entry 2. A PE32
        // optional header must therefore reach 96 + 24 = 120 bytes, and its own count of entries
        // must be at least 3.
        constexpr std::size_t ResourceDir = 2;
        if (opt.size() < dirsAt + 8 * (ResourceDir + 1) || ReadLe32(opt.data() + countAt) <= ResourceDir)
            return std::nullopt;
        const std::uint32_t resourceRva = ReadLe32(opt.data() + dirsAt + 8 * ResourceDir);
        if (resourceRva == 0)
            return std::nullopt;

        // A section header takes 40 bytes; a count that the file cannot hold is refused before the
        // table is allocated.
        if (std::uint64_t{sectionCount} * 40 > FFileSize)
            return std::nullopt;
        std::vector<std::uint8_t> table(std::size_t{sectionCount} * 40);
        if (!FRead(optional + optionalSize, table.data(), table.size()))
            return std::nullopt;
        for (unsigned i = 0; i < sectionCount; ++i) {
            const std::uint8_t* s = table.data() + std::size_t{i} * 40;
            FSections.push_back({ReadLe32(s + 12), ReadLe32(s + 16), ReadLe32(s + 20)});
        }
        // From here on, offsets in the resource tree count from FBase and must stay within FAvail,
        // which is what remains of the section holding the directory.
        if (!MapRva(resourceRva, FBase, FAvail))
            return std::nullopt;

        // The tree has exactly three levels and the last must be a data entry, so a directory
        // that points back at itself or an ancestor ends the walk instead of looping.
        auto types = ReadDirectory(0);
        auto type = std::find_if(types.begin(), types.end(),
                                 [](const TResEntry& e) { return e.Name == RtVersion && (e.Data & HighBit); });
        if (type == types.end())
            return std::nullopt;
        auto names = ReadDirectory(type->Data & ~HighBit);
        // Number 1 is the usual name of a version resource; without it, the first name that has a
        // subdirectory is taken.
        auto name = std::find_if(names.begin(), names.end(),
                                 [](const TResEntry& e) { return e.Name == 1 && (e.Data & HighBit); });
        if (name == names.end())
            name = std::find_if(names.begin(), names.end(), [](const TResEntry& e) { return e.Data & HighBit; });
        if (name == names.end())
            return std::nullopt;
        auto languages = ReadDirectory(name->Data & ~HighBit);
        // The first language with a data entry wins; the user's locale plays no part.
        auto language = std::find_if(languages.begin(), languages.end(),
                                     [](const TResEntry& e) { return !(e.Data & HighBit); });
        if (language == languages.end() || !Fits(language->Data, 16))
            return std::nullopt;
        std::uint8_t data[16];
        if (!FRead(FBase + language->Data, data, sizeof data))
            return std::nullopt;
        // The data entry starts with an address in the image, unlike the tree's own offsets, so it
        // has to go through the section table once more. The size is the second word.
        TVerInfoLocation location{NotInFile, ReadLe32(data + 4)};
        std::uint64_t available = 0;
        if (!MapRva(ReadLe32(data), location.Offset, available))
            location.Offset = NotInFile;
        return location;
    }

private:
    // Goes by a section's size in the file, so an address in the part that exists in memory alone
    // does not map. With a section at 0x3000, raw size 0x200 and raw pointer 0x1000, the address
    // 0x3010 gives offset 0x1010 with 0x1F0 bytes available. The outputs are left untouched on
    // failure.
    bool MapRva(std::uint32_t rva, std::uint64_t& offset, std::uint64_t& available) const
    {
        for (const TPeSection& s : FSections)
            if (rva >= s.VirtualAddress && rva - s.VirtualAddress < s.RawSize) {
                offset = std::uint64_t{s.RawPointer} + (rva - s.VirtualAddress);
                available = s.RawSize - (rva - s.VirtualAddress);
                return true;
            }
        return false;
    }

    // Compares with the difference, because offset + size could wrap.
    bool Fits(std::uint64_t offset, std::uint64_t size) const
    {
        return offset <= FAvail && size <= FAvail - offset;
    }

    // The entries of the directory at offset (from the start of the resources); none when it
    // does not lie within them.
    std::vector<TResEntry> ReadDirectory(std::uint64_t offset) const
    {
        std::uint8_t header[16];
        if (!Fits(offset, sizeof header) || !FRead(FBase + offset, header, sizeof header))
            return {};
        // Named entries and numbered ones follow each other in a single array of 8-byte entries,
        // hence the sum.
        const std::uint64_t count = std::uint64_t{ReadLe16(header + 12)} + ReadLe16(header + 14);
        if (!Fits(offset + sizeof header, count * 8))
            return {};
        std::vector<std::uint8_t> raw(count * 8);
        if (!FRead(FBase + offset + sizeof header, raw.data(), raw.size()))
            return {};
        std::vector<TResEntry> entries;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t name = ReadLe32(raw.data() + 8 * i);
            // Named entries never match an identifier: their name is a string elsewhere.
            entries.push_back({(name & HighBit) ? 0 : name, ReadLe32(raw.data() + 8 * i + 4)});
        }
        return entries;
    }

    const TReadAt& FRead;
    std::uint64_t FFileSize;
    std::vector<TPeSection> FSections;
    std::uint64_t FBase = 0;  // file offset of the resources
    std::uint64_t FAvail = 0; // bytes of them in the file
};

// ---- ELF: the section header table, the section-name string table, our section.

class TElfReader {
public:
    TElfReader(const TReadAt& read, std::uint64_t fileSize) : FRead(read), FFileSize(fileSize) {}

    // Settles F64 and FBig first, since Parse and the U16, U32 and U64 helpers depend on them,
    // then FTable and FEntrySize, which Section needs.
    std::optional<TVerInfoLocation> Locate()
    {
        std::uint8_t header[64];
        // The 16 identification bytes give the word size and byte order, and with them the length
        // of the full header, so they are read on their own.
        if (!FRead(0, header, 16))
            return std::nullopt;
        F64 = header[4] == 2;
        FBig = header[5] == 2;
        if ((header[4] != 1 && header[4] != 2) || (header[5] != 1 && header[5] != 2))
            return std::nullopt;
        if (!FRead(0, header, F64 ? 64 : 52))
            return std::nullopt;
        const std::uint64_t shoff = F64 ? U64(header + 0x28) : U32(header + 0x20);
        const unsigned entrySize = U16(header + (F64 ? 0x3A : 0x2E));
        std::uint64_t count = U16(header + (F64 ? 0x3C : 0x30));
        std::uint64_t names = U16(header + (F64 ? 0x3E : 0x32));
        // Entries may be larger than the layout read here but not smaller: the table is stepped by
        // entrySize, while Section reads 64 or 40 bytes of an entry.
        if (shoff == 0 || entrySize < (F64 ? 64u : 40u))
            return std::nullopt;
        FTable = shoff;
        FEntrySize = entrySize;
        // Many sections: the real count and string-table index live in section 0.
        if (count == 0 || names == 0xFFFF) {
            TSection first;
            if (!Section(0, first))
                return std::nullopt;
            if (count == 0)
                count = first.Size;
            if (names == 0xFFFF)
                names = first.Link;
        }
        // A section count taken from section 0 is bounded only by the file's apparent size, and
        // a sparse file can claim a terabyte: count the sections real files have, no more.
        if (shoff > FFileSize || count > (FFileSize - shoff) / entrySize || count > MaxSections || names >= count)
            return std::nullopt;
        TSection strings;
        // The cap comes before the allocation, because Size is whatever the file states.
        if (!Section(names, strings) || strings.Size > MaxNameTableSize)
            return std::nullopt;
        // The names and the table are each read at once, a chunk at a time, not a read per section.
        std::vector<char> nameTable(static_cast<std::size_t>(strings.Size));
        if (!FRead(strings.Offset, nameTable.data(), nameTable.size()))
            return std::nullopt;
        // The terminating zero is compared too, so a longer name that begins the same way is no
        // match.
        const std::size_t wanted = std::strlen(VersionSectionName) + 1;
        // About a mebibyte per read: 16384 headers of 64 bytes.
        const std::uint64_t Chunk = std::max<std::uint64_t>(1, (1u << 20) / FEntrySize);
        std::vector<std::uint8_t> raw;
        for (std::uint64_t first = 0; first < count; first += Chunk) {
            const std::uint64_t n = std::min(Chunk, count - first);
            raw.resize(static_cast<std::size_t>(n * FEntrySize));
            if (!FRead(FTable + first * FEntrySize, raw.data(), raw.size()))
                return std::nullopt;
            for (std::uint64_t i = 0; i < n; ++i) {
                const TSection s = Parse(raw.data() + i * FEntrySize);
                // The first test keeps the subtraction in the second from wrapping; together they
                // hold the comparison inside the name table.
                if (s.Name >= nameTable.size() || nameTable.size() - s.Name < wanted ||
                    std::memcmp(nameTable.data() + s.Name, VersionSectionName, wanted) != 0)
                    continue;
                constexpr std::uint32_t ShtNobits = 8;
                // A section of this type takes up no bytes in the file, so its offset leads to
                // nothing that could be read.
                if (s.Type == ShtNobits)
                    return std::nullopt;
                return TVerInfoLocation{s.Offset, s.Size};
            }
        }
        return std::nullopt;
    }

private:
    struct TSection {
        std::uint32_t Name = 0, Type = 0, Link = 0;
        std::uint64_t Offset = 0, Size = 0;
    };

    // Far beyond what linkers write (a few dozen, or some hundred thousand with a section per
    // function), and small enough to scan in a moment.
    static constexpr std::uint64_t MaxSections = 1u << 20;
    static constexpr std::uint64_t MaxNameTableSize = 64u << 20;

    // Reads a single header, for the lookups of section 0 and of the name table that come before
    // the scan in chunks.
    bool Section(std::uint64_t index, TSection& s) const
    {
        std::uint8_t raw[64];
        if (!FRead(FTable + index * FEntrySize, raw, F64 ? 64 : 40))
            return false;
        s = Parse(raw);
        return true;
    }

    // The 64-bit layout widens flags, address, offset and size to 8 bytes each, which moves the
    // offset from 16 to 24 and the link from 24 to 40.
    TSection Parse(const std::uint8_t* raw) const
    {
        TSection s;
        s.Name = U32(raw);
        s.Type = U32(raw + 4);
        s.Offset = F64 ? U64(raw + 24) : U32(raw + 16);
        s.Size = F64 ? U64(raw + 32) : U32(raw + 20);
        s.Link = U32(raw + (F64 ? 40 : 24));
        return s;
    }

    std::uint16_t U16(const std::uint8_t* p) const
    {
        return FBig ? static_cast<std::uint16_t>((p[0] << 8) | p[1]) : ReadLe16(p);
    }
    // In a big-endian file the high half comes first: the bytes 00 00 01 34 make 0x134.
    std::uint32_t U32(const std::uint8_t* p) const
    {
        return FBig ? (std::uint32_t{U16(p)} << 16) | U16(p + 2) : ReadLe32(p);
    }
    std::uint64_t U64(const std::uint8_t* p) const
    {
        return FBig ? (std::uint64_t{U32(p)} << 32) | U32(p + 4) : (std::uint64_t{ReadLe32(p + 4)} << 32) | ReadLe32(p);
    }

    const TReadAt& FRead;
    std::uint64_t FFileSize;
    bool F64 = false, FBig = false;
    std::uint64_t FTable = 0;
    std::uint64_t FEntrySize = 0;
};

std::uint32_t SizeAt(const TReadAt& read, std::uint64_t fileSize)
{
    auto location = LocateVersionBlock(read, fileSize);
    // A size beyond the whole file cannot be a real block; it would only ask for a huge buffer.
    if (!location || location->Size == 0 || location->Size > fileSize)
        return 0;
    // A stated size of 70000 is reported as 65535.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(location->Size, MaxVersionBlockSize));
}

// data must have room for size bytes. On failure they may hold zeros or a block that did not pass,
// so the caller has to go by the result.
bool ReadAt(const TReadAt& read, std::uint64_t fileSize, std::uint32_t size, void* data)
{
    auto location = LocateVersionBlock(read, fileSize);
    if (!location || data == nullptr)
        return false;
    // With size 200 and a block of 120 bytes, 120 are read and the other 80 stay zero. The root
    // node must fit in the bytes read, so a buffer shorter than the root's length makes the call
    // fail.
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(size, location->Size));
    auto* bytes = static_cast<std::uint8_t*>(data);
    std::fill(bytes, bytes + size, std::uint8_t{0});
    return read(location->Offset, bytes, count) && IsVersionBlock({bytes, count});
}

// The callback keeps the span and not the bytes, so the image has to live as long as the callback
// does.
TReadAt ImageReader(std::span<const std::uint8_t> image)
{
    return [image](std::uint64_t offset, void* dst, std::size_t size) {
        if (offset > image.size() || size > image.size() - offset)
            return false;
        std::copy_n(image.data() + offset, size, static_cast<std::uint8_t*>(dst));
        return true;
    };
}

// Size stays 0 when the file cannot be opened or measured, and the callers take that as no version
// information. The callback from Reader captures this, so the object must stay alive and in place
// while the callback is in use.
struct TFile {
    explicit TFile(const std::string& fileName) : Stream(fileName, std::ios::binary)
    {
        if (Stream && Stream.seekg(0, std::ios::end)) {
            const auto end = Stream.tellg();
            if (end >= 0)
                Size = static_cast<std::uint64_t>(end);
        }
    }
    TReadAt Reader()
    {
        return [this](std::uint64_t offset, void* dst, std::size_t size) {
            if (offset > Size || size > Size - offset)
                return false;
            // An earlier failed read leaves its error bits set, and the seek and read that follow
            // would fail because of them.
            Stream.clear();
            Stream.seekg(static_cast<std::streamoff>(offset));
            Stream.read(static_cast<char*>(dst), static_cast<std::streamsize>(size));
            return Stream.gcount() == static_cast<std::streamsize>(size);
        };
    }
    std::ifstream Stream;
    std::uint64_t Size = 0;
};

} // namespace

std::optional<TVerInfoLocation> LocateVersionBlock(const TReadAt& read, std::uint64_t fileSize)
{
    std::uint8_t magic[4];
    // Four bytes are required even though the PE test looks at two, so a shorter file has no
    // version information.
    if (!read(0, magic, sizeof magic))
        return std::nullopt;
    if (magic[0] == 'M' && magic[1] == 'Z')
        return TPeReader(read, fileSize).Locate();
    // The literal is in two pieces because E is a hex digit and would otherwise be taken into the
    // escape.
    if (std::memcmp(magic, "\x7F" "ELF", 4) == 0)
        return TElfReader(read, fileSize).Locate();
    return std::nullopt;
}

std::uint32_t ImageVersionInfoSize(std::span<const std::uint8_t> image)
{
    return SizeAt(ImageReader(image), image.size());
}

bool ReadImageVersionInfo(std::span<const std::uint8_t> image, std::uint32_t size, void* data)
{
    return ReadAt(ImageReader(image), image.size(), size, data);
}

std::uint32_t FileVersionInfoSize(const std::string& fileName, std::uint32_t& handle)
{
    handle = 0;
    TFile file(fileName);
    return file.Size == 0 ? 0 : SizeAt(file.Reader(), file.Size);
}

bool ReadFileVersionInfo(const std::string& fileName, std::uint32_t /*handle*/, std::uint32_t size, void* data)
{
    TFile file(fileName);
    return file.Size != 0 && ReadAt(file.Reader(), file.Size, size, data);
}
