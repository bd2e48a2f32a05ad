/*
 * Builds a version block of the kind that QueryVersionValue takes apart. BuildVersionBlock turns
 * the content into a tree of TVerNode, and SerializeVerNode writes that tree out recursively,
 * filling in a node's length once its children are in place. Values become little-endian bytes
 * while the tree is built, so the serializer copies them as they are. ParseVersionWords stands
 * apart and turns dotted version text into a pair of 32-bit words.
 */
#include "support/VerInfoWriter.h"

#include "support/VerInfoBlock.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace {

// Shifting, rather than copying memory, gives little-endian bytes on a host of either byte order.
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    Put16(out, static_cast<std::uint16_t>(v));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}

void Pad4(std::vector<std::uint8_t>& out)
{
    while (out.size() % 4 != 0)
        out.push_back(0);
}

// The terminator belongs to the value and counts in its length: Hi gives 6 bytes, written as 3
// units.
std::vector<std::uint8_t> Utf16Z(const std::string& text)
{
    std::vector<std::uint8_t> out;
    for (char16_t c : Utf8ToUtf16(text))
        Put16(out, c);
    Put16(out, 0);
    return out;
}

TVerNode TextNode(const std::string& key, const std::string& text)
{
    return TVerNode{key, true, Utf16Z(text), std::nullopt, {}};
}

std::string Hex4(std::uint16_t v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(v));
    return buf;
}

} // namespace

// A node is built in a vector of its own, so its padding counts from its own start. This agrees
// with offsets in the whole block because the parent pads to four before it appends a child.
std::vector<std::uint8_t> SerializeVerNode(const TVerNode& node)
{
    std::vector<std::uint8_t> out;
    Put16(out, 0); // total length, filled in below
    // An explicit ValueLength replaces the counted one in the header, but the bytes written stay
    // the same. Otherwise text counts UTF-16 units and binary counts bytes.
    const std::size_t valueLength = node.ValueLength ? *node.ValueLength
                                    : node.Text      ? node.Value.size() / 2
                                                     : node.Value.size();
    if (valueLength > 0xFFFF)
        throw std::length_error("version value too long: " + node.Key);
    Put16(out, static_cast<std::uint16_t>(valueLength));
    Put16(out, node.Text ? 1 : 0);
    for (char16_t c : Utf8ToUtf16(node.Key))
        Put16(out, c);
    Put16(out, 0);
    Pad4(out);
    out.insert(out.end(), node.Value.begin(), node.Value.end());
    for (const TVerNode& child : node.Children) {
        // Padding goes before a child and not after it, so a node's length leaves out the gap that
        // follows. A text node with key A and value Hi takes 6 + 4 + 2 + 6 = 18 bytes, and its
        // next sibling starts at 20.
        Pad4(out);
        const auto bytes = SerializeVerNode(child);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    // The length field has 16 bits. Children that fit one by one can still add up to a parent that
    // throws.
    if (out.size() > 0xFFFF)
        throw std::length_error("version block node too long: " + node.Key);
    out[0] = static_cast<std::uint8_t>(out.size());
    out[1] = static_cast<std::uint8_t>(out.size() >> 8);
    return out;
}

std::vector<std::uint8_t> FixedFileInfoBytes(const TFixedFileInfo& f)
{
    std::vector<std::uint8_t> out;
    // The order has to match TFixedField; the three zeros at the end are the subtype and the two
    // date words.
    for (std::uint32_t v : {FixedFileInfoSignature, std::uint32_t{0x00010000}, f.FileVersionMS, f.FileVersionLS,
                            f.ProductVersionMS, f.ProductVersionLS, f.FileFlagsMask, f.FileFlags, f.FileOS,
                            f.FileType, std::uint32_t{0}, std::uint32_t{0}, std::uint32_t{0}})
        Put32(out, v);
    return out;
}

TVerNode VersionInfoTree(const TVerInfoContent& content)
{
    TVerNode root{"VS_VERSION_INFO", false, {}, std::nullopt, {}};
    if (content.Fixed)
        root.Value = FixedFileInfoBytes(*content.Fixed);
    if (!content.Tables.empty()) {
        TVerNode info{"StringFileInfo", true, {}, std::nullopt, {}};
        for (const TVerStringTable& table : content.Tables) {
            // The language comes first in the key: 0x0409 and 0x04E4 make 040904E4.
            TVerNode node{Hex4(table.Language) + Hex4(table.CodePage), true, {}, std::nullopt, {}};
            for (const auto& [name, text] : table.Strings)
                node.Children.push_back(TextNode(name, text));
            info.Children.push_back(std::move(node));
        }
        root.Children.push_back(std::move(info));
    }
    if (!content.Translations.empty()) {
        TVerNode var{"Translation", false, {}, std::nullopt, {}};
        // A word 0x04E40409 is stored as 09 04 E4 04, so its low half comes first in the block.
        for (std::uint32_t t : content.Translations)
            Put32(var.Value, t);
        root.Children.push_back(TVerNode{"VarFileInfo", true, {}, std::nullopt, {std::move(var)}});
    }
    return root;
}

std::vector<std::uint8_t> BuildVersionBlock(const TVerInfoContent& content)
{
    return SerializeVerNode(VersionInfoTree(content));
}

std::pair<std::uint32_t, std::uint32_t> ParseVersionWords(const std::string& text)
{
    std::uint32_t parts[4] = {0, 0, 0, 0};
    std::size_t count = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (true) {
        unsigned value = 0;
        auto [next, ec] = std::from_chars(p, end, value);
        // from_chars reports an error when no digit is found, so empty text, a trailing dot and a
        // leading sign are refused. Testing count here stops a fifth part before it is stored past
        // the array.
        if (ec != std::errc() || value > 0xFFFF || count == 4)
            throw std::invalid_argument("not a version number: \"" + text + "\"");
        parts[count++] = value;
        if (next == end)
            break;
        if (*next != '.')
            throw std::invalid_argument("not a version number: \"" + text + "\"");
        p = next + 1;
    }
    return {(parts[0] << 16) | parts[1], (parts[2] << 16) | parts[3]};
}
