/*
 * Cuts a settings text into lines and sections that are views of the original bytes, then looks
 * up, changes and removes values by path while untouched lines keep their bytes. Parse builds the
 * line and section tables, and a lookup first picks the sections whose path begins the wanted key,
 * then matches the rest of the path against each value line's name. Set edits or inserts single
 * lines and reads the whole text again only when a line would not read back as written, while a
 * removal that drops anything ends in such a reread. Line views point into FSource or FOwned, so
 * both must outlive the lines, and the cached section list must be dropped whenever a section is
 * added.
 */
#include "support/IniDocument.h"

#include <algorithm>
#include <utility>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::size_t SkipBlanks(std::string_view text, std::size_t from)
{
    while (from < text.size() && IsBlank(text[from]))
        ++from;
    return from;
}

std::size_t TrimEnd(std::string_view text, std::size_t from, std::size_t to)
{
    while (to > from && IsBlank(text[to - 1]))
        --to;
    return to;
}

// For text of blanks only, start is already the size, so the result is an empty view and not an
// error.
std::string_view Trimmed(std::string_view text)
{
    const std::size_t start = SkipBlanks(text, 0);
    return text.substr(start, TrimEnd(text, start, text.size()) - start);
}

// Only A to Z are folded. Bytes of 0x80 and up must be identical, so accented letters that differ
// in case count as different names.
bool AsciiEqual(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Only the two ends are looked at, so "a" and "b" with its outer quotes counts as enclosed too. A
// lone quote character does not, as it cannot be both ends.
bool Enclosed(std::string_view value)
{
    return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
}

// Written so that reading gives it back: blanks at either end, or quotes around it all, would
// otherwise be taken away by the reader.
std::string Quoted(std::string_view value)
{
    // The reader takes off one pair, so a value that already has quotes gets a second: "x" is
    // written as ""x"" and read back as "x". An empty value is written as nothing after the "=".
    if (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || Enclosed(value)))
        return '"' + std::string(value) + '"';
    return std::string(value);
}

// Callers pass the length of a section's path as from, to get the name relative to that section:
// parts 1 to 3 of Software, Corvane, Left give Corvane\Left.
std::string Join(const TIniDocument::TPath& path, std::size_t from, std::size_t to)
{
    std::string joined;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from)
            joined += '\\';
        joined += path[i];
    }
    return joined;
}

} // namespace

TIniDocument::TIniDocument(std::string_view text, TNameEquals nameEquals) : FNameEquals(std::move(nameEquals))
{
    // Calling an empty std::function throws, so a comparison is put in place before anything can
    // look up a name.
    if (!FNameEquals)
        FNameEquals = AsciiEqual;
    // The lines will be views, and the caller's text may go away, so this constructor parses a
    // copy of its own.
    Parse(std::make_shared<const std::string>(text));
}

TIniDocument::TIniDocument(std::shared_ptr<const std::string> text, TNameEquals nameEquals) : FNameEquals(std::move(nameEquals))
{
    if (!FNameEquals)
        FNameEquals = AsciiEqual;
    // A null pointer is taken as an empty text, since Parse dereferences what it is given.
    Parse(text ? std::move(text) : std::make_shared<const std::string>());
}

TIniDocument::TPath TIniDocument::Split(std::string_view name)
{
    TPath parts;
    std::size_t start = 0;
    // The bound includes the size itself, so an empty name still makes one pass, whose empty part
    // is dropped. Setting start to end + 1 then goes past the size and ends the loop.
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && name[end] != '\\' && name[end] != '/')
            ++end;
        // Blanks around a separator are taken as spacing, as around "=".
        if (const std::string_view part = Trimmed(name.substr(start, end - start)); !part.empty())
            parts.emplace_back(part);
        start = end + 1;
    }
    return parts;
}

