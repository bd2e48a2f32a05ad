/*
 * Builds small PE and ELF files in memory around a given version block, for tests of code that
 * looks for that block. MakePe and MakeElf first size a zeroed byte vector, then write headers,
 * tables and block at computed offsets through the Put functions. The returned struct carries the
 * bytes together with the offsets that depend on the chosen variant, so a test can overwrite one
 * field and leave the rest valid. Fields that are not written stay zero.
 */
#pragma once
// Small PE and ELF files that carry a version block where the system (PE) or our build (ELF)
// puts it, with the offsets of the fields that the damage tests overwrite.
#include "support/VerInfoFile.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fixture {

// The vector must already reach past at + 1, since nothing is appended. For 0x1234 the bytes are
// 34 12, or 12 34 when big is set.
inline void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v, bool big = false)
{
    b[at + (big ? 1 : 0)] = static_cast<std::uint8_t>(v);
    b[at + (big ? 0 : 1)] = static_cast<std::uint8_t>(v >> 8);
}

// Splits the value into halves and lets Put16 order the bytes within each. For 0x11223344 that
// gives 44 33 22 11, or 11 22 33 44 when big is set.
inline void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, bool big = false)
{
    Put16(b, at + (big ? 2 : 0), static_cast<std::uint16_t>(v), big);
    Put16(b, at + (big ? 0 : 2), static_cast<std::uint16_t>(v >> 16), big);
}

inline void Put64(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v, bool big = false)
{
    Put32(b, at + (big ? 4 : 0), static_cast<std::uint32_t>(v), big);
    Put32(b, at + (big ? 0 : 4), static_cast<std::uint32_t>(v >> 32), big);
}

// The directories lie back to back: each has a 16-byte header and one 8-byte entry, 0x18 bytes
// together. The 16-byte data entry follows at 0x48 and the block at 0x58. Moving one offset means
// moving those after it.
struct TPeImage {
    std::vector<std::uint8_t> Bytes;
    static constexpr std::size_t PeHeader = 0x40;     // e_lfanew points here
    // The headers must end before this offset. In the larger variant they end at 0x170: 0x40 + 4 +
    // 20 + 240 + 40 bytes.
    static constexpr std::size_t Resources = 0x200;   // file offset of .rsrc
    static constexpr std::uint32_t ResourceRva = 0x1000;
    // Offsets from Resources: the three directories, the data entry and the block.
    static constexpr std::size_t TypeDir = 0x00, NameDir = 0x18, LanguageDir = 0x30, DataEntry = 0x48, Block = 0x58;
    // File offset of the data field of a directory's single entry, past the 16-byte header and the
    // 4-byte identifier. For NameDir that is 0x200 + 0x18 + 20 = 0x22C.
    static std::size_t EntryData(std::size_t dir) { return Resources + dir + 16 + 4; }
    // Filled in by MakePe, because it depends on the size of the optional header.
    std::size_t SectionHeader = 0;
};

// A PE file whose only section holds the resources; the version resource is type 16, name 1,
// language 0x409. Without a block, the resource tree holds another type (an icon) instead.
inline TPeImage MakePe(const std::vector<std::uint8_t>& block, bool pe32Plus = true, bool withVersion = true)
{
    TPeImage pe;
    // Rounds up to a multiple of 512. A block of 100 bytes needs 0x58 + 100 = 188 bytes, so the
    // section takes 512.
    const std::size_t rawSize = (TPeImage::Block + block.size() + 0x1FF) & ~std::size_t{0x1FF};
    auto& b = pe.Bytes;
    b.assign(TPeImage::Resources + rawSize, 0);
    b[0] = 'M';
    b[1] = 'Z';
    Put32(b, 0x3C, TPeImage::PeHeader);
    std::memcpy(&b[TPeImage::PeHeader], "PE\0\0", 4);
    const std::size_t coff = TPeImage::PeHeader + 4;
    // Holds the fixed part, 112 or 96 bytes, and 16 data directories of 8 bytes each. The section
    // header is found by adding this size, so it must match the layout below.
    const std::uint16_t optionalSize = pe32Plus ? 240 : 224;
    Put16(b, coff, pe32Plus ? 0x8664 : 0x14C);
    Put16(b, coff + 2, 1);
    Put16(b, coff + 16, optionalSize);
    Put16(b, coff + 18, 0x22);
    const std::size_t opt = coff + 20;
    Put16(b, opt, pe32Plus ? 0x20B : 0x10B);
    // The fixed part is 16 bytes longer in PE32+, which shifts both the directory count and the
    // directories.
    const std::size_t count = pe32Plus ? 108 : 92, dirs = pe32Plus ? 112 : 96;
    Put32(b, opt + count, 16);
    // The resource directory is the third entry of 8 bytes, hence 16 bytes after the first.
    Put32(b, opt + dirs + 16, TPeImage::ResourceRva);
    Put32(b, opt + dirs + 20, static_cast<std::uint32_t>(rawSize));
    pe.SectionHeader = opt + optionalSize;
    std::memcpy(&b[pe.SectionHeader], ".rsrc", 5);
    // Virtual size, virtual address, raw size and file offset. A reader maps an address by them:
    // 0x1058 - 0x1000 + 0x200 gives file offset 0x258, where the block lies.
    Put32(b, pe.SectionHeader + 8, static_cast<std::uint32_t>(rawSize));
    Put32(b, pe.SectionHeader + 12, TPeImage::ResourceRva);
    Put32(b, pe.SectionHeader + 16, static_cast<std::uint32_t>(rawSize));
    Put32(b, pe.SectionHeader + 20, TPeImage::Resources);

    const std::size_t r = TPeImage::Resources;
    auto directory = [&](std::size_t dir, std::uint32_t id, std::uint32_t data) {
        Put16(b, r + dir + 14, 1); // one entry with an identifier
        Put32(b, r + dir + 16, id);
        Put32(b, r + dir + 20, data);
    };
    // The high bit marks an offset to a further directory; the language level leaves it clear and
    // so points to the data entry. These offsets count from the start of the resource section.
    directory(TPeImage::TypeDir, withVersion ? 16 : 3, 0x80000000u | TPeImage::NameDir);
    directory(TPeImage::NameDir, 1, 0x80000000u | TPeImage::LanguageDir);
    directory(TPeImage::LanguageDir, 0x409, TPeImage::DataEntry);
    // Unlike the directory offsets, the data entry holds a virtual address: 0x1000 + 0x58.
    Put32(b, r + TPeImage::DataEntry, TPeImage::ResourceRva + TPeImage::Block);
    Put32(b, r + TPeImage::DataEntry + 4, static_cast<std::uint32_t>(block.size()));
    std::memcpy(&b[r + TPeImage::Block], block.data(), block.size());
    return pe;
}

