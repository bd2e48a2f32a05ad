/*
 * Merges shard files in three steps that must run in this order, with TPartScan carrying the
 * findings from one to the next. ScanPart reads a part once and keeps its counts, its first and
 * last line and its first input mismatch. CheckParts compares these with the grid without opening
 * the files again, and WriteMerged then copies the byte ranges that the scan measured. Faults in
 * the parts are raised as EMergeRefused, failures to write as EInOutError.
 */
#include "study/MergeParts.h"

#include "results/ResultsFormat.h"
#include "results/ResultsUnits.h"
#include "study/ResultsFile.h"
#include "study/ResumeCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_map>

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

// A line for a message: without its CR LF, and short.
std::string Shown(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    // 87 characters and three dots make 90, so a shortened line is no longer than the longest one
    // shown whole.
    return Quoted(line.size() > 90 ? std::string(line.substr(0, 87)) + "..." : std::string(line));
}

// It never returns, so the code after a call can rely on the tested fault being absent.
[[noreturn]] void Refuse(const TPartScan& part, const std::string& what)
{
    throw EMergeRefused(Quoted(part.Path) + " " + what);
}

// Points are counted from 0 in the code and from 1 in messages.
std::string Point(std::int64_t k)
{
    return "point " + std::to_string(k + 1);
}

} // namespace

// Throws only for a file that cannot be read or whose header is not quite this run's. A partial
// last line or a wrong input is just recorded, since CheckParts can first tell whether the part is
// in the wrong place, which would explain the mismatch better.
TPartScan ScanPart(const std::string& path, std::string_view headerLine, std::int64_t firstPoint,
                   const std::function<std::string(std::int64_t, std::string_view)>& inputsMismatch)
{
    TPartScan part;
    part.Path = path;
    std::ifstream in(PathOf(path), std::ios::binary);
    if (!in)
        throw EMergeRefused("cannot read " + Quoted(path) + ": " + std::strerror(errno));

    // One pass with one buffer, however large the part; the first and the last line are kept.
    std::vector<char> buffer(1 << 20);
    std::string line; // the line being read
    std::int64_t newlines = 0;
    std::string firstLine, secondLine, lastLine;
    std::uint64_t size = 0;
    for (;;) {
        // The last block is normally short and sets the stream's fail state, so the loop goes by
        // gcount; the read after it gives 0 and ends the loop.
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        if (got == 0)
            break;
        size += got;
        const char* p = buffer.data();
        const char* const end = buffer.data() + got;
        while (p < end) {
            // A line cut by the end of the buffer stays in `line` without its newline, and the
            // next block completes it.
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            const char* stop = nl ? nl + 1 : end;
            // A line longer than any results line is not one; enough of it is kept to show.
            if (line.size() < MaxResultsLine + 512)
                line.append(p, stop);
            if (nl) {
                if (++newlines == 1)
                    firstLine = line;
                else if (newlines == 2)
                    secondLine = line;
                // Line 1 is data unless it is the header.
                const bool data = newlines > 1 || line != headerLine;
                if (inputsMismatch && data && part.InputsMismatch.empty()) {
                    const std::int64_t index = newlines - 1 - (firstLine == headerLine ? 1 : 0);
                    if (std::string why = inputsMismatch(firstPoint + index, line); !why.empty())
                        part.InputsMismatch = "line " + std::to_string(newlines) + " " + Shown(line) + " has " + why +
                                              ": it is a part of another grid, design or point list";
                }
                // A moved-from string has an unspecified value, so it is cleared before the next
                // line is appended.
                lastLine = std::move(line);
                line.clear();
            }
            p = stop;
        }
    }
    // Tests bad() and not fail(), because reaching the end of the file also sets the fail state.
    if (in.bad())
        throw EMergeRefused("cannot read " + Quoted(path) + ": " + std::strerror(errno));
    part.Size = size;
    // What is left in `line` came after the last newline.
    part.Partial = !line.empty();
    part.Header = newlines >= 1 && firstLine == headerLine;
    // Catches a header with the right text but different line-end characters, which would
    // otherwise count as a data line. The 2 taken off is the header's CR LF. For a first line of
    // line ends alone, npos + 1 wraps to 0 and the text compared is empty.
    if (!part.Header && newlines >= 1 && !LineLookAlike(firstLine, headerLine).empty() &&
        firstLine.substr(0, firstLine.find_last_not_of("\r\n") + 1) == headerLine.substr(0, headerLine.size() - 2))
        throw EMergeRefused(Quoted(path) + " begins with this run's header " + Shown(headerLine) +
                            LineLookAlike(firstLine, headerLine));
    if (!part.Header && newlines >= 1 && ParseResultsHeader(firstLine))
        throw EMergeRefused(Quoted(path) + " holds its results in other units: its header is " +
                            Quoted(firstLine.substr(0, firstLine.find_last_not_of("\r\n") + 1)) + ", this run's " +
                            Quoted(headerLine.substr(0, headerLine.size() - 2)));
    part.DataStart = part.Header ? headerLine.size() : 0;
    part.Lines = part.Header ? newlines - 1 : newlines;
    part.First = part.Header ? secondLine : firstLine;
    // With a header alone, lastLine holds that header, which must not pass for a point.
    part.Last = part.Lines > 0 ? lastLine : std::string();
    return part;
}