// Checks one part of a path, not a whole path. Each refused character would change how the line
// reads back: a separator splits the name, "=" ends it, a leading ";" makes a comment, and
// brackets upset a header.
bool TIniDocument::NameFits(std::string_view name)
{
    if (name.empty() || IsBlank(name.front()) || IsBlank(name.back()) || name.front() == ';' || name.front() == '#')
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // char may be signed, and without the cast bytes of 0x80 and up would be negative and be
        // refused as control characters.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F || c == '\\' || c == '/' || c == '=' || c == '[' || c == ']';
    });
}

bool TIniDocument::ValueFits(std::string_view value)
{
    // The length 3 is given because the set contains a NUL, at which a plain string literal would
    // be taken to end.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// The order of the tests decides: ";a=b" is a comment and "[a=b]" a header, although both contain
// "=". On damage the text returned completes a sentence that Parse begins with the line's number.
// The line's section is left for the caller to set.
void TIniDocument::Classify(TLine& line, TPath& sectionPath, const char*& damage)
{
    const std::string_view body = line.Text;
    const std::string_view trimmed = Trimmed(body);
    damage = nullptr;
    if (trimmed.empty()) {
        line.Kind = lkBlank;
    } else if (trimmed.front() == ';' || trimmed.front() == '#') {
        line.Kind = lkComment;
    } else if (trimmed.front() == '[') {
        // A comment may follow the header, as Windows allows; anything else may be a typing
        // error that a rewrite must not lose.
        const std::size_t close = trimmed.find(']');
        // "[a] ; note" passes as a header, while "[a] b" is damaged.
        const std::string_view after = close == std::string_view::npos ? std::string_view() : Trimmed(trimmed.substr(close + 1));
        if (close == std::string_view::npos || (!after.empty() && after.front() != ';' && after.front() != '#')) {
            line.Kind = lkDamaged;
            damage = "is a section header without its closing \"]\"";
        } else {
            line.Kind = lkSection;
            sectionPath = Split(Trimmed(trimmed.substr(1, close - 1)));
        }
    } else if (body.find('=') == std::string_view::npos) {
        line.Kind = lkDamaged;
        damage = "is neither a section, a value nor a comment";
    } else {
        line.Kind = lkValue;
    }
}

// The text must contain "=", which holds for lines of kind lkValue. Only the first one divides, so
// "a=b=c" has the value "b=c". In "Left = 10 " the value runs from 7 to 9, which leaves the blanks
// around it out of the range that Set replaces.
TIniDocument::TValueFields TIniDocument::ValueFields(std::string_view text)
{
    TValueFields fields;
    const std::size_t equals = text.find('=');
    fields.Name = Trimmed(text.substr(0, equals));
    fields.ValueStart = SkipBlanks(text, equals + 1);
    fields.ValueEnd = TrimEnd(text, fields.ValueStart, text.size());
    return fields;
}

std::string_view TIniDocument::EndText(TEnd end)
{
    switch (end) {
    case leCrLf: return "\r\n";
    case leLf: return "\n";
    case leCr: return "\r";
    case leNone: break;
    }
    return {};
}

// The view must stay good while more strings are added. A vector would move its strings as it
// grows, and a short string keeps its characters inside the object itself.
std::string_view TIniDocument::Own(std::string text)
{
    return FOwned->emplace_back(std::move(text));
}

void TIniDocument::Parse(std::shared_ptr<const std::string> source)
{
    FSource = std::move(source);
    // A new deque, not a cleared one: a copy of this document may still have lines that point into
    // the old one.
    FOwned = std::make_shared<std::deque<std::string>>();
    std::string_view text = *FSource;
    FBom.clear();
    FLines.clear();
    // Section 0 has an empty path and no header and takes the lines before the first header, so
    // there is a section for a line to belong to from the start.
    FSections.assign(1, TSection{});
    FDamage.clear();
    FAlongValid = false;
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))
        FDamage = "it is UTF-16 text, and settings files are read as UTF-8";
    // The mark is kept apart from the lines, as it would otherwise hide a "[" or ";" at the start
    // of the first line. Pieces puts it back in front.
    if (text.starts_with("\xEF\xBB\xBF")) {
        FBom = text.substr(0, 3);
        text.remove_prefix(3);
    }
    FLines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    // A line ends at CR LF, LF or a lone CR, whichever comes first, so that a file with the old
    // Macintosh line ends is read line by line too.
    // The next CR and the next LF, each found with memchr (find_first_of looks every byte up in
    // the set instead, many times slower on a large file).
    std::size_t start = 0, nextCr = 0, nextLf = 0;
    const auto next = [&](char c, std::size_t from) {
        const std::size_t at = text.find(c, from);
        return at == std::string_view::npos ? text.size() : at;
    };
    nextCr = next('\r', 0);
    nextLf = next('\n', 0);
    while (start < text.size()) {
        TLine line;
        // Both positions count from the start of the text, with its size meaning none left. Each
        // is searched again only once start has passed it, so a file without any CR is scanned for
        // one just once.
        if (nextCr < start)
            nextCr = next('\r', start);
        if (nextLf < start)
            nextLf = next('\n', start);
        const std::size_t end = std::min(nextCr, nextLf);
        // No line end is left, so this is the last line and its End stays leNone. A text that does
        // end in a line end gets no extra empty line, as the loop has stopped by then.
        if (end == text.size()) {
            line.Text = text.substr(start);
            start = text.size();
        } else {
            const std::size_t endLength = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
            line.Text = text.substr(start, end - start);
            line.End = endLength == 2 ? leCrLf : text[end] == '\n' ? leLf : leCr;
            line.EndFollows = true;
            start = end + endLength;
        }
        TPath sectionPath;
        const char* damage = nullptr;
        Classify(line, sectionPath, damage);
        // Only the first damage is kept, and the UTF-16 message set above wins over it. The line
        // is not yet in FLines, hence the 1 added to get its number.
        if (damage && FDamage.empty())
            FDamage = "line " + std::to_string(FLines.size() + 1) + " " + damage;
        // The header will be stored at this very index below, and as the section is added first,
        // the header belongs to the section it opens.
        if (line.Kind == lkSection)
            FSections.push_back({std::move(sectionPath), true, FLines.size()});
        line.Section = static_cast<std::uint32_t>(FSections.size() - 1);
        FLines.push_back(line);
    }
}

