/*
 * Decides whether an existing results file can be continued, and from which byte.
 * ExamineResultsFile scans the file once for line ends, checks the header rule, counts the
 * complete lines and splits the size into Keep and Cut. It then reads the first and the last
 * complete line again and compares their input columns, as text, with the lines the run would
 * write there. A mismatch throws EResumeRefused.
 */
#include "sweep/ResumeCheck.h"

#include "results/ResultsFormat.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// The std::u8string makes the path constructor take the bytes as UTF-8; from a plain std::string
// Windows would take them in its code page.
std::filesystem::path PathOf(const std::string& utf8)
{
    // The names koru-sweep is given are UTF-8 on every platform.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// One line of the file, CR LF included, read again where the scan found it.
std::string ReadLineAt(std::ifstream& in, std::uint64_t offset, std::uint64_t length)
{
    std::string line(static_cast<std::size_t>(length), '\0');
    // The scan ran to the end of the file and left the stream failed; without clear the seek would
    // fail too.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(line.data(), static_cast<std::streamsize>(length));
    line.resize(static_cast<std::size_t>(in.gcount()));
    return line;
}

} // namespace

// For "a, b, c, d, e, f, g" the second comma is at 4 and the sixth at 16, so the text from 5 to 15
// is taken and, less its leading blank, gives "c, d, e, f". The result points into line, which
// must outlive it.
std::string_view InputColumnsText(std::string_view line)
{
    // Columns 3 to 6, between the second and the sixth separator.
    std::size_t start = 0, pos = 0;
    for (int comma = 1; comma <= 6; ++comma) {
        pos = line.find(',', pos);
        if (pos == std::string_view::npos)
            return {};
        if (comma == 2)
            start = pos + 1;
        if (comma == 6)
            break;
        ++pos;
    }
    std::string_view columns = line.substr(start, pos - start);
    while (!columns.empty() && columns.front() == ' ')
        columns.remove_prefix(1);
    return columns;
}

TResumeState ExamineResultsFile(const std::string& path, bool header, std::int64_t points,
                                const std::function<std::string(std::int64_t)>& expectedLine)
{
    TResumeState state;
    std::error_code ec;
    const std::filesystem::path file = PathOf(path);
    if (!std::filesystem::exists(file, ec))
        return state;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw EResumeRefused("cannot read " + Quoted(path) + ": " + std::strerror(errno));
    state.Exists = true;

    // One pass counts the lines and notes where the first and the last complete ones start; a
    // file of billions of lines needs no more memory than one buffer.
    std::vector<char> buffer(1 << 20);
    std::string head; // the first bytes, enough for the header
    std::uint64_t offset = 0, newlines = 0;
    std::uint64_t lineStart = 0, lastStart = 0, lastEnd = 0, secondStart = 0;
    bool any = false;
    for (;;) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        if (got == 0)
            break;
        // head stops growing at the header's length, so that it can be compared with the header as
        // a whole.
        if (head.size() < ResultsHeader.size())
            head.append(buffer.data(), std::min(got, ResultsHeader.size() - head.size()));
        for (const char* p = buffer.data(); (p = static_cast<const char*>(std::memchr(p, '\n', buffer.data() + got - p)));
             ++p) {
            const std::uint64_t at = offset + static_cast<std::uint64_t>(p - buffer.data());
            if (++newlines == 1)
                secondStart = at + 1;
            // With newlines at 9 and 19, the second one gives lastStart 10, lastEnd 20 and
            // lineStart 20; bytes from 20 on without a newline are the partial line.
            lastStart = lineStart;
            lastEnd = at + 1;
            lineStart = at + 1;
            any = true;
        }
        offset += got;
    }
    const std::uint64_t size = offset;

    std::uint64_t dataStart = 0;
    if (header) {
        // Tested before the full comparison, which would refuse such a short file. An empty file
        // passes here too, with Keep and Cut both 0.
        if (head.size() < ResultsHeader.size() && ResultsHeader.substr(0, head.size()) == head && newlines == 0) {
            // Interrupted while the header was being written: it is written again.
            state.Cut = size;
            return state;
        }
        if (head != ResultsHeader)
            throw EResumeRefused(Quoted(path) + " does not begin with the results header " +
                                 Quoted(ResultsHeader.substr(0, ResultsHeader.size() - 2)) +
                                 "; it is not the file of this run and is left as it is");
        state.HeaderPresent = true;
        dataStart = ResultsHeader.size();
        // The scan counted the header's own line end, but Lines is for points only.
        --newlines;
    } else if (head == ResultsHeader) {
        throw EResumeRefused(Quoted(path) + " begins with a header line, which this shard's file does not have "
                                            "(was it written with --shard-header?); it is left as it is");
    }

    state.Lines = static_cast<std::int64_t>(newlines);
    // A headerless file of 230 bytes whose last newline is at 199 gives Keep 200 and Cut 30.
    state.Keep = any ? lastEnd : dataStart;
    state.Cut = size - state.Keep;
    if (state.Lines > points)
        throw EResumeRefused(Quoted(path) + " holds " + std::to_string(state.Lines) + " lines of points, more than the " +
                             std::to_string(points) + " points of this run: it is the file of another grid and is left as it is");
    if (state.Lines == 0)
        return state;

    const std::uint64_t firstStart = header ? secondStart : 0;
    const std::int64_t headerLines = header ? 1 : 0;
    struct TProbe {
        std::int64_t Index;
        std::uint64_t Start, End;
    };
    // The scan does not note where the first of several lines ends. A 0 marks that, and the loop
    // then reads up to MaxResultsLine bytes and cuts after the first newline.
    const std::uint64_t firstEnd = state.Lines == 1 ? lastEnd : 0;
    for (const TProbe probe : {TProbe{0, firstStart, firstEnd}, TProbe{state.Lines - 1, lastStart, lastEnd}}) {
        std::string line;
        if (probe.End != 0) {
            line = ReadLineAt(in, probe.Start, probe.End - probe.Start);
        } else {
            line = ReadLineAt(in, probe.Start, MaxResultsLine);
            // Without a newline, find gives npos and npos + 1 wraps to 0: the line becomes empty
            // and is refused below.
            line.resize(std::min(line.size(), line.find('\n') + 1));
        }
        const std::string expected = expectedLine(probe.Index);
        const std::string_view found = InputColumnsText(line);
        const std::string_view wanted = InputColumnsText(expected);
        const bool wholeLine = line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0;
        // An empty found is refused by itself, since two lines with too few columns would
        // otherwise compare equal.
        if (!wholeLine || found.empty() || found != wanted)
            throw EResumeRefused(Quoted(path) + " is not a results file of this grid: line " +
                                 std::to_string(probe.Index + 1 + headerLines) + " has Vfi, DBi, WBi, te " +
                                 Quoted(found.empty() ? std::string_view(line).substr(0, 60) : found) +
                                 " where this run's point there has " + Quoted(wanted) + "; the file is left as it is");
    }
    return state;
}
