/*
 * Reads comma-separated rating results as a stream of byte blocks and hands each parsed row to a
 * sink. ReadResultsFile feeds blocks to a TResultsReader; Feed cuts them into lines, carrying an
 * unfinished one over in FPartial, and Line sorts each into header, blank, row or skipped while
 * keeping the statistics. Finish has to follow the last Feed, or a last line without a newline is
 * lost. Bad lines are counted and passed over, whereas a bad header or an I/O failure throws
 * EResultsReadError. LoadResultsTable is the variant that keeps all rows in memory.
 */
#include "plot/ResultsReader.h"

#ifdef _WIN32
#include "engine/WideText.h"
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

std::string_view Trim(std::string_view text)
{
    // Carriage returns are cut only at the end, where Feed leaves them after splitting CR LF text
    // at the LF.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Splits at every occurrence of `separator`; false when the count is not exactly `count`.
template <std::size_t N>
bool Split(std::string_view line, std::string_view separator, std::array<std::string_view, N>& fields)
{
    std::size_t n = 0;
    for (;;) {
        const auto at = line.find(separator);
        // Tested before the store, so a line with too many fields is refused without writing past
        // the array.
        if (n == N)
            return false;
        fields[n++] = line.substr(0, at);
        if (at == std::string_view::npos)
            break;
        line.remove_prefix(at + separator.size());
    }
    return n == N;
}

bool ParseNumber(std::string_view text, bool decimalComma, double& value)
{
    text = Trim(text);
    // std::from_chars accepts no leading plus sign, so it is taken off here.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    // The limit is the size of the buffer that the decimal-comma branch copies into.
    if (text.empty() || text.size() > 64)
        return false;
    char buffer[64];
    const char* first = text.data();
    if (decimalComma) {
        std::memcpy(buffer, text.data(), text.size());
        for (std::size_t i = 0; i < text.size(); ++i)
            if (buffer[i] == ',')
                buffer[i] = '.';
        first = buffer;
    }
    const char* last = first + text.size();
    // Independent of the locale. Comparing `end` with `last` refuses trailing text such as "12x",
    // which from_chars alone would read as 12.
    const auto [end, ec] = std::from_chars(first, last, value);
    // Infinities and NaN cannot be placed on an axis.
    return ec == std::errc() && end == last && std::isfinite(value);
}

} // namespace

bool ParseResultsLine(std::string_view line, TResultsRow& row)
{
    std::array<std::string_view, ResultsColumnCount> fields;
    bool decimalComma = false;
    // With decimal commas the plain split finds too many fields: for two columns, "20,5, 15,1" has
    // four pieces at "," but two at ", ". On false, `row` may be partly overwritten and is not to
    // be used.
    if (!Split(line, ",", fields)) {
        if (!Split(line, ", ", fields))
            return false;
        decimalComma = true;
    }
    for (int i = 0; i < ResultsColumnCount; ++i)
        if (!ParseNumber(fields[i], decimalComma, row[i]))
            return false;
    return true;
}

bool IsResultsHeader(std::string_view line)
{
    return ParseResultsHeader(line).has_value();
}

void TResultsReader::Feed(std::string_view bytes)
{
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        if (end == std::string_view::npos) {
            // Hold the start of a line that goes on in the next piece, up to what a line may be.
            if (!FOverlong) {
                // Once a line is too long its text is dropped and only the flag stays, so memory
                // is bounded however far away the next newline is.
                if (FPartial.size() + piece.size() > MaxLineLength) {
                    FOverlong = true;
                    FPartial.clear();
                } else {
                    FPartial.append(piece);
                }
            }
            return;
        }
        if (FOverlong || FPartial.size() + piece.size() > MaxLineLength) {
            FPartial.clear();
            FOverlong = true;
            // The line still has to be counted; FOverlong tells Line that the empty text stands
            // for a dropped one and not for a blank line.
            Line({});
        } else if (FPartial.empty()) {
            Line(piece);
        } else {
            FPartial.append(piece);
            Line(FPartial);
            // Cleared only after Line returns, because Line works on a view of this very buffer.
            FPartial.clear();
        }
        bytes.remove_prefix(end + 1);
    }
}

void TResultsReader::Finish()
{
    // A second call does nothing: the buffer is cleared here and Line resets the flag.
    if (FOverlong || !FPartial.empty()) {
        Line(FPartial);
        FPartial.clear();
    }
}