std::size_t TIniDocument::SectionEnd(std::size_t section) const
{
    return section + 1 < FSections.size() ? FSections[section + 1].First : FLines.size();
}

// With the key Software\Corvane this gives section 0, [Software] and [Software\Corvane], but not
// [Software\Other]. The result is the cache itself, so a call with another key changes what an
// earlier reference shows. The cached key is compared exactly, and another spelling merely costs a
// new search.
const std::vector<std::size_t>& TIniDocument::SectionsAlong(const TPath& key) const
{
    if (FAlongValid && FAlongKey == key)
        return FAlong;
    FAlong.clear();
    for (std::size_t s = 0; s < FSections.size(); ++s)
        if (FSections[s].Path.size() <= key.size() && StartsWith(key, FSections[s].Path))
            FAlong.push_back(s);
    FAlongKey = key;
    FAlongValid = true;
    return FAlong;
}

// With count equal to the path's length this finds the value itself; with one less, any value of
// the same key. In [Software] the name Corvane\Left starts at k = 1 and ends at 3, which fits a
// path of three parts.
bool TIniDocument::LineMatches(const TLine& line, const TPath& path, std::size_t count) const
{
    if (line.Kind != lkValue)
        return false;
    // The name's parts as Split gives them, without making them: this runs for every line looked at.
    std::size_t k = FSections[line.Section].Path.size();
    const std::string_view name = ValueFields(line.Text).Name;
    for (std::size_t start = 0; start <= name.size();) {
        std::size_t end = start;
        while (end < name.size() && name[end] != '\\' && name[end] != '/')
            ++end;
        if (const std::string_view part = Trimmed(name.substr(start, end - start)); !part.empty()) {
            // The length test comes first, as path[k] would be read past the end for a name with
            // too many parts.
            if (k >= path.size() || (k < count && !FNameEquals(part, path[k])))
                return false;
            ++k;
        }
        start = end + 1;
    }
    return k == path.size();
}

