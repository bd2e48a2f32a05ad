#include "study/ResumeCheck.h"

#include "results/ResultsFormat.h"
#include "results/ResultsUnits.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

std::filesystem::path PathOf(const std::string& utf8)
{
    // The names koru-sweep is given are UTF-8 on every platform.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

std::string_view WithoutLineEnd(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

bool IsBlank(std::string_view line)
{
    return WithoutLineEnd(line).find_first_not_of(" \t") == std::string_view::npos;
}

std::string_view LineEndName(std::string_view line)
{
    return line.ends_with("\r\n") ? "CR LF" : line.ends_with('\n') ? "LF" : line.ends_with('\r') ? "CR" : "no line end";
}

// At most this many lines between the first and the last are compared too: enough to catch
// another nesting order or model in any stretch of the file, without a second read of it.
constexpr std::size_t MaxProbes = 16;

// Line numbers kept at an even stride, doubled whenever they outgrow MaxProbes, so that one pass
// over a file of unknown length leaves lines spread over all of it.
class TProbeLines {
public:
    void Offer(std::int64_t line, std::uint64_t start)
    {
        if (line % FStride != 0)
            return;
        FLines.push_back({line, start});
        if (FLines.size() > MaxProbes) {
            FStride *= 2;
            std::erase_if(FLines, [this](const auto& p) { return p.first % FStride != 0; });
        }
    }
    const std::vector<std::pair<std::int64_t, std::uint64_t>>& Lines() const { return FLines; }

private:
    std::int64_t FStride = 1;
    std::vector<std::pair<std::int64_t, std::uint64_t>> FLines;
};

// The complete line that starts at `offset`, CR LF included, read again where the scan found it.
std::string ReadLineAt(std::ifstream& in, std::uint64_t offset)
{
    std::string line(MaxResultsLine, '\0');
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(line.data(), static_cast<std::streamsize>(line.size()));
    line.resize(static_cast<std::size_t>(in.gcount()));
    const auto end = line.find('\n');
    line.resize(end == std::string::npos ? line.size() : end + 1);
    return line;
}

} // namespace

bool IsFailedPointLine(std::string_view line)
{
    // Most lines fail the first test: a rated point has a mass flow above 0.
    auto field = [&line](int n, double& value) {
        std::size_t pos = 0;
        for (int i = 0; i < n; ++i) {
            pos = line.find(',', pos);
            if (pos == std::string_view::npos)
                return false;
            ++pos;
        }
        while (pos < line.size() && line[pos] == ' ')
            ++pos;
        const char* end = line.data() + line.size();
        return std::from_chars(line.data() + pos, end, value).ec == std::errc();
    };
    double ma = 1, qt = 1, qs = 1;
    return field(rcMa, ma) && ma == 0 && field(rcQt, qt) && field(rcQs, qs) && IsFailedPoint(ma, qt, qs);
}

TResumeState ExamineResultsFile(const std::string& path, bool header, std::int64_t points,
                                const std::function<std::string(std::int64_t)>& expectedLine, std::string_view headerLine,
                                const std::function<std::string(std::int64_t, std::string_view)>& inputsMismatch)
{
    // Enough of the start for any header line, with or without units.
    constexpr std::size_t HeadBytes = 512;
    TResumeState state;
    std::error_code ec;
    const std::filesystem::path file = PathOf(path);
    if (!std::filesystem::exists(file, ec))
        return state;
    if (!std::filesystem::is_regular_file(file, ec))
        throw EResumeRefused(Quoted(path) + " is not a regular file; a run can only continue a results file");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw EResumeRefused("cannot read " + Quoted(path) + ": " + std::strerror(errno));
    state.Exists = true;
    const std::string refusedTail = "; the file is left as it is";

    // One pass counts the lines, notes where the probed ones start and finds the failed points; a
    // file of billions of lines needs no more memory than one buffer.
    std::vector<char> buffer(1 << 20);
    std::string head;  // the first bytes, enough for the header
    std::string carry; // the start of a line that runs on into the next buffer
    std::uint64_t offset = 0, lineStart = 0, lastStart = 0, lastEnd = 0;
    std::int64_t newlines = 0;
    TProbeLines probes;
    // The first line whose inputs are not the plan's; reported once the header is known to fit.
    std::int64_t mismatchAt = -1;
    std::string mismatch, mismatchLine;
    for (;;) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        if (got == 0)
            break;
        if (head.size() < HeadBytes)
            head.append(buffer.data(), std::min(got, HeadBytes - head.size()));
        const char* const end = buffer.data() + got;
        for (const char* p = buffer.data(); (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p) {
            const std::uint64_t at = offset + static_cast<std::uint64_t>(p - buffer.data());
            const std::int64_t line = newlines - (header ? 1 : 0); // the slice's point of this line
            if (line >= 0) {
                std::string_view text;
                if (lineStart >= offset) {
                    text = std::string_view(buffer.data() + (lineStart - offset), at - lineStart);
                } else {
                    carry.append(buffer.data(), std::min<std::size_t>(p - buffer.data(), MaxResultsLine));
                    text = carry;
                }
                if (inputsMismatch && mismatchAt < 0) {
                    mismatch = inputsMismatch(line, text);
                    if (!mismatch.empty()) {
                        mismatchAt = line;
                        mismatchLine = WithoutLineEnd(text).substr(0, 80);
                    }
                }
                if (IsFailedPointLine(text) && state.FailedLines++ == 0) {
                    state.FirstFailed = line;
                    state.FirstFailedLine = WithoutLineEnd(text);
                }
                probes.Offer(line, lineStart);
            }
            carry.clear();
            ++newlines;
            lastStart = lineStart;
            lastEnd = at + 1;
            lineStart = at + 1;
        }
        if (lineStart < offset + got && carry.size() < MaxResultsLine) {
            const std::size_t from = lineStart > offset ? static_cast<std::size_t>(lineStart - offset) : 0;
            carry.append(buffer.data() + from, std::min(got - from, MaxResultsLine - carry.size()));
        }
        offset += got;
    }
    const std::uint64_t size = offset;

    std::uint64_t dataStart = 0;
    if (header) {
        if (newlines == 0 && head.size() < headerLine.size() && headerLine.substr(0, head.size()) == head) {
            // Interrupted while the header was being written: it is written again.
            state.Cut = size;
            return state;
        }
        if (head.substr(0, headerLine.size()) != headerLine) {
            const std::string_view first =
                std::string_view(head).substr(0, head.find('\n') == std::string::npos ? head.size() : head.find('\n') + 1);
            if (const std::string alike = LineLookAlike(first, headerLine); WithoutLineEnd(first) == WithoutLineEnd(headerLine))
                throw EResumeRefused(Quoted(path) + " begins with this run's header " + Quoted(WithoutLineEnd(headerLine)) + alike +
                                     "; it is left as it is");
            throw EResumeRefused(Quoted(path) + (ParseResultsHeader(WithoutLineEnd(first)) ? " holds its results in other units: its header is " +
                                                                                 Quoted(WithoutLineEnd(first)) + ", this run's "
                                                                           : " does not begin with the results header ") +
                                 Quoted(headerLine.substr(0, headerLine.size() - 2)) +
                                 "; it is not the file of this run and is left as it is");
        }
        state.HeaderPresent = true;
        dataStart = headerLine.size();
        --newlines;
    } else if (ParseResultsHeader(std::string_view(head).substr(0, head.find('\n')))) {
        throw EResumeRefused(Quoted(path) + " begins with a header line, which this shard's file does not have "
                                            "(was it written with --shard-header?); it is left as it is");
    }

    state.Lines = newlines;
    state.Keep = state.Lines > 0 ? lastEnd : dataStart;
    state.Cut = size - state.Keep;
    const std::int64_t headerLines = header ? 1 : 0;
    if (state.Lines > points || (state.Lines == points && state.Cut > 0)) {
        // A complete file with a blank line after it is not another grid's.
        if (state.Lines == points + 1 && state.Cut == 0 && IsBlank(ReadLineAt(in, lastStart)))
            throw EResumeRefused(Quoted(path) + " holds this run's " + std::to_string(points) + " lines of points and then, line " +
                                 std::to_string(points + 1 + headerLines) + ", a blank line, which a results file does not have: "
                                 "remove it" + refusedTail);
        throw EResumeRefused(Quoted(path) + " holds more than the " + std::to_string(points) +
                             " lines of this run's points: it is the file of another grid" + refusedTail);
    }

    if (mismatchAt >= 0 && mismatchAt < state.Lines)
        throw EResumeRefused(Quoted(path) + " is not the file of this run: line " + std::to_string(mismatchAt + 1 + headerLines) +
                             " " + Quoted(mismatchLine) + " has " + mismatch +
                             " (another grid, design or point list)" + refusedTail);

    auto compare = [&](std::int64_t point, const std::string& found, bool partial) {
        const std::string expected = expectedLine(point);
        const bool same = partial ? expected.compare(0, found.size(), found) == 0 && found.size() < expected.size()
                                  : found == expected;
        if (!same)
            throw EResumeRefused(Quoted(path) + " is not the file of this run: line " +
                                 std::to_string(point + 1 + headerLines) + (partial ? " (cut short) " : " ") +
                                 Quoted(WithoutLineEnd(found).substr(0, 80)) + " differs from the line this run writes there, " +
                                 Quoted(WithoutLineEnd(expected)) + (partial ? std::string() : LineLookAlike(found, expected)) +
                                 refusedTail);
    };
    // The first, the spread and the last complete line, whole: another model or engine changes the
    // results, another grid or nesting order the inputs.
    if (state.Lines > 0) {
        std::vector<std::pair<std::int64_t, std::uint64_t>> check = probes.Lines();
        check.emplace_back(state.Lines - 1, lastStart);
        for (const auto& [point, start] : check)
            if (point < state.Lines)
                compare(point, ReadLineAt(in, start), false);
    }
    // A partial last line is cut only where it is the start of this run's line: a foreign file is
    // never cut, even one with no complete line.
    if (state.Cut > 0) {
        std::string tail(static_cast<std::size_t>(std::min<std::uint64_t>(state.Cut, MaxResultsLine)), '\0');
        in.clear();
        in.seekg(static_cast<std::streamoff>(state.Keep));
        in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
        tail.resize(static_cast<std::size_t>(in.gcount()));
        if (state.Cut > MaxResultsLine)
            throw EResumeRefused(Quoted(path) + " ends in " + std::to_string(state.Cut) +
                                 " bytes that are no line of this run" + refusedTail);
        compare(state.Lines, tail, true);
    }
    return state;
}

std::string LineLookAlike(std::string_view found, std::string_view expected)
{
    if (WithoutLineEnd(found) == WithoutLineEnd(expected) && LineEndName(found) != LineEndName(expected))
        return " (the same text, but it ends in " + std::string(LineEndName(found)) + " where this run's ends in " +
               std::string(LineEndName(expected)) + ": its line ends were changed, by an editor or a copy in text mode)";
    if (IsBlank(found))
        return " (a blank line, which a results file does not have)";
    return {};
}
