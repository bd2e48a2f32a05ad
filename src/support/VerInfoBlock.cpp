/*
 * Walks a version block in memory as a tree of nodes and turns the values it finds into text. A
 * query parses the root, then takes the path part by part, stepping through the current node's
 * children until a key matches; no tree is built and no state is kept between calls. ParseNode
 * does the bounds work for one node, and the other helpers rely on the offsets it returns. A value
 * found this way points into the caller's block, which has to outlive it.
 */
#include "support/VerInfoBlock.h"

#include <algorithm>
#include <optional>

namespace {

constexpr std::size_t NodeHeaderSize = 6;

// Rounds up to a multiple of four: 10 becomes 12, and 12 stays 12. It is applied to offsets from
// the start of the block, so the block's address in memory doesn't matter.
std::size_t Align4(std::size_t n)
{
    return (n + 3) & ~std::size_t{3};
}

struct TNode {
    std::size_t End = 0;         // one past the node, inside its parent
    std::size_t KeyOffset = 0;
    std::size_t KeyLength = 0;   // UTF-16 units, without the terminator
    std::size_t ValueOffset = 0;
    std::size_t ValueSize = 0;   // bytes
    bool Text = false;
    std::size_t ChildrenOffset = 0;
};

// The node at offset, which must lie before limit; nullopt when it does not fit or has no key.
std::optional<TNode> ParseNode(std::span<const std::uint8_t> block, std::size_t offset, std::size_t limit)
{
    if (limit > block.size() || offset > limit || limit - offset < NodeHeaderSize)
        return std::nullopt;
    const std::uint8_t* p = block.data() + offset;
    const std::size_t length = ReadLe16(p);
    if (length < NodeHeaderSize || length > limit - offset)
        return std::nullopt;
    TNode node;
    node.End = offset + length;
    const std::size_t valueLength = ReadLe16(p + 2);
    node.Text = ReadLe16(p + 4) == 1;
    node.KeyOffset = offset + NodeHeaderSize;
    std::size_t at = node.KeyOffset;
    while (true) {
        // The search for the terminator stops at the node's end, so a key without one is refused
        // instead of being read on into the next node.
        if (node.End - at < 2)
            return std::nullopt;
        if (ReadLe16(block.data() + at) == 0)
            break;
        at += 2;
    }
    node.KeyLength = (at - node.KeyOffset) / 2;
    // Rounding up can pass the node's end. A 10-byte node at 0 with a one-letter key has its
    // terminator at 8; the aligned offset 12 is clamped to 10, and the subtraction below cannot
    // wrap.
    node.ValueOffset = std::min(Align4(at + 2), node.End);
    // Text lengths count UTF-16 units; some resource compilers wrote bytes instead, so the value
    // is clipped to its node rather than refused.
    const std::size_t valueSize = node.Text ? valueLength * 2 : valueLength;
    node.ValueSize = std::min(valueSize, node.End - node.ValueOffset);
    // For a binary value the length is in bytes without doubt, so one that overruns its node means
    // damage.
    if (!node.Text && node.ValueSize < valueSize)
        return std::nullopt;
    node.ChildrenOffset = std::min(Align4(node.ValueOffset + node.ValueSize), node.End);
    return node;
}

char16_t AsciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool KeyEquals(std::span<const std::uint8_t> block, const TNode& node, std::u16string_view key)
{
    if (node.KeyLength != key.size())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (AsciiLower(static_cast<char16_t>(ReadLe16(block.data() + node.KeyOffset + 2 * i))) != AsciiLower(key[i]))
            return false;
    return true;
}

// Takes the first child whose key matches. A child that does not parse ends the search, because
// its length is what leads to the next sibling.
std::optional<TNode> FindChild(std::span<const std::uint8_t> block, const TNode& parent, std::u16string_view key)
{
    std::size_t at = parent.ChildrenOffset;
    while (at < parent.End) {
        auto child = ParseNode(block, at, parent.End);
        if (!child)
            return std::nullopt;
        if (KeyEquals(block, *child, key))
            return child;
        at = Align4(child->End); // every node is at least 6 bytes long, so this always advances
    }
    return std::nullopt;
}

std::optional<TNode> ParseRoot(std::span<const std::uint8_t> block)
{
    return ParseNode(block, 0, block.size());
}

} // namespace

std::uint16_t ReadLe16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t ReadLe32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool IsVersionBlock(std::span<const std::uint8_t> block)
{
    auto root = ParseRoot(block);
    return root && KeyEquals(block, *root, u"VS_VERSION_INFO");
}

bool QueryVersionValue(std::span<const std::uint8_t> block, std::string_view path, TVerValue& value)
{
    auto node = ParseRoot(block);
    if (!node)
        return false;
    std::size_t at = 0;
    // Empty parts are skipped, so a lone backslash leaves node at the root, whose value is the
    // fixed record. For \VarFileInfo\Translation, end is 0, then 12, then 24.
    while (at < path.size()) {
        const std::size_t end = std::min(path.find('\\', at), path.size());
        if (end > at) {
            node = FindChild(block, *node, Utf8ToUtf16(path.substr(at, end - at)));
            if (!node)
                return false;
        }
        at = end + 1;
    }
    value.Data = block.data() + node->ValueOffset;
    value.Size = node->ValueSize;
    value.Text = node->Text;
    return true;
}

std::string VersionValueText(const TVerValue& value)
{
    std::u16string text;
    // The test on i + 1 leaves out an odd byte at the end, which would be half a unit.
    for (std::size_t i = 0; i + 1 < value.Size; i += 2) {
        const char16_t c = static_cast<char16_t>(ReadLe16(value.Data + i));
        if (c == 0)
            break;
        text += c;
    }
    return Utf16ToUtf8(text);
}


std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // UTF-16 never needs more units than UTF-8 has bytes, so one reservation is enough.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The number of continuation bytes that the lead byte announces, or -1 for a byte that
        // cannot start a character.
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            ok = (cont & 0xC0) == 0x80;
            c = (c << 6) | (cont & 0x3F);
        }
        if (ok && (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            ok = false;
        // One bad byte gives one U+FFFD and the scan resumes at the next byte, so a cut-off E2 82
        // gives two.
        if (!ok) {
            out += u'\xFFFD';
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(extra) + 1;
        if (c >= 0x10000) {
            // Beyond 16 bits a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, which
            // gives D83D and DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}