std::string TIniDocument::Text() const
{
    std::size_t size = FBom.size();
    for (const TLine& line : FLines)
        size += line.Text.size() + EndText(line.End).size();
    std::string text;
    text.reserve(size);
    Pieces([&text](std::string_view piece) { text += piece; });
    return text;
}

void TIniDocument::Pieces(const std::function<void(std::string_view)>& put) const
{
    if (!FBom.empty())
        put(FBom);
    // Lines that lie one after the other in memory, as the unchanged lines of the text read do,
    // go as one piece: a large file in a few, not one per line.
    const char* runStart = nullptr;
    const char* runEnd = nullptr;
    // Gathers pieces while each starts where the last one ended, and hands the run on when one
    // does not. Empty pieces are passed over, as their address could break a run for nothing.
    const auto extend = [&](std::string_view piece) {
        if (piece.empty())
            return;
        if (piece.data() != runEnd) {
            if (runStart != runEnd)
                put(std::string_view(runStart, static_cast<std::size_t>(runEnd - runStart)));
            runStart = piece.data();
        }
        runEnd = piece.data() + piece.size();
    };
    for (const TLine& line : FLines) {
        extend(line.Text);
        const std::string_view end = EndText(line.End);
        // An end still in place is taken from the memory after the text, so the run goes on. Any
        // other end comes from a constant and starts a new run, so EndFollows must be cleared
        // whenever a line's text or end is changed.
        extend(line.EndFollows ? std::string_view(line.Text.data() + line.Text.size(), end.size()) : end);
    }
    if (runStart != runEnd)
        put(std::string_view(runStart, static_cast<std::size_t>(runEnd - runStart)));
}

bool TIniDocument::Holds(std::string_view bytes) const
{
    std::size_t at = 0;
    bool same = true;
    Pieces([&](std::string_view piece) {
        // The test of at comes before substr, which throws for a start beyond the size. Bytes that
        // run on after the last piece are caught by the final comparison of lengths.
        same = same && at <= bytes.size() && bytes.substr(at, piece.size()) == piece;
        at += piece.size();
    });
    return same && at == bytes.size();
}

// For value lines only, as ValueFields needs the "=".
TIniDocument::TPath TIniDocument::PathOf(const TLine& line) const
{
    TPath path = FSections[line.Section].Path;
    for (std::string& part : Split(ValueFields(line.Text).Name))
        path.push_back(std::move(part));
    return path;
}

// A path shorter than count is a mismatch, so a key does not start with a longer one. With a count
// of 0 the result is true, which is why an empty prefix fits every path.
bool TIniDocument::Equal(const TPath& a, const TPath& b, std::size_t count) const
{
    if (a.size() < count || b.size() < count)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        if (!FNameEquals(a[i], b[i]))
            return false;
    return true;
}

bool TIniDocument::StartsWith(const TPath& path, const TPath& prefix) const
{
    return Equal(path, prefix, prefix.size());
}

// The value is left untouched when nothing is found. An empty path is turned away first because it
// has no last part to cut off.
bool TIniDocument::Find(const TPath& path, std::string& value) const
{
    if (path.empty())
        return false;
    for (const std::size_t s : SectionsAlong(TPath(path.begin(), path.end() - 1)))
        for (std::size_t i = FSections[s].First; i < SectionEnd(s); ++i) {
            const TLine& line = FLines[i];
            if (!LineMatches(line, path, path.size()))
                continue;
            const TValueFields fields = ValueFields(line.Text);
            std::string_view raw = line.Text.substr(fields.ValueStart, fields.ValueEnd - fields.ValueStart);
            // One pair of quotes comes off and blanks inside it stay, which undoes what Quoted
            // adds.
            if (Enclosed(raw))
                raw = raw.substr(1, raw.size() - 2);
            value = raw;
            return true;
        }
    return false;
}

