#include "results/ResultsReader.h"

#ifdef _WIN32
#include "engine/WideText.h"
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

std::string_view Trim(std::string_view text)
{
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
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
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
    const auto [end, ec] = std::from_chars(first, last, value);
    // Infinities and NaN cannot be placed on an axis.
    return ec == std::errc() && end == last && std::isfinite(value);
}

} // namespace

namespace {

// A number as the sweep writes it, "-12.345": at most 15 digits, so that they make an exact
// integer, which divided by an exact power of ten is the correctly rounded double that
// std::from_chars gives too, at a fraction of its cost. Null for anything else (an exponent, a
// bare ".5" or "5.", more digits), which from_chars then reads.
const char* ParsePlainDecimal(const char* p, const char* end, double& value)
{
    static constexpr double Powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = p != end && *p == '-';
    if (negative)
        ++p;
    std::uint64_t digits = 0;
    int count = 0, decimals = 0;
    const char* const start = p;
    for (; p != end && *p >= '0' && *p <= '9'; ++p, ++count)
        digits = digits * 10 + static_cast<unsigned>(*p - '0');
    if (p == start)
        return nullptr;
    if (p != end && *p == '.') {
        const char* const fraction = ++p;
        for (; p != end && *p >= '0' && *p <= '9'; ++p, ++count)
            digits = digits * 10 + static_cast<unsigned>(*p - '0');
        decimals = static_cast<int>(p - fraction);
        if (decimals == 0)
            return nullptr;
    }
    if (count > 15 || (p != end && (*p == 'e' || *p == 'E')))
        return nullptr;
    const double magnitude = static_cast<double>(digits) / Powers[decimals];
    value = negative ? -magnitude : magnitude;
    return p;
}

// The usual line, "0.500, 0.410, ...", in one pass: each number read where it stands, with no
// field cut out and trimmed first. Anything else (a decimal comma, a stray character) is left to
// the general reading below, which decides; this one only ever agrees with it.
bool ParsePlainLine(std::string_view line, TResultsRow& row)
{
    const char* p = line.data();
    const char* const end = p + line.size();
    for (std::size_t i = 0; i < row.size(); ++i) {
        while (p != end && (*p == ' ' || *p == '\t'))
            ++p;
        if (p != end && *p == '+')
            ++p;
        if (const char* const after = ParsePlainDecimal(p, end, row[i])) {
            p = after;
        } else {
            const auto [next, ec] = std::from_chars(p, end, row[i]);
            if (ec != std::errc() || next == p || next - p > 64 || !std::isfinite(row[i]))
                return false;
            p = next;
        }
        while (p != end && (*p == ' ' || *p == '\t' || *p == '\r'))
            ++p;
        if (i + 1 < row.size()) {
            if (p == end || *p != ',')
                return false;
            ++p;
        }
    }
    return p == end;
}

} // namespace

bool ParseResultsLine(std::string_view line, TResultsRow& row)
{
    if (ParsePlainLine(line, row))
        return true;
    std::array<std::string_view, ResultsColumnCount> fields;
    bool decimalComma = false;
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
            Line({});
        } else if (FPartial.empty()) {
            Line(piece);
        } else {
            FPartial.append(piece);
            Line(FPartial);
            FPartial.clear();
        }
        bytes.remove_prefix(end + 1);
    }
}

void TResultsReader::Finish()
{
    if (FOverlong || !FPartial.empty()) {
        Line(FPartial);
        FPartial.clear();
    }
}

