#pragma once
// A settings file as its lines, each kept byte for byte with its own line end, so that a change
// touches only the line it is about.
//
// We keep our own parser rather than Debian's SimpleIni: SimpleIni keeps comments and order but
// writes every line back through its own formatting, with one line end for the whole file and
// its own spacing around "=", while the file is shared with other programs and must keep every
// byte it was not asked to change. QSettings' INI format cannot either (it reads "\" as an
// escape and ";" as a comment, sorts keys and percent-encodes names).
//
// The file holds a tree of keys, as the registry does. A value's path is its section's name
// followed by its own name, both split at "\" or "/": "[Software]" with
// "Corvane\KoruControl\ControlForm\Left=1" is the same value as "[Software\Corvane]" with
// "KoruControl\ControlForm\Left=1". A key's own (default) value is the line named after it in
// the key above. Values are raw text: everything after the first "=", without the blanks
// around it and without one pair of quotes that enclose it all (as in Windows' profile files).
//
// Plain C++ and bytes: names are compared by a function the caller gives, since the file's
// encoding (UTF-8, or a Windows code page) is the caller's to decide.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TIniDocument {
public:
    using TPath = std::vector<std::string>;
    using TNameEquals = std::function<bool(std::string_view, std::string_view)>;

    // By default, names compare without regard to the case of ASCII letters.
    explicit TIniDocument(std::string_view text = {}, TNameEquals nameEquals = {});
    // Reads the text in place, without a copy: a large file is held once, by its reader and
    // the document alike.
    explicit TIniDocument(std::shared_ptr<const std::string> text, TNameEquals nameEquals = {});

    // The file's bytes: the text given, with the changes made since.
    std::string Text() const;
    // The same bytes in pieces, in order: runs of lines as they lie in memory, so that a large
    // file can be written or compared without being put together.
    void Pieces(const std::function<void(std::string_view)>& put) const;
    // Whether Text() would be `bytes`.
    bool Holds(std::string_view bytes) const;

    // Why the text cannot be taken as a settings file (it would not survive a rewrite); empty
    // when it can.
    const std::string& Damage() const { return FDamage; }

    // Of duplicate lines for one value, the first is read and written, as Windows'
    // GetPrivateProfileString and WritePrivateProfileString do; the others are kept as they are.
    bool Find(const TPath& path, std::string& value) const;
    // Replaces the value in its line, or adds a line at the end of the deepest section that
    // holds the path, or a new section at the end of the file. The value must be one line
    // (ValueFits); the names must be names (NameFits). Only the lines of the change are looked
    // at again, so that a batch of values costs one pass over a large file, not one per value.
    void Set(const TPath& path, std::string_view value);
    // Removes every line of the value; true when there was one.
    bool Remove(const TPath& path);
    // Removes the key with everything below it: its values, the sections of it and below, and
    // its own value in the key above. The blank lines and comments that end a removed section
    // stay when what follows stays: they part it from, or belong to, the next one. True when
    // anything was removed.
    bool RemoveKey(const TPath& path);

    // A value, a value below, or a section header at or below the path.
    bool KeyExists(const TPath& path) const;
    // Names of the keys just below the path, and of the values in it, in the order of the file
    // (the first spelling of each).
    std::vector<std::string> SubKeys(const TPath& path) const;
    std::vector<std::string> ValueNames(const TPath& path) const;

    static bool NameFits(std::string_view name);
    static bool ValueFits(std::string_view value);
    // Splits a name at "\" and "/", dropping empty parts.
    static TPath Split(std::string_view name);

private:
    enum TKind : std::uint8_t { lkBlank, lkComment, lkSection, lkValue, lkDamaged };
    enum TEnd : std::uint8_t { leNone, leCrLf, leLf, leCr };
    // A line's text is a view into the text read, or into FOwned once changed: a large file is
    // read without an allocation per line. Small, since a large file has a great many: a value
    // line's name and value are found again in its text when asked for.
    struct TLine {
        std::string_view Text; // without the line end
        std::uint32_t Section = 0; // index into FSections of the section the line is in
        TKind Kind = lkBlank;
        TEnd End = leNone;
        bool EndFollows = false; // the line end's bytes follow Text in memory, as read
    };
    struct TValueFields {
        std::string_view Name; // as written (Split gives its parts)
        std::size_t ValueStart = 0, ValueEnd = 0; // the value in the text, quotes included
    };
    struct TSection {
        TPath Path;
        bool Header = false;   // false for the lines before the first header
        std::size_t First = 0; // its first line (the header); its lines run to the next section's
    };

    void Parse(std::shared_ptr<const std::string> text);
    std::string_view Own(std::string text);
    // Sets the line's kind and names from its text; a header's path goes to sectionPath.
    static void Classify(TLine& line, TPath& sectionPath, const char*& damage);
    std::size_t SectionEnd(std::size_t section) const;
    // The sections whose path is the start of key (or all of it), in the order of the file.
    const std::vector<std::size_t>& SectionsAlong(const TPath& key) const;
    // Whether the line's whole path is as long as path and its first count names are path's; the
    // line's section must be along path.
    bool LineMatches(const TLine& line, const TPath& path, std::size_t count) const;
    TPath PathOf(const TLine& line) const;
    bool Equal(const TPath& a, const TPath& b, std::size_t count) const;
    bool StartsWith(const TPath& path, const TPath& prefix) const;
    TEnd FileLineEnd() const;
    static std::string_view EndText(TEnd end);
    // A value line's name and value.
    static TValueFields ValueFields(std::string_view text);
    // Inserts a line into a section; false when it would not read back as inserted (the caller
    // then reads the whole text again).
    bool InsertLine(std::size_t at, std::string text, TEnd end, std::size_t section);
    void Reindex();

    TNameEquals FNameEquals;
    // Shared by copies of the document: the text read never changes, and changed lines are only
    // ever added to FOwned (a deque, which keeps its strings where they are).
    std::shared_ptr<const std::string> FSource;
    std::shared_ptr<std::deque<std::string>> FOwned;
    std::string FBom;
    std::vector<TLine> FLines;
    std::vector<TSection> FSections;
    std::string FDamage;
    // The last SectionsAlong, kept because a batch of values asks about one key again and again.
    mutable TPath FAlongKey;
    mutable std::vector<std::size_t> FAlong;
    mutable bool FAlongValid = false;
};
