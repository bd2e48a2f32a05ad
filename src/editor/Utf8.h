#pragma once
// Stepping through UTF-8 one character at a time. The editor's text is UTF-8 in one buffer; the
// search and the encoders walk it in place rather than copy 70 MB into a QString first.
#include <cstddef>
#include <cstdint>

namespace Utf8 {

constexpr char32_t Invalid = 0xFFFFFFFF;

// Decodes the character at p (p < end) into cp and returns its length in bytes. A sequence that
// is not well-formed UTF-8 (overlong, a surrogate, beyond U+10FFFF, cut short) gives Invalid and
// a length of 1.
inline std::size_t Decode(const unsigned char* p, const unsigned char* end, char32_t& cp)
{
    const unsigned char b = p[0];
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    std::size_t length;
    char32_t min;
    if ((b & 0xE0) == 0xC0) {
        length = 2;
        cp = b & 0x1F;
        min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3;
        cp = b & 0x0F;
        min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4;
        cp = b & 0x07;
        min = 0x10000;
    } else {
        cp = Invalid;
        return 1;
    }
    if (static_cast<std::size_t>(end - p) < length) {
        cp = Invalid;
        return 1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            cp = Invalid;
            return 1;
        }
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        cp = Invalid;
        return 1;
    }
    return length;
}

// The start of the character that ends just before p (begin < p).
inline const unsigned char* Previous(const unsigned char* begin, const unsigned char* p)
{
    const unsigned char* q = p - 1;
    while (q > begin && (*q & 0xC0) == 0x80 && p - q < 4)
        --q;
    return q;
}

// Appends cp (a valid code point) to out, which needs room for 4 bytes.
inline char* Encode(char32_t cp, char* out)
{
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

} // namespace Utf8