// The checks run from the fault that explains the most to the most detailed one, as the first
// found is the one reported. The first walk proves that the parts join up and cover the grid, the
// second that they are cut where the shards are. lineAt is called at most twice for a part, for
// its first and last line; the lines between are covered by the counts and by ScanPart's check of
// the inputs.
void CheckParts(const std::vector<TPartScan>& parts, const TSweepGrid& grid, bool everyHeader,
                const std::function<std::string(std::int64_t)>& lineAt)
{
    const std::int64_t points = grid.PointCount();
    const auto shards = static_cast<std::int64_t>(parts.size());
    for (const TPartScan& part : parts)
        if (part.Partial)
            Refuse(part, "ends in a partial line: its task has not finished, or was stopped (run it again with "
                         "--resume to complete it)");

    // Who begins where, to tell a misordered list from a missing part.
    std::unordered_map<std::string, std::size_t> firstLines;
    // Goes backwards so that, of several parts with the same first line, the earliest given is the
    // one kept.
    for (std::size_t i = parts.size(); i-- > 0;)
        if (parts[i].Lines > 0)
            firstLines[parts[i].First] = i;

    // A blank line at the end would otherwise pass for a point of another grid.
    for (const TPartScan& part : parts)
        if (part.Lines > 0 && part.Last.find_first_not_of(" \t\r\n") == std::string::npos)
            Refuse(part, "ends with a blank line (line " + std::to_string(part.Lines + (part.Header ? 1 : 0)) +
                             "), which a results file does not have: remove it and merge again");

    // Walked in the order given, each part must go on where the one before ended.
    std::int64_t next = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const TPartScan& part = parts[i];
        // An empty part does not move the walk on; the second walk decides whether its shard
        // really has no points.
        if (part.Lines == 0)
            continue;
        const std::string before = i == 0 ? "" : " after " + Quoted(parts[i - 1].Path);
        // Must come before lineAt(next), which would otherwise be asked for a point past the
        // grid's end.
        if (next >= points)
            Refuse(part, "holds lines of points beyond the grid's " + std::to_string(points) +
                             ", which the parts before it already hold: an extra part, or one of another grid");
        const std::string expected = lineAt(next);
        if (part.First != expected) {
            const auto it = firstLines.find(expected);
            // Only a later part that starts with the expected line proves a wrong order; without
            // one, the points are missing or belong to another grid.
            if (it != firstLines.end() && it->second > i)
                Refuse(part, "is given in place " + std::to_string(i + 1) + ", but " + Quoted(parts[it->second].Path) +
                                 " (given in place " + std::to_string(it->second + 1) + ") holds the points from " +
                                 Point(next) + " on, which come next: give the parts in shard order");
            Refuse(part, "does not begin with the grid's " + Point(next) + before + ": its first line is " +
                             Shown(part.First) + ", that point's is " + Shown(expected) + LineLookAlike(part.First, expected) +
                             ". A part before it is missing or cut short, or it is a part of another grid");
        }
        // Keeps `last` inside the grid for the call of lineAt below.
        if (part.Lines > points - next)
            Refuse(part, "holds " + std::to_string(part.Lines) + " lines of points, more than the " +
                             std::to_string(points - next) + " the grid has from " + Point(next) +
                             " on: it is a part of another grid");
        const std::int64_t last = next + part.Lines - 1;
        if (const std::string expectedLast = lineAt(last); part.Last != expectedLast)
            Refuse(part, "ends with the line " + Shown(part.Last) + " where the grid's " + Point(last) + " has " +
                             Shown(expectedLast) + LineLookAlike(part.Last, expectedLast) + ": it is not a part of this grid");
        // For a grid of 10 points and parts of 4, 3 and 3 lines, next goes 0, 4, 7, 10.
        next = last + 1;
    }
    if (next < points)
        Refuse(parts.back(), "is the last part given, and the parts end at point " + std::to_string(next) + " of the grid's " +
                                 std::to_string(points) + ": the last part is cut short, or parts after it are missing");

    // Contiguous and complete; they must also be the N shards, as --shard K/N cut them.
    next = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const TPartScan& part = parts[i];
        const auto k = static_cast<std::int64_t>(i);
        // Parts can join up and still be cut elsewhere: if shard 1 of 2 ends at point 5 of 10,
        // parts of 6 and 4 lines pass the first walk and are refused here.
        const std::int64_t start = grid.SliceStart(k, shards), end = grid.SliceStart(k + 1, shards);
        if (part.Lines != end - start)
            Refuse(part, "holds " + std::to_string(part.Lines) + " lines of points, where shard " + std::to_string(k + 1) +
                             " of " + std::to_string(shards) + " has " + std::to_string(end - start) +
                             ": the parts given are not the " + std::to_string(shards) +
                             " shards of this grid (written with another --shard N, or a part missing or extra)");
        const bool wanted = i == 0 || everyHeader;
        if (part.Header && !wanted)
            Refuse(part, "begins with a header line, which only the first part has; parts written with --shard-header "
                         "are merged with --shard-header");
        if (!part.Header && wanted)
            Refuse(part, i == 0 ? "is the first part and has no header line, which shard 1's file begins with"
                                : "has no header line, which every part has with --shard-header");
        next = end;
    }
    // Every line's inputs, now that each part is known to be its shard.
    for (const TPartScan& part : parts)
        if (!part.InputsMismatch.empty())
            Refuse(part, part.InputsMismatch);
}

