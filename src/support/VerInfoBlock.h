#pragma once
// The standard version-information block (VS_VERSIONINFO): a tree of nodes, each a 16-bit total
// length, a 16-bit value length, a 16-bit type (1 text, 0 binary), a zero-terminated UTF-16 key,
// then the value and the children, each aligned to 32 bits. All fields are little-endian, on
// every platform, so that one reader serves PE resources and our own ELF section alike.
#include "engine/WideText.h"
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The fixed file information record is 13 little-endian 32-bit words.
constexpr std::size_t FixedFileInfoSize = 52;
constexpr std::uint32_t FixedFileInfoSignature = 0xFEEF04BD;

// Word offsets inside the fixed record.
enum TFixedField : int {
    ffSignature, ffStrucVersion, ffFileVersionMS, ffFileVersionLS, ffProductVersionMS,
    ffProductVersionLS, ffFileFlagsMask, ffFileFlags, ffFileOS, ffFileType, ffFileSubtype,
    ffFileDateMS, ffFileDateLS
};

struct TVerValue {
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0; // bytes, clipped to the node that holds the value
    bool Text = false;
};

// Looks a value up by path as the system's value query does: "\" for the fixed record,
// "\VarFileInfo\Translation", "\StringFileInfo\040904E4\ProductName". Keys compare without
// regard to ASCII case. Never reads outside block; false when the path is not there or the
// block is malformed on the way.
bool QueryVersionValue(std::span<const std::uint8_t> block, std::string_view path, TVerValue& value);

// Whether block starts with a sound VS_VERSION_INFO root node that fits in it.
bool IsVersionBlock(std::span<const std::uint8_t> block);

std::uint16_t ReadLe16(const std::uint8_t* p);
std::uint32_t ReadLe32(const std::uint8_t* p);

// The text of a text value up to its first zero character, as UTF-8.
std::string VersionValueText(const TVerValue& value);

std::u16string Utf8ToUtf16(std::string_view text);