void TResultsReader::Line(std::string_view line)
{
    ++FStats.Lines;
    const bool overlong = FOverlong;
    FOverlong = false;
    if (FStats.Lines == 1 && !FMidFile && line.substr(0, 3) == "\xEF\xBB\xBF")
        line.remove_prefix(3); // a byte order mark left by an editor
    TResultsRow row;
    if (!overlong) {
        if (Trim(line).empty())
            return;
        if (FStats.Lines == 1 && !FMidFile) {
            std::string problem;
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
                const TResultsRow fields = row;
                for (std::size_t i = 0; i < fields.size(); ++i)
                    row[static_cast<std::size_t>(FColumns[i])] = fields[i];
            }
            ++FStats.Rows;
            if (IsFailedPoint(row) && FStats.Failed++ == 0)
                FStats.FirstFailedLine = FStats.Lines;
            FSink(row, FStats.Lines);
            return;
        }
    }
    ++FStats.Skipped;
    if (FStats.FirstSkippedLine == 0) {
        FStats.FirstSkippedLine = FStats.Lines;
        // An overlong line is not held; its start is gone.
        FStats.FirstSkippedText = overlong ? "(a line of more than 4096 characters)" : std::string(Trim(line.substr(0, 80)));
    }
}

void TResultsReader::ContinueAfter(const TResultsReader& head)
{
    FMidFile = true;
    FStats.HeaderSeen = head.FStats.HeaderSeen;
    FStats.Units = head.FStats.Units;
    FStats.Reordered = head.FStats.Reordered;
    FColumns = head.FColumns;
}

namespace {

void RefuseBadHeader(const std::string& path, const TResultsReadStats& stats)
{
    if (!stats.BadHeader.empty())
        throw EResultsReadError("The header of \"" + path + "\", \"" + stats.BadHeader + "\", " + stats.BadHeaderReason);
}

std::FILE* OpenForReading(const std::string& path)
{
    // Binary, so that the lines keep their CR LF and a stray Ctrl-Z ends nothing; on Windows a
    // wide name, so that any path opens.
#ifdef _WIN32
    std::FILE* file = ::_wfopen(Utf8ToWide(path).c_str(), L"rbN");
#else
    std::FILE* file = std::fopen(path.c_str(), "rbe");
#endif
    if (!file)
        throw EResultsReadError("Cannot open file \"" + path + "\": " + std::strerror(errno));
    return file;
}

} // namespace

TResultsReadStats ReadResultsFile(const std::string& path, const TResultsReader::TRowSink& sink)
{
    TResultsBlockReader reader(path, DefaultReadWorkers());
    while (reader.Next())
        for (const TResultsBlockReader::TPiece& piece : reader.Pieces())
            for (const TResultsRow& row : piece.Rows)
                sink(row);
    return reader.Stats();
}

TResultsReadStats ReadResultsFile(const std::string& path, const TResultsReader::TLineSink& sink)
{
    std::FILE* file = OpenForReading(path);
    TResultsReader reader(sink);
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
        if (n > 0)
            reader.Feed(std::string_view(buffer.data(), n));
        if (!reader.Stats().BadHeader.empty()) {
            std::fclose(file);
            RefuseBadHeader(path, reader.Stats());
        }
        if (n < buffer.size()) {
            if (std::ferror(file)) {
                const int err = errno;
                std::fclose(file);
                throw EResultsReadError("Cannot read file \"" + path + "\": " + std::strerror(err));
            }
            break;
        }
    }
    std::fclose(file);
    reader.Finish();
    RefuseBadHeader(path, reader.Stats());
    return reader.Stats();
}

TResultsTable LoadResultsTable(const std::string& path)
{
    TResultsTable table;
    TResultsBlockReader reader(path, DefaultReadWorkers());
    while (reader.Next())
        for (const TResultsBlockReader::TPiece& piece : reader.Pieces())
            table.Rows.insert(table.Rows.end(), piece.Rows.begin(), piece.Rows.end());
    table.Stats = reader.Stats();
    return table;
}

unsigned DefaultReadWorkers()
{
    return std::max(1u, std::min(64u, std::thread::hardware_concurrency()));
}