// The line end that most lines have (the first of those that tie); LF in a file without any.
TIniDocument::TEnd TIniDocument::FileLineEnd() const
{
    const TEnd ends[] = {leCrLf, leLf, leCr};
    std::size_t counts[3] = {};
    std::size_t first[3] = {FLines.size(), FLines.size(), FLines.size()};
    for (std::size_t i = 0; i < FLines.size(); ++i)
        for (std::size_t k = 0; k < 3; ++k)
            if (FLines[i].End == ends[k]) {
                ++counts[k];
                first[k] = std::min(first[k], i);
            }
    // Starts from LF. With two CR LF and two LF lines the counts tie, and the one met earlier in
    // the file wins.
    std::size_t best = 1;
    for (std::size_t k = 0; k < 3; ++k)
        if (counts[k] > counts[best] || (counts[k] == counts[best] && counts[k] > 0 && first[k] < first[best]))
            best = k;
    return ends[best];
}

// Puts the line at index at and moves the start of each later section down by one. A header may
// only be inserted after the last line, because its section is appended to FSections, which must
// stay in file order.
bool TIniDocument::InsertLine(std::size_t at, std::string text, TEnd end, std::size_t section)
{
    TLine line;
    line.Text = Own(std::move(text));
    line.End = end;
    line.Section = static_cast<std::uint32_t>(section);
    TPath sectionPath;
    const char* damage = nullptr;
    Classify(line, sectionPath, damage);
    const TKind kind = line.Kind;
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(at), line);
    for (std::size_t s = section + 1; s < FSections.size(); ++s)
        ++FSections[s].First;
    if (kind == lkSection) {
        FSections.push_back({std::move(sectionPath), true, at});
        FLines[at].Section = static_cast<std::uint32_t>(FSections.size() - 1);
        // Only a new header makes the cached list incomplete. Value lines leave section numbers
        // and paths as they were, so a batch of values for one key keeps using the cache.
        FAlongValid = false;
    }
    // A lone CR followed by an empty line's LF would read as one CR LF line end.
    const auto joins = [](const TLine& a, const TLine& b) { return a.End == leCr && b.Text.empty() && b.End == leLf; };
    return damage == nullptr && (at == 0 || !joins(FLines[at - 1], FLines[at])) &&
           (at + 1 == FLines.size() || !joins(FLines[at], FLines[at + 1]));
}

// The lines are classified again from their text, so that a change can never leave the file
// meaning something other than what a fresh read of it gives.
void TIniDocument::Reindex()
{
    // The text is put together in full before Parse runs, as Parse lets go of the storage that the
    // present lines point into.
    Parse(std::make_shared<const std::string>(Text()));
}

