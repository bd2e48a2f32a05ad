/*
 * Both edits split PATH at each ";" into views and test each piece with SameEntry. They return a
 * new owning string, or nullopt when nothing would change, so the caller's text only has to live
 * through the call.
 */
#include "PathEntries.h"

#include <vector>

namespace {

wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

std::wstring_view WithoutTrailingBackslash(std::wstring_view s)
{
    // The size test keeps a lone "\" from becoming empty and so matching an empty entry.
    if (s.size() > 1 && s.back() == L'\\')
        s.remove_suffix(1);
    return s;
}

// The entries of path, the empty ones included, as views into it.
std::vector<std::wstring_view> Entries(std::wstring_view path)
{
    std::vector<std::wstring_view> entries;
    // "A;;" yields "A", "" and "", and an empty path yields one empty entry, so joining the pieces
    // with ";" restores the text exactly.
    for (;;) {
        const auto end = path.find(L';');
        entries.push_back(path.substr(0, end));
        if (end == std::wstring_view::npos)
            return entries;
        path.remove_prefix(end + 1);
    }
}

} // namespace

bool SameEntry(std::wstring_view a, std::wstring_view b)
{
    a = WithoutTrailingBackslash(a);
    b = WithoutTrailingBackslash(b);
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

std::optional<std::wstring> WithEntry(std::wstring_view path, std::wstring_view entry)
{
    if (entry.empty())
        return std::nullopt;
    for (const auto existing : Entries(path))
        if (SameEntry(existing, entry))
            return std::nullopt;
    std::wstring result(path);
    if (!result.empty())
        result += L';';
    result += entry;
    return result;
}

std::optional<std::wstring> WithoutEntry(std::wstring_view path, std::wstring_view entry)
{
    // An empty entry would otherwise match the gap in "A;;B" and delete it.
    if (entry.empty())
        return std::nullopt;
    std::vector<std::wstring_view> kept;
    for (const auto existing : Entries(path))
        if (!SameEntry(existing, entry))
            kept.push_back(existing);
    if (kept.size() == Entries(path).size())
        return std::nullopt;
    // Joining what is left takes one separator per entry removed: the one before it, or after
    // the first.
    std::wstring result;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // Testing the index, not whether result is empty, keeps a leading empty entry: "" and "A"
        // give ";A".
        if (i > 0)
            result += L';';
        result += kept[i];
    }
    return result;
}
