#pragma once
// Plain-text matching over the editor's UTF-8 buffer, with case folding for every script, not
// only ASCII: "ü" finds "Ü", "été" finds "Été". Scintilla's own target search folds ASCII only
// in a Qt build, and folds each character through a virtual call, which made a search through a
// million lines take a second.
#include <QString>

#include <array>
#include <cstddef>
#include <vector>

struct TTextMatch {
    std::ptrdiff_t Start = -1;
    std::ptrdiff_t End = -1;
    bool Found() const { return Start >= 0; }
};

class TTextMatcher {
public:
    // An empty pattern matches nothing.
    TTextMatcher(const QString& pattern, bool matchCase, bool wholeWord);

    // In text[0, size): the first match that starts at or after from and ends at or before to.
    TTextMatch Forward(const char* text, std::size_t size, std::size_t from, std::size_t to) const;
    // Every match in [from, to), each search going on where the last match ended.
    std::vector<TTextMatch> All(const char* text, std::size_t size, std::size_t from, std::size_t to) const;
    // The match with the greatest start at or after from that ends at or before to.
    TTextMatch Backward(const char* text, std::size_t size, std::size_t from, std::size_t to) const;

private:
    using Byte = unsigned char;
    // Calls found(start, end) for matches in [from, to) from the left; found returns whether to go on.
    template <class TFound>
    void Scan(const char* text, std::size_t size, std::size_t from, std::size_t to, TFound found) const;
    // The end of a match that starts at p and ends at or before limit, or nullptr.
    const Byte* MatchAt(const Byte* p, const Byte* limit) const;
    bool IsWholeWord(const Byte* begin, const Byte* end, const Byte* start, const Byte* stop) const;

    std::vector<char32_t> FPattern; // folded unless FMatchCase
    QByteArray FBytes;              // the pattern as UTF-8, for a case-sensitive match
    bool FMatchCase;
    bool FWholeWord;
    // The bytes a match can start with; when there are few, memchr finds them.
    std::array<bool, 256> FFirst{};
    std::vector<Byte> FFirstBytes;
};