// Expects parts that CheckParts has passed, as it looks at neither their order nor their content.
// On any exception the output is abandoned before the error goes on to the caller.
void WriteMerged(const std::vector<TPartScan>& parts, const std::string& output)
{
    const bool toStdout = output == "-";
    std::error_code ec;
    const std::filesystem::path out = PathOf(output);
    // equivalent compares the files themselves and not their names, so another path or a link to a
    // part is found too. An output that does not exist yet cannot be one of the parts.
    if (!toStdout && std::filesystem::exists(out, ec))
        for (const TPartScan& part : parts)
            if (std::filesystem::equivalent(out, PathOf(part.Path), ec))
                Refuse(part, "is also the output file; the merge would replace it. Give -o another name");

    // A regular file is replaced only once the whole merge is on disk; a FIFO or a device is
    // written through, a symbolic link followed (the one writer's rules).
    TSafeWriter file(toStdout ? std::string() : output);
    TResultsStream stream(stdout, "standard output");
    auto open = [&] {
        if (toStdout)
            return;
        // Opening has its own handler so that the message says create instead of write, and so
        // that Refused() is passed on.
        try {
            file.Open();
        } catch (const EWriteError& e) {
            throw EInOutError("Cannot create file \"" + output + "\": " + e.what(), e.Refused());
        }
    };
    auto write = [&](std::string_view bytes) {
        if (toStdout)
            stream.Write(bytes);
        else
            file.Write(bytes);
    };
    try {
        open();
        std::vector<char> buffer(1 << 20);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const TPartScan& part = parts[i];
            std::ifstream in(PathOf(part.Path), std::ios::binary);
            // The first part keeps its header, which becomes that of the merged file; a later one
            // starts at DataStart, which is 0 if it has no header.
            const std::uint64_t from = i == 0 ? 0 : part.DataStart;
            in.seekg(static_cast<std::streamoff>(from));
            // Exactly the bytes that were checked; a part that changed since is not merged.
            for (std::uint64_t left = part.Size - from; left > 0;) {
                // A range of 2.5 MiB is copied as 1, 1 and 0.5 MiB.
                const auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(left, buffer.size()));
                in.read(buffer.data(), want);
                // Also covers a part that can no longer be opened, as the read then gives 0 bytes.
                // Bytes appended since the scan are not copied, because Size bounds the loop.
                if (in.gcount() != want)
                    throw EMergeRefused(Quoted(part.Path) + " changed while it was merged (is its task still running?)");
                write(std::string_view(buffer.data(), static_cast<std::size_t>(want)));
                left -= static_cast<std::uint64_t>(want);
            }
        }
        // Reached only after every part was copied in full, so an incomplete merge is never
        // committed.
        if (toStdout)
            stream.Close();
        else
            file.Commit();
    } catch (const EWriteError& e) {
        file.Abandon();
        throw EInOutError("Cannot write file \"" + output + "\": " + e.what());
    } catch (...) {
        // Takes the refusal of a changed part as well, which keeps its own message.
        file.Abandon();
        throw;
    }
}
