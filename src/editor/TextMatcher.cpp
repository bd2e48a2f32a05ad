/*
 * Searches a UTF-8 buffer for a pattern, byte for byte when case counts and by folded code points
 * otherwise. The constructor prepares the folded pattern and the bytes a match can begin with.
 * Scan jumps from candidate to candidate and hands accepted matches to a callback, through which
 * Forward stops at the first and All gathers the lot; Backward steps down through the buffer on
 * its own. Offsets are in bytes, and a search changes no member.
 */
#include "editor/TextMatcher.h"

#include "editor/Utf8.h"

#include <QChar>
#include <QList>

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>

namespace {

// Maps one code point to one code point, though the UTF-8 lengths may differ: the Kelvin sign
// (three bytes) folds to "k" (one byte). A match can therefore be longer or shorter than the
// pattern.
char32_t Fold(char32_t cp)
{
    if (cp < 0x80)
        return cp >= 'A' && cp <= 'Z' ? cp + ('a' - 'A') : cp;
    return QChar::toCaseFolded(cp);
}

// Every character that folds to another one, grouped by what it folds to: the characters a
// folded pattern character stands for. Built once, in a few milliseconds.
const std::unordered_map<char32_t, std::vector<char32_t>>& Unfolded()
{
    static const auto table = [] {
        std::unordered_map<char32_t, std::vector<char32_t>> result;
        for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
            // Jumps over the surrogates 0xD800 to 0xDFFF, which are not characters.
            if (cp == 0xD800)
                cp = 0xE000;
            if (const char32_t folded = Fold(cp); folded != cp)
                result[folded].push_back(cp);
        }
        return result;
    }();
    return table;
}

bool IsWordChar(char32_t cp)
{
    if (cp < 0x80)
        return (cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || cp == '_';
    // Combining marks count as word characters, so an "e" followed by a separate accent does not
    // end a word. Undecodable bytes do end one.
    return cp != Utf8::Invalid && (QChar::isLetterOrNumber(cp) || QChar::category(cp) == QChar::Mark_NonSpacing);
}

} // namespace

TTextMatcher::TTextMatcher(const QString& pattern, bool matchCase, bool wholeWord)
    : FBytes(pattern.toUtf8()), FMatchCase(matchCase), FWholeWord(wholeWord)
{
    for (const char32_t cp : pattern.toUcs4())
        FPattern.push_back(matchCase ? cp : Fold(cp));
    if (FPattern.empty())
        return;
    // A pattern without cased letters, such as a number, matches the same either way, and the
    // exact search is the faster one.
    if (!matchCase && std::all_of(FPattern.begin(), FPattern.end(), [&](char32_t cp) {
            // Passing means that nothing else folds to the character, so folding left the pattern
            // unchanged and FBytes still matches it. "12,5" passes; "12a" does not, because "A"
            // folds to "a".
            return Unfolded().find(cp) == Unfolded().end() && Fold(cp) == cp;
        }))
        FMatchCase = true;
    std::vector<char32_t> starts{FPattern.front()};
    if (!FMatchCase)
        if (auto others = Unfolded().find(FPattern.front()); others != Unfolded().end())
            starts.insert(starts.end(), others->second.begin(), others->second.end());
    for (const char32_t cp : starts) {
        char buffer[4];
        Utf8::Encode(cp, buffer);
        const auto first = static_cast<Byte>(buffer[0]);
        // Characters can share a lead byte: "ü" (C3 BC) and "Ü" (C3 9C) give the single entry C3,
        // while "k" gives three, for "k", "K" and the Kelvin sign.
        if (!FFirst[first])
            FFirstBytes.push_back(first);
        FFirst[first] = true;
    }
}

const TTextMatcher::Byte* TTextMatcher::MatchAt(const Byte* p, const Byte* limit) const
{
    if (FMatchCase) {
        const auto size = static_cast<std::size_t>(FBytes.size());
        // The length is compared first, so that memcmp never reads beyond limit.
        if (static_cast<std::size_t>(limit - p) < size || std::memcmp(p, FBytes.constData(), size) != 0)
            return nullptr;
        return p + size;
    }
    for (const char32_t wanted : FPattern) {
        if (p >= limit)
            return nullptr;
        char32_t cp;
        p += Utf8::Decode(p, limit, cp);
        if (cp == Utf8::Invalid || Fold(cp) != wanted)
            return nullptr;
    }
    return p;
}

bool TTextMatcher::IsWholeWord(const Byte* begin, const Byte* end, const Byte* start, const Byte* stop) const
{
    // Only an edge that is itself part of a word needs a non-word neighbour, so "=1" still
    // finds the "=1" of "Rows=1".
    char32_t first, last, before = 0, after = 0;
    Utf8::Decode(start, end, first);
    Utf8::Decode(Utf8::Previous(start, stop), end, last);
    // Neighbours are looked up in the whole text, not in the searched range: a search for "ows"
    // that starts inside "Rows" still sees the "R" and rejects the match.
    if (start > begin)
        Utf8::Decode(Utf8::Previous(begin, start), end, before);
    if (stop < end)
        Utf8::Decode(stop, end, after);
    return !(IsWordChar(first) && start > begin && IsWordChar(before)) &&
           !(IsWordChar(last) && stop < end && IsWordChar(after));
}

