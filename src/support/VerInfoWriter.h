#pragma once
// Builds version-information blocks: the build embeds one in our executables, and the tests
// make their PE and ELF fixtures from them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TVerNode {
    std::string Key;
    bool Text = false;
    std::vector<std::uint8_t> Value;
    // Written as the value length field; by default the value's size (in UTF-16 units for text).
    std::optional<std::uint16_t> ValueLength;
    std::vector<TVerNode> Children;
};

// Throws std::length_error when a node outgrows the 16-bit length field.
std::vector<std::uint8_t> SerializeVerNode(const TVerNode& node);

struct TFixedFileInfo {
    std::uint32_t FileVersionMS = 0, FileVersionLS = 0;
    std::uint32_t ProductVersionMS = 0, ProductVersionLS = 0;
    std::uint32_t FileFlagsMask = 0x3F, FileFlags = 0;
    std::uint32_t FileOS = 0x00040004; // NT, 32-bit Windows
    std::uint32_t FileType = 1;        // application
};

struct TVerStringTable {
    std::uint16_t Language = 0x0409;
    std::uint16_t CodePage = 0x04E4;
    std::vector<std::pair<std::string, std::string>> Strings; // name, UTF-8 text
};

struct TVerInfoContent {
    std::optional<TFixedFileInfo> Fixed;
    std::vector<TVerStringTable> Tables;
    // Translation entries: low 16 bits language, high 16 bits code page. No entries, no
    // VarFileInfo node at all.
    std::vector<std::uint32_t> Translations;
};

std::vector<std::uint8_t> FixedFileInfoBytes(const TFixedFileInfo& fixed);
TVerNode VersionInfoTree(const TVerInfoContent& content);
std::vector<std::uint8_t> BuildVersionBlock(const TVerInfoContent& content);

// "1.2.2.0" as the two words of the fixed record; missing parts are 0. Throws
// std::invalid_argument for anything else than up to four numbers from 0 to 65535.
std::pair<std::uint32_t, std::uint32_t> ParseVersionWords(const std::string& text);