void RunOnWorkers(unsigned count, const std::function<void(unsigned)>& job)
{
    std::vector<std::thread> threads;
    std::exception_ptr failure;
    std::mutex failureLock;
    auto guarded = [&](unsigned i) {
        try {
            job(i);
        } catch (...) {
            const std::lock_guard lock(failureLock);
            if (!failure)
                failure = std::current_exception();
        }
    };
    for (unsigned i = 1; i < count; ++i)
        threads.emplace_back(guarded, i);
    if (count > 0)
        guarded(0);
    for (std::thread& thread : threads)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

namespace {

// Stands for a line too long to be a results line, which is not held: any line longer than the
// reader's limit is skipped as this one is.
const std::string OverlongLine(TResultsReader::MaxLineLength + 1, 'x');

} // namespace

TResultsBlockReader::TResultsBlockReader(const std::string& path, unsigned workers, std::size_t blockBytes)
    : FPath(path), FFile(OpenForReading(path)), FWorkers(std::max(1u, workers)), FBlockBytes(std::max<std::size_t>(blockBytes, 1)),
      FHead([this](const TResultsRow& row, std::int64_t) { FHeadRows.push_back(row); })
{
}

TResultsBlockReader::TResultsBlockReader(std::string_view bytes, unsigned workers, std::size_t blockBytes)
    : FMemory(bytes), FWorkers(std::max(1u, workers)), FBlockBytes(std::max<std::size_t>(blockBytes, 1)),
      FHead([this](const TResultsRow& row, std::int64_t) { FHeadRows.push_back(row); })
{
}

TResultsBlockReader::~TResultsBlockReader()
{
    if (FFile)
        std::fclose(FFile);
}

// Appends the next block's bytes to the buffer; false at the end of the file. The buffer is kept
// from block to block: a fresh one each time would be zeroed and faulted in again.
bool TResultsBlockReader::Fill()
{
    const std::size_t want = FBlockBytes * FWorkers;
    if (FBuffer.size() < FUsed + want)
        FBuffer.resize(FUsed + want);
    std::size_t got = 0;
    if (FFile) {
        got = std::fread(FBuffer.data() + FUsed, 1, want, FFile);
        if (got < want && std::ferror(FFile))
            throw EResultsReadError("Cannot read file \"" + FPath + "\": " + std::strerror(errno));
    } else {
        got = std::min(want, FMemory.size());
        std::memcpy(FBuffer.data() + FUsed, FMemory.data(), got);
        FMemory.remove_prefix(got);
    }
    FUsed += got;
    return got > 0;
}

// Parses the buffer's first `complete` bytes and keeps the rest, the start of the next line.
void TResultsBlockReader::ParseAndCarry(std::size_t complete)
{
    Parse(std::string_view(FBuffer.data(), complete), false);
    std::memmove(FBuffer.data(), FBuffer.data() + complete, FUsed - complete);
    FUsed -= complete;
}

bool TResultsBlockReader::Next()
{
    // The rows' vectors are kept for the next block, emptied.
    for (TPiece& piece : FPieces) {
        piece.Rows.clear();
        piece.FirstRow = 0;
    }
    if (FEnd) {
        FPieces.clear();
        return false;
    }
    for (;;) {
        const bool more = Fill();
        const std::string_view buffer(FBuffer.data(), FUsed);
        if (FDropping) {
            // The rest of an overlong line: dropped up to its end, which ends the stand-in.
            const auto end = buffer.find('\n', OverlongLine.size());
            if (end == std::string_view::npos && more) {
                FUsed = OverlongLine.size();
                continue;
            }
            FDropping = false;
            if (end != std::string_view::npos) {
                std::memmove(FBuffer.data() + OverlongLine.size(), FBuffer.data() + end, FUsed - end);
                FUsed -= end - OverlongLine.size();
            }
        }
        if (!more) {
            FEnd = true;
            Parse(std::string_view(FBuffer.data(), FUsed), true);
            FUsed = 0;
            return true;
        }
        const auto last = std::string_view(FBuffer.data(), FUsed).rfind('\n');
        const std::size_t complete = last == std::string_view::npos ? 0 : last + 1;
        if (FUsed - complete > TResultsReader::MaxLineLength) {
            // The line that goes on into the next block is too long already: not held.
            FUsed = complete;
            if (FBuffer.size() < FUsed + OverlongLine.size())
                FBuffer.resize(FUsed + OverlongLine.size());
            std::memcpy(FBuffer.data() + FUsed, OverlongLine.data(), OverlongLine.size());
            FUsed += OverlongLine.size();
            FDropping = true;
            if (complete == 0)
                continue;
            ParseAndCarry(complete);
            return true;
        }
        if (complete == 0)
            continue;
        ParseAndCarry(complete);
        return true;
    }
}

void TResultsBlockReader::Parse(std::string_view block, bool last)
{
    FBytesParsed += block.size();
    if (!FStarted) {
        // The first line alone: the header that tells every piece how to read its columns.
        FStarted = true;
        const auto end = block.find('\n');
        FHead.Feed(block.substr(0, end == std::string_view::npos ? block.size() : end + 1));
        if (end == std::string_view::npos)
            FHead.Finish();
        FStats = FHead.Stats();
        if (!FStats.BadHeader.empty())
            RefuseBadHeader(FPath, FStats);
        block.remove_prefix(end == std::string_view::npos ? block.size() : end + 1);
    }
    // A file without a header: its first line is the first row.
    std::vector<TResultsRow> headRows = std::move(FHeadRows);
    FHeadRows.clear();
    // One piece a worker, each ending at a line end but perhaps the file's last.
    std::vector<std::string_view> pieces;
    for (unsigned w = 0; w < FWorkers && !block.empty(); ++w) {
        std::size_t cut = w + 1 == FWorkers ? block.size() : block.size() / (FWorkers - w);
        if (cut < block.size()) {
            const auto end = block.find('\n', cut == 0 ? 0 : cut - 1);
            cut = end == std::string_view::npos ? block.size() : end + 1;
        }
        pieces.push_back(block.substr(0, cut));
        block.remove_prefix(cut);
    }
    FPieces.resize(pieces.size());
    std::vector<TResultsReadStats> stats(pieces.size());
    RunOnWorkers(static_cast<unsigned>(pieces.size()), [&](unsigned w) {
        std::vector<TResultsRow>& rows = FPieces[w].Rows;
        rows.reserve(pieces[w].size() / 64 + 1);
        TResultsReader reader([&rows](const TResultsRow& row, std::int64_t) { rows.push_back(row); });
        reader.ContinueAfter(FHead);
        reader.Feed(pieces[w]);
        if (last)
            reader.Finish();
        stats[w] = reader.Stats();
    });
    for (std::size_t w = 0; w < pieces.size(); ++w) {
        const TResultsReadStats& piece = stats[w];
        FPieces[w].FirstRow = FStats.Rows;
        if (piece.Skipped && !FStats.Skipped) {
            FStats.FirstSkippedLine = FStats.Lines + piece.FirstSkippedLine;
            FStats.FirstSkippedText = piece.FirstSkippedText;
        }
        if (piece.Failed && !FStats.Failed)
            FStats.FirstFailedLine = FStats.Lines + piece.FirstFailedLine;
        FStats.Lines += piece.Lines;
        FStats.Rows += piece.Rows;
        FStats.Skipped += piece.Skipped;
        FStats.Failed += piece.Failed;
    }
    if (!headRows.empty()) {
        if (FPieces.empty())
            FPieces.emplace_back();
        FPieces.front().Rows.insert(FPieces.front().Rows.begin(), headRows.begin(), headRows.end());
        FPieces.front().FirstRow = 0;
    }
}

TResultsBlockReadAhead::~TResultsBlockReadAhead()
{
    // The block on its way is waited for, and a failure to read it left unsaid.
    if (FAhead.valid())
        FAhead.wait();
}

bool TResultsBlockReadAhead::Next()
{
    const bool more = FAhead.valid() ? FAhead.get() : FReader.Next();
    FStats = FReader.Stats();
    FBytesParsed = FReader.BytesParsed();
    FReader.SwapPieces(FPieces);
    if (more)
        FAhead = std::async(std::launch::async, [this] { return FReader.Next(); });
    return more;
}