void TResultsReader::Line(std::string_view line)
{
    // Counted before any early return, so line numbers start at 1 and include blank, header and
    // skipped lines.
    ++FStats.Lines;
    const bool overlong = FOverlong;
    // Reset at once, so that every way out of this method leaves the next line with a fresh flag.
    FOverlong = false;
    if (FStats.Lines == 1 && line.substr(0, 3) == "\xEF\xBB\xBF")
        line.remove_prefix(3); // a byte order mark left by an editor
    TResultsRow row;
    if (!overlong) {
        if (Trim(line).empty())
            return;
        if (FStats.Lines == 1) {
            std::string problem;
            // There are three outcomes: columns found; no columns but a problem, which is recorded
            // for the caller to refuse; or neither, in which case the first line is tried as data
            // below.
            if (const std::optional<TResultsHeaderColumns> header = ParseResultsHeaderColumns(line, problem)) {
                FStats.HeaderSeen = true;
                FStats.Units = header->Units;
                FStats.Reordered = !header->InFileOrder();
                FColumns = header->Columns;
                return;
            }
            if (!problem.empty()) {
                FStats.BadHeader = std::string(Trim(line));
                FStats.BadHeaderReason = problem;
                return;
            }
        }
        if (ParseResultsLine(line, row)) {
            if (FStats.Reordered) {
                // The copy is needed because `row` is refilled in place. When FColumns[0] is 3,
                // the line's first field goes to row[3].
                const TResultsRow fields = row;
                for (std::size_t i = 0; i < fields.size(); ++i)
                    row[static_cast<std::size_t>(FColumns[i])] = fields[i];
            }
            ++FStats.Rows;
            // Failed points still count as rows and still reach the sink; the post-increment makes
            // only the first one set FirstFailedLine.
            if (IsFailedPoint(row) && FStats.Failed++ == 0)
                FStats.FirstFailedLine = FStats.Lines;
            FSink(row, FStats.Lines);
            return;
        }
    }
    // Reached by overlong lines and by those that do not parse; only the first is kept as an
    // example.
    ++FStats.Skipped;
    if (FStats.FirstSkippedLine == 0) {
        FStats.FirstSkippedLine = FStats.Lines;
        // An overlong line is not held; its start is gone.
        FStats.FirstSkippedText = overlong ? "(a line of more than 4096 characters)" : std::string(Trim(line.substr(0, 80)));
    }
}

namespace {

void RefuseBadHeader(const std::string& path, const TResultsReadStats& stats)
{
    if (!stats.BadHeader.empty())
        throw EResultsReadError("The header of \"" + path + "\", \"" + stats.BadHeader + "\", " + stats.BadHeaderReason);
}

} // namespace

TResultsReadStats ReadResultsFile(const std::string& path, const TResultsReader::TRowSink& sink)
{
    // The two-argument lambda selects the other overload, which does the reading; the line number
    // is dropped.
    return ReadResultsFile(path, [&sink](const TResultsRow& row, std::int64_t) { sink(row); });
}

TResultsReadStats ReadResultsFile(const std::string& path, const TResultsReader::TLineSink& sink)
{
    // Binary, so that the lines keep their CR LF and a stray Ctrl-Z ends nothing; on Windows a
    // wide name, so that any path opens.
#ifdef _WIN32
    std::FILE* file = ::_wfopen(Utf8ToWide(path).c_str(), L"rbN");
#else
    // The "e", like the "N" on Windows, keeps child processes from inheriting the open file.
    std::FILE* file = std::fopen(path.c_str(), "rbe");
#endif
    if (!file)
        throw EResultsReadError("Cannot open file \"" + path + "\": " + std::strerror(errno));
    TResultsReader reader(sink);
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
        if (n > 0)
            reader.Feed(std::string_view(buffer.data(), n));
        // Checked after each block so that a large file with a bad header is given up early. The
        // file is closed first because RefuseBadHeader throws.
        if (!reader.Stats().BadHeader.empty()) {
            std::fclose(file);
            RefuseBadHeader(path, reader.Stats());
        }
        // A short read means the end or an error, and only ferror tells them apart.
        if (n < buffer.size()) {
            if (std::ferror(file)) {
                // Saved first, as fclose may change errno.
                const int err = errno;
                std::fclose(file);
                throw EResultsReadError("Cannot read file \"" + path + "\": " + std::strerror(err));
            }
            break;
        }
    }
    std::fclose(file);
    reader.Finish();
    // Needed again: a header that is the whole file, with no newline, is parsed only in Finish.
    RefuseBadHeader(path, reader.Stats());
    return reader.Stats();
}

TResultsTable LoadResultsTable(const std::string& path)
{
    TResultsTable table;
    // Room for the rows up front: growing by copies costs more than the parsing. A results line
    // takes some 60 bytes; the cap keeps a huge file of something else from claiming memory.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // A failed size query only means no reservation; opening the file reports any real trouble.
    // 6,000,000 bytes reserve 100,001 rows.
    if (!ec)
        table.Rows.reserve(static_cast<std::size_t>(std::min<std::uintmax_t>(size / 60 + 1, 20'000'000)));
    table.Stats = ReadResultsFile(path, [&table](const TResultsRow& row) { table.Rows.push_back(row); });
    return table;
}