void TIniDocument::Set(const TPath& path, std::string_view value)
{
    if (path.empty())
        return;
    // A copy: adding a section below changes what the cache holds.
    const std::vector<std::size_t> along = SectionsAlong(TPath(path.begin(), path.end() - 1));
    for (const std::size_t s : along)
        for (std::size_t i = FSections[s].First; i < SectionEnd(s); ++i) {
            TLine& line = FLines[i];
            if (!LineMatches(line, path, path.size()))
                continue;
            const TValueFields fields = ValueFields(line.Text);
            std::string text(line.Text);
            // Only the value's own range is replaced, so "Left = 10 " set to 25 becomes "Left = 25
            // " with its spacing kept.
            text.replace(fields.ValueStart, fields.ValueEnd - fields.ValueStart, Quoted(value));
            line.Text = Own(std::move(text));
            // The new text lies in FOwned, where the old line end does not follow it.
            line.EndFollows = false;
            TPath unused;
            const char* damage = nullptr;
            Classify(line, unused, damage);
            // The name before "=" stays, so the line stays a value unless the value broke it.
            if (line.Kind != lkValue)
                Reindex();
            return;
        }

    // A new value goes after the last of its siblings (the values of the same key), in whatever
    // section they are; else at the end of the key's own section; else into a new section.
    std::size_t at = 0, section = FSections.size();
    // There is no break, so the last sibling in the file is the one that counts. at becomes at
    // least 1 here, which the use of FLines[at - 1] below relies on.
    for (const std::size_t s : along)
        for (std::size_t i = FSections[s].First; i < SectionEnd(s); ++i)
            if (LineMatches(FLines[i], path, path.size() - 1)) {
                at = i + 1;
                section = s;
            }
    if (section == FSections.size()) {
        for (const std::size_t s : along) {
            // These sections already begin the key, so a path one shorter than the value's means
            // that it is the key's own section.
            if (!FSections[s].Header || FSections[s].Path.size() + 1 != path.size())
                continue;
            section = s;
            // Stops after the last value, or after the header when there is none, so the new line
            // goes in before blank lines and comments that end the section.
            for (std::size_t i = FSections[s].First; i < SectionEnd(s); ++i)
                if (FLines[i].Kind == lkValue || FLines[i].Kind == lkSection)
                    at = i + 1;
            break;
        }
    }
    const TEnd fileEnd = FileLineEnd();
    bool fits = true;
    if (section < FSections.size()) {
        TLine& before = FLines[at - 1];
        // Only the file's last line can lack an end. "[A]", LF, "x=1" with y set to 2 becomes
        // "[A]", LF, "x=1", LF, "y=2", LF: the old last line gets the file's usual end and the new
        // line takes the same.
        if (before.End == leNone) {
            before.End = fileEnd;
            before.EndFollows = false;
        }
        fits = InsertLine(at, Join(path, FSections[section].Path.size(), path.size()) + '=' + Quoted(value), before.End, section);
    } else if (path.size() == 1) {
        fits = InsertLine(0, path.front() + '=' + Quoted(value), fileEnd, 0);
    } else {
        if (!FLines.empty()) {
            TLine& last = FLines.back();
            if (last.End == leNone) {
                last.End = fileEnd;
                last.EndFollows = false;
            }
            // The blank line takes a lone CR from the line before it, as an LF after it would
            // join the two into one CR LF line end.
            if (last.Kind != lkBlank)
                fits = InsertLine(FLines.size(), "", last.End == leCr ? leCr : fileEnd, last.Section);
        }
        // The insertion stands before "&& fits" so that it runs even when an earlier one reported
        // false; the other way round, the line would be left out. This call adds the section, so
        // FSections.size() - 1 in the next one means the new section.
        fits = InsertLine(FLines.size(), '[' + Join(path, 0, path.size() - 1) + ']', fileEnd, FSections.size() - 1) && fits;
        fits = InsertLine(FLines.size(), path.back() + '=' + Quoted(value), fileEnd, FSections.size() - 1) && fits;
    }
    if (!fits)
        Reindex();
}

// Duplicates go as well, since otherwise the next one would become the value that Find reads.
bool TIniDocument::Remove(const TPath& path)
{
    if (path.empty())
        return false;
    std::vector<bool> drop(FLines.size(), false);
    bool any = false;
    for (const std::size_t s : SectionsAlong(TPath(path.begin(), path.end() - 1)))
        for (std::size_t i = FSections[s].First; i < SectionEnd(s); ++i)
            if (LineMatches(FLines[i], path, path.size()))
                any = drop[i] = true;
    if (!any)
        return false;
    std::vector<TLine> kept;
    kept.reserve(FLines.size());
    for (std::size_t i = 0; i < FLines.size(); ++i)
        if (!drop[i])
            kept.push_back(std::move(FLines[i]));
    FLines = std::move(kept);
    // The section starts are out of date now, and a lone CR may have come to stand before an empty
    // line's LF. Text uses the lines alone, so the reread sets both right.
    Reindex();
    return true;
}