template <class TFound>
void TTextMatcher::Scan(const char* text, std::size_t size, std::size_t from, std::size_t to, TFound found) const
{
    if (FPattern.empty() || from >= to || to > size)
        return;
    const auto* begin = reinterpret_cast<const Byte*>(text);
    const Byte* end = begin + size;
    const Byte* limit = begin + to;
    const Byte* p = begin + from;
    if (FMatchCase) {
        const auto* pattern = reinterpret_cast<const Byte*>(FBytes.constData());
        const auto length = static_cast<std::size_t>(FBytes.size());
#if !defined(__GLIBC__)
        const std::boyer_moore_horspool_searcher searcher(pattern, pattern + length);
#endif
        while (p < limit) {
#if defined(__GLIBC__)
            // glibc's memmem skips through text made of few distinct bytes, digits and commas,
            // several times faster than Boyer-Moore-Horspool.
            const auto* candidate = static_cast<const Byte*>(memmem(p, static_cast<std::size_t>(limit - p), pattern, length));
            if (!candidate)
                return;
#else
            const Byte* candidate = std::search(p, limit, searcher);
            if (candidate == limit)
                return;
#endif
            const Byte* stop = candidate + length;
            if (!FWholeWord || IsWholeWord(begin, end, candidate, stop)) {
                // The callback returning false ends the scan.
                if (!found(candidate - begin, stop - begin))
                    return;
                // Matches do not overlap: "aa" in "aaaa" is found at 0 and 2.
                p = stop;
            } else {
                // A rejected match may overlap a good one, so only one byte is skipped. The whole
                // word "a a" in "ba a a" fails at 1 but matches at 3.
                p = candidate + 1;
            }
        }
        return;
    }
    // One memchr per first byte, each kept at its next hit: a search through a results file is
    // then about as fast as memchr, whatever the case of the pattern.
    std::array<const Byte*, 256> next{};
    auto refill = [&](std::size_t i) {
        next[i] = static_cast<const Byte*>(std::memchr(p, FFirstBytes[i], static_cast<std::size_t>(limit - p)));
    };
    const std::size_t count = FFirstBytes.size();
    for (std::size_t i = 0; i < count; ++i)
        refill(i);
    while (p < limit) {
        const Byte* candidate = nullptr;
        for (std::size_t i = 0; i < count; ++i) {
            // A hit is renewed only once p has passed it, and a null one stays null because that
            // byte does not occur again before limit.
            if (next[i] && next[i] < p)
                refill(i);
            // The nearest hit of all first bytes is tried next, which keeps matches in text order.
            if (next[i] && (!candidate || next[i] < candidate))
                candidate = next[i];
        }
        if (!candidate)
            return;
        const Byte* stop = MatchAt(candidate, limit);
        if (stop && (!FWholeWord || IsWholeWord(begin, end, candidate, stop))) {
            if (!found(candidate - begin, stop - begin))
                return;
            p = stop > candidate ? stop : candidate + 1;
        } else {
            p = candidate + 1;
        }
    }
}

TTextMatch TTextMatcher::Forward(const char* text, std::size_t size, std::size_t from, std::size_t to) const
{
    // Stays at -1, -1 when nothing is found.
    TTextMatch match;
    Scan(text, size, from, to, [&match](std::ptrdiff_t start, std::ptrdiff_t stop) {
        match = {start, stop};
        return false;
    });
    return match;
}

std::vector<TTextMatch> TTextMatcher::All(const char* text, std::size_t size, std::size_t from, std::size_t to) const
{
    std::vector<TTextMatch> matches;
    Scan(text, size, from, to, [&matches](std::ptrdiff_t start, std::ptrdiff_t stop) {
        matches.push_back({start, stop});
        return true;
    });
    return matches;
}

TTextMatch TTextMatcher::Backward(const char* text, std::size_t size, std::size_t from, std::size_t to) const
{
    if (FPattern.empty() || from >= to || to > size)
        return {};
    const auto* begin = reinterpret_cast<const Byte*>(text);
    const Byte* end = begin + size;
    const Byte* limit = begin + to;
    // The comparison uses p before the decrement, so with from 2 and to 5 the starts tried are 4,
    // 3 and 2. Overlaps are not considered, so the result can differ from the last one of All:
    // "aa" in "aaa" is found here at 1, there at 0.
    for (const Byte* p = limit; p-- > begin + from;) {
        // Continuation bytes are not in FFirst, so a match cannot start in the middle of a
        // character.
        if (!FFirst[*p])
            continue;
        if (const Byte* stop = MatchAt(p, limit); stop && (!FWholeWord || IsWholeWord(begin, end, p, stop)))
            return {p - begin, stop - begin};
    }
    return {};
}
