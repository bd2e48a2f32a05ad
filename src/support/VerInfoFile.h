#pragma once
// Stands in for the system's version-information functions: finds the version block of a file
// in a PE file's RT_VERSION resource or in the ELF section that our build embeds, and reads it.
// Every field of the file is read bounds-checked, so a damaged file gives "no block" or "cannot
// read" and never a read outside the file.
//
// A file that cannot be opened, is neither PE nor ELF, is damaged before the block is reached, or
// has no block, has no version information (size 0). A block that is found but lies outside the
// file or is not a sound VS_VERSION_INFO node cannot be read.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

// The section of our ELF executables that holds the block.
constexpr const char* VersionSectionName = ".koru_verinfo";

// A block has a 16-bit length, so more than this is never needed, whatever a resource claims.
constexpr std::uint32_t MaxVersionBlockSize = 0xFFFF;

struct TVerInfoLocation {
    std::uint64_t Offset = 0;
    std::uint64_t Size = 0;
};

// Reads size bytes at offset into dst; false when they are not all there.
using TReadAt = std::function<bool(std::uint64_t offset, void* dst, std::size_t size)>;

std::optional<TVerInfoLocation> LocateVersionBlock(const TReadAt& read, std::uint64_t fileSize);

// The size query and block read over an image already in memory (the fuzzer's and the tests').
std::uint32_t ImageVersionInfoSize(std::span<const std::uint8_t> image);
bool ReadImageVersionInfo(std::span<const std::uint8_t> image, std::uint32_t size, void* data);

// The same over a file. handle is always 0; it is kept so that the calls read like the system's.
std::uint32_t FileVersionInfoSize(const std::string& fileName, std::uint32_t& handle);
bool ReadFileVersionInfo(const std::string& fileName, std::uint32_t handle, std::uint32_t size, void* data);