// Marks lines in drop, then takes some marks back, and only then removes. An empty path fits every
// section with a header and every value.
bool TIniDocument::RemoveKey(const TPath& path)
{
    std::vector<bool> drop(FLines.size(), false);
    bool any = false;
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        const TLine& line = FLines[i];
        const TSection& section = FSections[line.Section];
        if (section.Header && StartsWith(section.Path, path)) {
            // The whole section goes, but for the blank lines that end it, which part it from
            // the next one.
            drop[i] = true;
        } else if (line.Kind == lkValue && StartsWith(PathOf(line), path)) {
            drop[i] = true;
        }
        any = any || drop[i];
    }
    if (!any)
        return false;
    // Comments at the end of a removed section, before a section that stays (or the end of the
    // file), are about what follows: another program's, say.
    for (std::size_t s = 1; s < FSections.size(); ++s) {
        const std::size_t end = SectionEnd(s);
        // Passes over sections that stay, and those followed by a removed section. The header
        // stops the walk back below, being neither blank nor comment.
        if (!FSections[s].Header || !drop[FSections[s].First] || (end < FLines.size() && drop[end]))
            continue;
        for (std::size_t i = end; i-- > FSections[s].First && (FLines[i].Kind == lkBlank || FLines[i].Kind == lkComment);)
            if (FLines[i].Kind == lkComment)
                drop[i] = false;
    }
    // Runs backwards, and after the comments are settled, because each blank line depends on
    // whether the next line stays. From a removed "[A]", "x=1", blank, "; note", blank before a
    // kept "[B]", the comment and the last blank remain, while the blank before the comment goes.
    for (std::size_t i = FLines.size(); i-- > 0;) {
        if (FLines[i].Kind != lkBlank || !drop[i])
            continue;
        const bool lastOfSection = i + 1 == FLines.size() || FLines[i + 1].Section != FLines[i].Section ||
                                   (FLines[i + 1].Kind == lkBlank && !drop[i + 1]);
        if (lastOfSection)
            drop[i] = false;
    }
    std::vector<TLine> kept;
    for (std::size_t i = 0; i < FLines.size(); ++i)
        if (!drop[i])
            kept.push_back(std::move(FLines[i]));
    FLines = std::move(kept);
    Reindex();
    return true;
}

// A section header is enough, even with no values below it. The key's own value, which has exactly
// this path, counts too.
bool TIniDocument::KeyExists(const TPath& path) const
{
    return std::any_of(FLines.begin(), FLines.end(), [&](const TLine& line) {
        if (line.Kind == lkSection)
            return StartsWith(FSections[line.Section].Path, path);
        return line.Kind == lkValue && StartsWith(PathOf(line), path);
    });
}

std::vector<std::string> TIniDocument::SubKeys(const TPath& path) const
{
    std::vector<std::string> names;
    const auto add = [&](const std::string& name) {
        if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return FNameEquals(n, name); }))
            names.push_back(name);
    };
    for (const TLine& line : FLines) {
        if (line.Kind == lkSection) {
            const TPath& sectionPath = FSections[line.Section].Path;
            if (sectionPath.size() > path.size() && StartsWith(sectionPath, path))
                add(sectionPath[path.size()]);
        } else if (line.Kind == lkValue) {
            const TPath linePath = PathOf(line);
            // More than one part must follow the path, as a single one is a value's name. For the
            // path Software, the line Corvane\Form\Left=1 in [Software] gives the key Corvane.
            if (linePath.size() > path.size() + 1 && StartsWith(linePath, path))
                add(linePath[path.size()]);
        }
    }
    return names;
}

std::vector<std::string> TIniDocument::ValueNames(const TPath& path) const
{
    std::vector<std::string> names;
    for (const TLine& line : FLines) {
        if (line.Kind != lkValue)
            continue;
        const TPath linePath = PathOf(line);
        // Exactly one part may follow the path. A key's own value is therefore listed among the
        // values of the key above it.
        if (linePath.size() == path.size() + 1 && StartsWith(linePath, path) &&
            std::none_of(names.begin(), names.end(), [&](const std::string& n) { return FNameEquals(n, linePath.back()); }))
            names.push_back(linePath.back());
    }
    return names;
}
