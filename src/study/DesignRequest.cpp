/*
 * Turns the text of the design options into values and builds from them the points a run walks.
 * Each parser checks one option on its own and throws std::invalid_argument with the refused text
 * quoted. BuildDesign then checks the options against each other and takes one of two paths: a
 * point list read from a file and converted to the engine's units, or a design sampled over the
 * ranges. Both paths fill the same TDesign, the points together with the words that describe them.
 */
#include "study/DesignRequest.h"

#include "study/PointList.h"
#include "study/SweepGrid.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace {

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// One "+" is allowed before a number, as "-" is; std::from_chars takes neither "+" nor a sign
// after it.
std::string_view WithoutPlus(std::string_view text)
{
    // "+5" becomes "5", but "+-5" and a lone "+" are left whole, so that std::from_chars stops at
    // the "+" and the caller refuses them.
    if (text.size() > 1 && text[0] == '+' && text[1] != '+' && text[1] != '-')
        text.remove_prefix(1);
    return text;
}

// `what` and `arg` serve only the message, which quotes the text as typed, with its "+".
double ParseBound(std::string_view text, std::string_view what, std::string_view arg)
{
    const std::string_view digits = WithoutPlus(text);
    double value = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // std::from_chars reads "2.5m" as 2.5 and stops at the "m", so ptr must have reached the end.
    // It also accepts "inf" and "nan", which std::isfinite refuses.
    if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size() || !std::isfinite(value))
        throw std::invalid_argument(std::string(arg) + ": " + std::string(what) + " " + Quoted(text) + " is not a number");
    return value;
}

} // namespace

TDesignKind ParseDesignKind(std::string_view text)
{
    const std::optional<TDesignKind> kind = DesignKindOf(text);
    if (!kind)
        throw std::invalid_argument(Quoted(text) + " is not a design (lhs, random or sobol)");
    return *kind;
}

std::int64_t ParseSamples(std::string_view shown)
{
    const std::string_view text = WithoutPlus(shown);
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too large for 64 bits passes this check, since std::from_chars still moves ptr past
    // all its digits; it is a whole number and gets the message about the range below.
    if (text.empty() || ptr != text.data() + text.size() || (ec != std::errc() && ec != std::errc::result_out_of_range))
        throw std::invalid_argument(Quoted(shown) + " is not a whole number");
    // On overflow value keeps its 0, and ec tells that case from a typed "0". The upper limit
    // depends on the kind of design, so BuildDesign checks it.
    if (ec == std::errc::result_out_of_range || value < 1)
        throw std::invalid_argument(Quoted(shown) + " is out of range; a design takes at least 1 sample");
    return value;
}

std::uint64_t ParseSeed(std::string_view shown)
{
    const std::string_view text = WithoutPlus(shown);
    std::uint64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // For an unsigned type std::from_chars takes no "-", so "-1" is refused here and does not wrap
    // round to a huge seed. Overflow gets the same message, which names the range.
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size())
        throw std::invalid_argument(Quoted(shown) + " is not a seed, a whole number from 0 to 18446744073709551615");
    return value;
}

TDesignRange ParseDesignRange(std::string_view arg)
{
    const std::string shown = "--vary " + std::string(arg);
    const auto eq = arg.find('=');
    if (eq == std::string_view::npos)
        throw std::invalid_argument(shown + ": expected NAME=START:END with a design");
    TDesignRange range{};
    range.Index = LoopVariableIndex(arg.substr(0, eq));
    if (range.Index < 0)
        throw std::invalid_argument(shown + ": unknown variable " + Quoted(arg.substr(0, eq)) +
                                    " (use vf, dbi, wbi, te or a full name)");
    const std::string_view bounds = arg.substr(eq + 1);
    const auto colon = bounds.find(':');
    if (colon == std::string_view::npos)
        throw std::invalid_argument(shown + ": expected NAME=START:END with a design");
    // Without this check "2:3:5" would give "3:5" as the end and be refused as not a number, which
    // would not tell the user that the count is what has to go.
    if (bounds.find(':', colon + 1) != std::string_view::npos)
        throw std::invalid_argument(shown + ": a design takes NAME=START:END; the number of points is --samples, "
                                            "so a COUNT has no place here");
    range.Start = ParseBound(bounds.substr(0, colon), "start", shown);
    range.End = ParseBound(bounds.substr(colon + 1), "end", shown);
    return range;
}