struct TElfImage {
    std::vector<std::uint8_t> Bytes;
    bool Is64 = true, Big = false;
    std::size_t SectionTable = 0;
    std::size_t BlockOffset = 0;
    // Headers are 64 bytes in a 64-bit file and 40 in a 32-bit one. Index 2 is the section with
    // the block.
    std::size_t SectionHeader(std::size_t index) const { return SectionTable + index * (Is64 ? 64 : 40); }
    // Position of the field that holds the section's file offset. It lies later in 64-bit files
    // because the flags and address before it are wider.
    std::size_t OffsetField(std::size_t index) const { return SectionHeader(index) + (Is64 ? 24 : 16); }
};

// An ELF file with a section-name table and one section named sectionName holding the block.
inline TElfImage MakeElf(const std::vector<std::uint8_t>& block, bool is64 = true, bool big = false,
                         const std::string& sectionName = VersionSectionName)
{
    TElfImage elf;
    elf.Is64 = is64;
    elf.Big = big;
    const std::size_t header = is64 ? 64 : 52, entry = is64 ? 64 : 40;
    // The length 11 is given because the literal starts with a NUL, which would otherwise end it
    // at once. ".shstrtab" then starts at index 1 and sectionName at index 11.
    const std::string names = std::string("\0.shstrtab\0", 11) + sectionName + '\0';
    const std::size_t namesAt = header;
    // The block is aligned to 4 bytes and the table to 8. With a 4-character name in a 64-bit
    // file, the names take bytes 64 to 79 and the block starts at 80; a 10-byte block then puts
    // the table at 96.
    elf.BlockOffset = (namesAt + names.size() + 3) & ~std::size_t{3};
    elf.SectionTable = (elf.BlockOffset + block.size() + 7) & ~std::size_t{7};
    auto& b = elf.Bytes;
    // Room for three headers. The first stays zero, since ELF reserves index 0.
    b.assign(elf.SectionTable + 3 * entry, 0);
    std::memcpy(&b[0], "\x7F" "ELF", 4);
    b[4] = is64 ? 2 : 1;
    b[5] = big ? 2 : 1;
    b[6] = 1;
    Put16(b, 16, 2, big);   // executable
    Put16(b, 18, 62, big);
    Put32(b, 20, 1, big);
    if (is64) {
        // Position of the section table, then the sizes of the file header and of one section
        // header, their number, and the index of the name table. The 32-bit branch writes the same
        // fields at their earlier offsets.
        Put64(b, 0x28, elf.SectionTable, big);
        Put16(b, 0x34, 64, big);
        Put16(b, 0x3A, 64, big);
        Put16(b, 0x3C, 3, big);
        Put16(b, 0x3E, 1, big);
    } else {
        Put32(b, 0x20, static_cast<std::uint32_t>(elf.SectionTable), big);
        Put16(b, 0x28, 52, big);
        Put16(b, 0x2E, 40, big);
        Put16(b, 0x30, 3, big);
        Put16(b, 0x32, 1, big);
    }
    std::memcpy(&b[namesAt], names.data(), names.size());
    std::memcpy(&b[elf.BlockOffset], block.data(), block.size());
    auto section = [&](std::size_t i, std::uint32_t name, std::uint32_t type, std::uint64_t offset, std::uint64_t size) {
        const std::size_t at = elf.SectionHeader(i);
        Put32(b, at, name, big);
        Put32(b, at + 4, type, big);
        if (is64) {
            Put64(b, at + 24, offset, big);
            Put64(b, at + 32, size, big);
        } else {
            Put32(b, at + 16, static_cast<std::uint32_t>(offset), big);
            Put32(b, at + 20, static_cast<std::uint32_t>(size), big);
        }
    };
    // The second argument is the index into names and the third the type: 3 for a string table, 1
    // for program data.
    section(1, 1, 3, namesAt, names.size());
    section(2, 11, 1, elf.BlockOffset, block.size());
    return elf;
}

} // namespace fixture