TDesign BuildDesign(const TDesignRequest& request, const std::vector<TDesignRange>& ranges, const TResultsUnits* units)
{
    TDesign design;
    if (request.PointsFile) {
        // These test whether an option was given, not its value, so a seed of 0 conflicts with a
        // point list too.
        if (request.Kind || request.Samples || request.Seed)
            throw std::invalid_argument("--points gives the points itself; it goes without --design, --samples and --seed");
        if (!ranges.empty())
            throw std::invalid_argument("--points gives the points itself; it goes without --vary");
        TPointList list = ReadPointList(*request.PointsFile);
        const std::int64_t points = list.Points();
        if (units)
            for (std::size_t i = 0; i < list.Values.size(); ++i) {
                // The values lie point after point, each point in the order of Inputs: with two
                // inputs, Values[5] belongs to Inputs[1], as 5 % 2 is 1.
                const int index = list.Inputs[i % list.Inputs.size()];
                const int column = InputColumn(SweepVariableInfo[static_cast<std::size_t>(index)].Input);
                list.Values[i] = units->ToEngine(column, list.Values[i]);
            }
        // The names are gathered before list.Inputs is moved into the design below.
        std::string inputs;
        for (int index : list.Inputs)
            inputs += (inputs.empty() ? "" : ", ") + std::string(SweepVariableInfo[static_cast<std::size_t>(index)].ShortName);
        design.Points = MakePointListDesign(std::move(list.Inputs), std::move(list.Values));
        design.Description = "Points: " + std::to_string(points) + " from " + *request.PointsFile + " (" + inputs + ")";
        return design;
    }
    // A request with nothing set ends here as well; Any() tells a caller that beforehand.
    if (!request.Kind)
        throw std::invalid_argument("--samples and --seed go with --design lhs|random|sobol");
    if (!request.Samples)
        throw std::invalid_argument("--design needs --samples N, the number of points");
    if (ranges.empty())
        throw std::invalid_argument("--design needs at least one --vary NAME=START:END");
    // Variables are compared by index, so a short name and the full name of the same variable
    // count as given twice.
    for (std::size_t a = 0; a < ranges.size(); ++a)
        for (std::size_t b = a + 1; b < ranges.size(); ++b)
            if (ranges[a].Index == ranges[b].Index)
                throw std::invalid_argument("--vary: " +
                                            Quoted(SweepVariableInfo[static_cast<std::size_t>(ranges[a].Index)].Name) +
                                            " given twice");
    const std::int64_t max = MaxDesignSamples(*request.Kind);
    if (*request.Samples > max)
        throw std::invalid_argument("--samples: a " + std::string(DesignKindName(*request.Kind)) + " design takes at most " +
                                    std::to_string(max) + " samples");
    design.Points = MakeSamplingDesign(*request.Kind, ranges, *request.Samples, request.Seed);
    design.Description = "Design: " + std::string(DesignKindName(*request.Kind)) + ", " + std::to_string(*request.Samples) +
                         (*request.Samples == 1 ? " sample" : " samples") + ", ";
    // The words follow the seed: sobol without one is described as unshifted, while the other
    // kinds name DefaultDesignSeed.
    if (*request.Kind == TDesignKind::dkSobol)
        design.Description += request.Seed ? "digital shift from seed " + std::to_string(*request.Seed)
                                           : "no shift (--seed S shifts the points at random)";
    else
        design.Description += "seed " + std::to_string(request.Seed.value_or(DefaultDesignSeed)) +
                              (request.Seed ? "" : " (the default; --seed S for another)");
    return design;
}
