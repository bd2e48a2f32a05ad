/*
 * Turns the command line into a TOptions and reports mistakes as TUsageError. ParseArguments reads
 * the options in one pass, storing simple values at once and noting each code it meets. Values
 * whose meaning depends on other options (--vary, --compare, --units, --unit) are held as text
 * until that pass ends. The combination of options is then judged against the table of modes, and
 * after that the held texts are parsed and checked against each other. Numbers from --vary keep
 * the units the user typed; VaryInEngineUnits is a separate, later step that converts them in
 * place.
 */
#include "Options.h"

#include "engine/ComCreate.h"
#include "study/SweepGrid.h"
#include "study/LoopVariables.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

// One string built from adjacent literals, so each line needs its own \n. The #ifdef inside it
// uses the same macro as the one in LongOptions, which keeps the help and the parser in step when
// registration is left out of a build. Nothing ties the rest of the text to the table: a new
// option has to be added in both.
const char* const Usage =
    "Usage: koru-sweep [options]\n"
    "       koru-sweep [grid or design options] [--shard-header] --merge -o FILE PART...\n"
    "       koru-sweep --compare A.csv B.csv [--tol COLUMN=LIMIT]... [-o FILE]\n"
    "Runs a sweep of the coil-rating engine and writes one line of ten results per point.\n"
    "\n"
    "  --vary NAME=START:END:COUNT  sweep a variable; repeat for nested loops, the first given\n"
    "                               is the outermost. NAME is \"Air Velocity\", \"Dry Bulb On\",\n"
    "                               \"Wet Bulb On\" or \"Suction\" (any case), or vf, dbi, wbi, te.\n"
    "                               Without --vary: Air Velocity from 2 to 5 m/s, 4 values.\n"
    "  --design lhs|random|sobol    instead of a grid, sample --samples N points of the ranges\n"
    "                               given by --vary NAME=START:END (no COUNT): a Latin\n"
    "                               hypercube, independent uniform points, or Sobol' points\n"
    "  --samples N                  the number of points of a design\n"
    "  --seed S                     the seed of lhs and random (0 to 2^64-1; the default is\n"
    "                               fixed and printed); with sobol, a random digital shift\n"
    "  --points FILE                rate the points of a CSV file instead of a grid: a header\n"
    "                               naming the inputs (vf, dbi, wbi, te or full names), then\n"
    "                               one point a line\n"
    "  --summary FILE               print the minimum, mean and maximum of each column of a\n"
    "                               results file, and Pearson's and Spearman's correlation of\n"
    "                               each varied input with each result; CSV with -o. In the\n"
    "                               file's units, or in those of --units and --unit.\n"
    "  --compare A.csv B.csv        pair the lines of two results files by their inputs and show\n"
    "                               each result's largest and mean difference B - A; files of\n"
    "                               different grids are compared on the points they share. With\n"
    "                               -o, a CSV of the differences at every shared point. B is\n"
    "                               converted to A's units, or both to those of --units and\n"
    "                               --unit; the --tol limits are in those units.\n"
    "  --tol COLUMN=LIMIT           with --compare: how far a result may move, in its unit\n"
    "                               (DBo=0.1) or as a percentage of A's value (Qt=0.5%); a column\n"
    "                               without one must match exactly. Repeat for more columns.\n"
    "  --units si|ip                write the results in the engine's units or in lb/hr, cfm,\n"
    "                               fpm, degF and MBh, with the units named in the header;\n"
    "                               every value given (--vary, --points, --solve, --target,\n"
    "                               --need, --at, --max-vf) is read in the same units\n"
    "  --unit COLUMN=UNIT           one column in another unit of its quantity, e.g. Qt=Btu/hr\n"
    "                               or DBo=K (--list-units shows them); repeatable\n"
    "  --file-units si|ip           with --summary or --compare: the units of a file without a\n"
    "                               header line (a shard without --shard-header), which is\n"
    "                               refused without it\n"
    "  --model NAME                 select the engine's coil model\n"
    "  --engine LIBRARY             use the engine served by this shared library\n"
#ifdef KORU_WITH_SETTINGS
    "  --register-engine LIBRARY    register LIBRARY as the engine the program creates, for\n"
    "                               this user, and stop; refused unless an engine can be\n"
    "                               created from it. Without --threading-model Both (or Free,\n"
    "                               Neutral) every later run has one worker\n"
    "  --unregister-engine          remove that registration and stop\n"
#endif
    "  --threading-model MODEL      with --engine or --register-engine: the library's objects may\n"
    "                               live on several threads (Free, Both, Neutral) or only on the\n"
    "                               one that made them (Apartment, the same as none declared)\n"
    "  -o FILE                      results file (default Results.csv; - for standard output)\n"
    "  --jobs N, -j N               calculate with N workers, each with an engine of its own;\n"
    "                               the file is the same as with one. The default is the\n"
    "                               smallest of the processors this process may use (its\n"
    "                               affinity), its cgroup's CPU limit (cpu.max, as a container\n"
    "                               or a Kubernetes limit sets it) and SLURM_CPUS_PER_TASK when\n"
    "                               set. An engine that does not declare that it may be used\n"
    "                               from several threads gets one. The run says how many.\n"
    "  --shard K/N                  run the K-th of N contiguous slices of the grid's points;\n"
    "                               the files of shards 1 to N joined in order are the file of\n"
    "                               the whole grid. Only shard 1 has the header line.\n"
    "  --shard-header               give every shard's file the header line\n"
    "  --resume                     continue the file that an interrupted run of the same grid,\n"
    "                               shard, model and engine left; any other file is refused and\n"
    "                               left as it is\n"
    "  --merge PART...              check the files of shards 1 to N of the grid the options\n"
    "                               give, named in shard order, and join them into -o FILE;\n"
    "                               with --shard-header every part has the header. A part that\n"
    "                               is missing, incomplete, out of order or of another grid is\n"
    "                               refused with status 2, and no file is written.\n"
    "  --dry-run                    show the number of points and the expected size of the\n"
    "                               results file (with --resume: whether and where the file would\n"
    "                               be continued), and stop\n"
    "  --list-units                 list every engineering unit the program offers and stop\n"
    "  --list-models                list the engine's coil models with their data and their\n"
    "                               rating at 2.5 m/s, DBi 27, WBi 19, te 5, and stop\n"
    "  --solve NAME=LOW:HIGH        at every point of the grid, find the value of input NAME\n"
    "                               (vf, dbi, wbi, te; not one that is varied) between LOW and\n"
    "                               HIGH at which --target is met, and write the point's line\n"
    "                               rated there\n"
    "  --target COLUMN=VALUE        with --solve: the result (Qt, Qs, DBo or WBo) and its value\n"
    "  --select                     rank the catalogue's coils that meet every --need at the\n"
    "                               --at conditions, each at the lowest face velocity that\n"
    "                               does, and stop (CSV with -o)\n"
    "  --need COLUMN=VALUE          with --select: Qt or Qs of at least VALUE kW; repeatable\n"
    "  --at dbi=D,wbi=W,te=T        with --select: entering air and suction (default 27/19/5)\n"
    "  --max-vf V                   with --select: highest face velocity, m/s (default 2.5,\n"
    "                               against condensate blown off a wet coil)\n"
    "  --help                       show this text\n"
    "  --version                    show the version\n"
    "\n"
    "The built-in engine rates face velocities from 0.5 to 5 m/s, entering dry bulbs from 5 to\n"
    "45 C, wet bulbs up to 32 C and suction temperatures from -15 to 20 C, where its accuracy is\n"
    "checked; a point outside, or one whose wet surface would fall below 0 C (frost), is a\n"
    "calculation error with the engine's reason.\n"
    "Ctrl-C or SIGTERM ends the run after the point in hand, with every line done written;\n"
    "--resume goes on from there.\n"
    "Exit status: 0 done, 1 the engine reported a calculation error or a solve did not reach its\n"
    "target, 2 bad arguments, a bad --points, --summary or --compare file, a file that --resume\n"
    "cannot continue, or an -o that is a folder, 3 failure, 130 or 143 stopped by SIGINT or SIGTERM. --compare: 0 every\n"
    "shared point within the tolerances, 1 some outside. --select: 0 a coil meets the need, 1\n"
    "none does.\n"
    "\n"
    "Examples:\n"
    "  koru-sweep --vary vf=2:5:4 --vary dbi=25:35:5 -o grid.csv\n"
    "  koru-sweep --design lhs --samples 200 --seed 7 --vary vf=1.5:4.5 --vary te=3:9 -o lhs.csv\n"
    "  koru-sweep --units ip --vary vf=393.7:590.6:3 --vary dbi=77:86:3 -o grid-ip.csv\n"
    "  koru-sweep --summary lhs.csv\n"
    "  koru-sweep --vary vf=2:5:7 --vary dbi=25:35:5 -o fine.csv\n"
    "  koru-sweep --compare grid.csv fine.csv --tol Qt=0.5% --tol DBo=0.1 -o diff.csv\n"
    "  printf 'vf,dbi\\n2.5,27\\n3.5,30\\n' > points.csv; koru-sweep --points points.csv -o list.csv\n"
    "  koru-sweep --list-models\n"
    "  koru-sweep --vary dbi=25:35:11 --solve vf=0.5:5 --target Qt=45 -o vf-for-45kW.csv\n"
    "  koru-sweep --select --need Qt=45 --need Qs=30 --at dbi=27,wbi=19,te=5 --max-vf 2.5\n";

namespace {

// The upper limit given to ParsePositive for --jobs, so a mistyped number is refused as a usage
// error.
constexpr std::int64_t MaxJobs = 1024;

// One explicit "+" is allowed before any number, as "-" is; std::from_chars takes neither "+"
// nor a second sign after it.
std::string_view WithoutPlus(std::string_view text)
{
    // "+5" becomes "5". A lone "+", "++5" and "+-5" come back unchanged, and std::from_chars then
    // fails on the plus sign, so the callers refuse them like any other bad number.
    if (text.size() > 1 && text[0] == '+' && text[1] != '+' && text[1] != '-')
        return text.substr(1);
    return text;
}

// `what` and `arg` serve only the message: the part being read ("start" or "end") and the whole
// --vary text.
double ParseNumber(std::string_view text, std::string_view what, std::string_view arg)
{
    double value = 0;
    const std::string_view digits = WithoutPlus(text);
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // std::from_chars stops at the first character it cannot use and still reports success, so
    // "2.5x" is caught by comparing ptr with the end. It also accepts "inf" and "nan", which is
    // why the value must be finite as well. A number too large for a double, such as 1e999, comes
    // back as an error code and gets the same message.
    if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size() || !std::isfinite(value))
        throw TUsageError("--vary " + std::string(arg) + ": " + std::string(what) + " \"" + std::string(text) +
                          "\" is not a number");
    return value;
}

// Reads into a long long, wider than the result, so that a count just above the limit, 2147483648,
// is still read as a number and can be called out of range.
std::int32_t ParseCount(std::string_view text, std::string_view arg)
{
    constexpr long long Max = INT32_MAX;
    const std::string range = "a count is a whole number from 1 to " + std::to_string(Max);
    const std::string_view digits = WithoutPlus(text);
    long long value = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Overflow is let through here on purpose. For twenty nines std::from_chars consumes every
    // digit and reports result_out_of_range, so the text is a whole number and the next test gives
    // the fitting message. "4.5" stops at the point and "abc" at its first letter, and both are
    // refused here as not whole.
    if (digits.empty() || ptr != digits.data() + digits.size() || (ec != std::errc() && ec != std::errc::result_out_of_range))
        throw TUsageError("--vary " + std::string(arg) + ": count \"" + std::string(text) + "\" is not a whole number; " +
                          range);
    // Zero and negative counts end here too. After an overflow `value` is still 0, as
    // std::from_chars leaves it untouched, so it must not be used without this test.
    if (ec == std::errc::result_out_of_range || value < 1 || value > Max)
        throw TUsageError("--vary " + std::string(arg) + ": count \"" + std::string(text) + "\" is out of range; " +
                          range);
    return static_cast<std::int32_t>(value);
}

// Codes of the options without a one-letter form.
enum : int {
    // Starting at 256 keeps these codes clear of every one-byte character: the short options 'h',
    // 'o' and 'j', and the ':' and '?' that getopt_long returns for errors. The test for an option
    // that takes no value also relies on optVary being the lowest of them.
    optVary = 256,
    optModel,
    optEngine,
    optRegisterEngine,
    optUnregisterEngine,
    optThreadingModel,
    optShard,
    optShardHeader,
    optResume,
    optDryRun,
    optMerge,
    optListUnits,
    optVersion,
    optListModels,
    optSolve,
    optTarget,
    optSelect,
    optNeed,
    optAt,
    optMaxVf,
    optDesign,
    optSamples,
    optSeed,
    optPoints,
    optSummary,
    optCompare,
    optTol,
    optUnits,
    optUnit,
    optFileUnits,
};

// The last column is what getopt_long returns. --output, --jobs and --help return the letters of
// their short forms, so both spellings reach the same case and "-o a --output b" counts as given
// twice. --merge takes no value because its parts are operands. The entry of nulls must stay last:
// getopt_long and the loops over this table stop there.
const option LongOptions[] = {
    {"vary", required_argument, nullptr, optVary},
    {"model", required_argument, nullptr, optModel},
    {"engine", required_argument, nullptr, optEngine},
#ifdef KORU_WITH_SETTINGS
    {"register-engine", required_argument, nullptr, optRegisterEngine},
    {"unregister-engine", no_argument, nullptr, optUnregisterEngine},
#endif
    {"threading-model", required_argument, nullptr, optThreadingModel},
    {"output", required_argument, nullptr, 'o'},
    {"jobs", required_argument, nullptr, 'j'},
    {"shard", required_argument, nullptr, optShard},
    {"shard-header", no_argument, nullptr, optShardHeader},
    {"resume", no_argument, nullptr, optResume},
    {"dry-run", no_argument, nullptr, optDryRun},
    {"merge", no_argument, nullptr, optMerge},
    {"list-units", no_argument, nullptr, optListUnits},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, optVersion},
    {"list-models", no_argument, nullptr, optListModels},
    {"solve", required_argument, nullptr, optSolve},
    {"target", required_argument, nullptr, optTarget},
    {"select", no_argument, nullptr, optSelect},
    {"need", required_argument, nullptr, optNeed},
    {"at", required_argument, nullptr, optAt},
    {"max-vf", required_argument, nullptr, optMaxVf},
    {"design", required_argument, nullptr, optDesign},
    {"samples", required_argument, nullptr, optSamples},
    {"seed", required_argument, nullptr, optSeed},
    {"points", required_argument, nullptr, optPoints},
    {"summary", required_argument, nullptr, optSummary},
    {"compare", required_argument, nullptr, optCompare},
    {"tol", required_argument, nullptr, optTol},
    {"units", required_argument, nullptr, optUnits},
    {"unit", required_argument, nullptr, optUnit},
    {"file-units", required_argument, nullptr, optFileUnits},
    {nullptr, 0, nullptr, 0},
};

// The option as the user wrote it, for messages: "--jobs", "-j".
std::string OptionName(int code)
{
    // Two spellings share one code, so each gets one fixed name in messages. 'o' is caught before
    // the table, which would give "--output"; 'j' goes through the table and is shown as "--jobs".
    if (code == 'o')
        return "-o";
    for (const option* o = LongOptions; o->name; ++o)
        if (o->val == code)
            return std::string("--") + o->name;
    // Reached for a code that has no entry in the table, so the cast is meant for a plain letter.
    return std::string("-") + static_cast<char>(code);
}

// getopt_long's own message for an abbreviation that begins more than one long option, which it
// only prints itself (opterr) in a form we cannot take over: "option '--li' is ambiguous;
// possibilities: '--list-models' '--list-units'". Empty when `arg` is not one.
std::string AmbiguousOption(const std::string& arg)
{
    // A bare "--" is the end-of-options mark. With an empty name it would match every entry in the
    // table.
    if (!arg.starts_with("--") || arg.size() == 2)
        return {};
    // The name ends at "=", so "--li=3" is looked up as "li".
    const std::string name = arg.substr(2, arg.find('=') == std::string::npos ? std::string::npos : arg.find('=') - 2);
    std::vector<std::string> candidates;
    for (const option* o = LongOptions; o->name; ++o) {
        // A full name is no abbreviation, even when longer names begin with it: "--unit" is exact
        // although "--units" and "--unit-" style names would also match, and "--shard" is exact
        // beside "--shard-header".
        if (name == o->name)
            return {};
        if (std::string_view(o->name).starts_with(name))
            candidates.push_back(std::string("'--") + o->name + "'");
    }
    // With one candidate getopt_long accepts the abbreviation itself, and with none the option is
    // unknown; neither is ambiguous.
    if (candidates.size() < 2)
        return {};
    // Alphabetical order makes the message independent of the table's, where --list-units stands
    // before --list-models.
    std::sort(candidates.begin(), candidates.end());
    std::string text = "option '--" + name + "' is ambiguous; possibilities:";
    for (const std::string& c : candidates)
        text += " " + c;
    return text;
}

// The modes, and what each takes besides its own option; a mode given with any other option,
// another mode included, is refused.
struct TMode {
    int Code;
    // The refusal message lists these in the order given here, so the order is what the user
    // reads.
    std::vector<int> Takes;
};

// Must return a reference to one shared vector. RefuseOptionsOfOtherModes takes begin() and end()
// from separate calls, and with a copy per call those iterators would belong to different vectors.
const std::vector<TMode>& Modes()
{
    // Options that end the parsing at once, such as --list-units, have no entry, since the table
    // is consulted after the parsing. --solve and --design have none either: they shape a sweep or
    // a merge and are not modes. --register-engine can stay without an #ifdef, because its code
    // does not turn up when LongOptions lacks it.
    static const std::vector<TMode> modes{
        {optRegisterEngine, {optThreadingModel}},
        {optListModels, {optEngine, optThreadingModel}},
        {optSelect, {optNeed, optAt, optMaxVf, 'o', optUnits, optUnit, optEngine, optThreadingModel}},
        {optSummary, {'o', 'j', optUnits, optUnit, optFileUnits}},
        {optCompare, {'o', 'j', optUnits, optUnit, optTol, optFileUnits}},
        {optMerge, {optVary, optDesign, optSamples, optSeed, optPoints, optModel, optEngine, optThreadingModel, optShardHeader,
                    'o', optSolve, optTarget, optUnits, optUnit}},
    };
    return modes;
}

// Options that only some mode takes: a sweep refuses them.
bool OnlyInAMode(int code)
{
    // Each code named here must be in the Takes of at least one mode. RefuseOptionsOfOtherModes
    // calls front() on the list of modes that take it, and that list may not be empty.
    return code == optNeed || code == optAt || code == optMaxVf || code == optTol || code == optFileUnits;
}

// `given`: the codes of the options given, each once, in their order.
void RefuseOptionsOfOtherModes(const std::vector<int>& given)
{
    // The first mode on the command line names the mistake: "--summary goes without --select".
    const auto first = std::find_first_of(given.begin(), given.end(), Modes().begin(), Modes().end(),
                                          [](int code, const TMode& mode) { return code == mode.Code; });
    if (first != given.end()) {
        // `first` points into `given`, not into the table, so the mode is looked up by its code.
        // The search cannot fail, as the same table has just matched that code.
        const TMode& mode = *std::find_if(Modes().begin(), Modes().end(), [&](const TMode& m) { return m.Code == *first; });
        std::string takes;
        // Joins the names with commas and a last "and": for --compare this gives "-o, --jobs,
        // --units, --unit, --tol and --file-units". A single name gets no separator, because i ==
        // 0 is tested first.
        for (std::size_t i = 0; i < mode.Takes.size(); ++i)
            takes += (i == 0 ? "" : i + 1 == mode.Takes.size() ? " and " : ", ") + OptionName(mode.Takes[i]);
        // No mode's Takes holds the code of another mode, so a second mode is refused by the same
        // test. "--summary a.csv --select" gives "--summary goes without --select: it takes -o,
        // --jobs, --units, --unit and --file-units". The first unfit option in command-line order
        // is the one reported.
        for (int code : given)
            if (code != mode.Code && std::find(mode.Takes.begin(), mode.Takes.end(), code) == mode.Takes.end())
                throw TUsageError(OptionName(mode.Code) + " goes without " + OptionName(code) + ": it takes " +
                                  (takes.empty() ? "no other option" : takes));
        return;
    }
    // No mode was given, so this is a sweep, and the remaining question is whether an option needs
    // a mode to mean something.
    for (int code : given) {
        if (!OnlyInAMode(code))
            continue;
        // For --tol the list is --compare alone; for --file-units it is --summary and --compare,
        // giving "goes with --summary or --compare". The message names the first and the last
        // entry, which is enough while no such option belongs to more than two modes.
        std::vector<std::string> with;
        for (const TMode& mode : Modes())
            if (std::find(mode.Takes.begin(), mode.Takes.end(), code) != mode.Takes.end())
                with.push_back(OptionName(mode.Code));
        throw TUsageError(OptionName(code) + " goes with " + with.front() + (with.size() > 1 ? " or " + with.back() : ""));
    }
}

// Options that may be given more than once, each adding to the others.
bool Repeatable(int code)
{
    // This allows the option to be repeated, not its subject. Two --tol or --unit for one column,
    // or two --vary for one variable of a grid, are refused separately in ParseArguments.
    return code == optVary || code == optNeed || code == optTol || code == optUnit;
}

} // namespace

// Bridges two numberings: --vary counts loop variables, while units are kept per results column.
// The index is not checked, so a negative one from LoopVariableIndex must have been refused
// before, as ParseVary does.
int VariableColumn(int index)
{
    return InputColumn(SweepVariableInfo[static_cast<std::size_t>(index)].Input);
}

// Changes the stored ends in place, so it must run once: a second call would convert values that
// are already converted. With --units ip a start of vf=393.7, in fpm, becomes about 2 m/s. Count
// has no unit and stays as it is.
void VaryInEngineUnits(TOptions& options)
{
    for (auto& vary : options.Vary) {
        vary.Start = EngineValue(options, VariableColumn(vary.Index), vary.Start);
        vary.End = EngineValue(options, VariableColumn(vary.Index), vary.End);
    }
    // ParseArguments fills Vary for a grid and Ranges for a design, so one of the two loops
    // normally has nothing to do.
    for (auto& range : options.Ranges) {
        range.Start = EngineValue(options, VariableColumn(range.Index), range.Start);
        range.End = EngineValue(options, VariableColumn(range.Index), range.End);
    }
}

// Splits at the first "=" and then at exactly two colons. For "vf=2:5:4" the range is "2:5:4" with
// colons at 1 and 3, which gives start 2, end 5 and count 4; the step is (5 - 2) / 3 = 1, for the
// values 2, 3, 4 and 5.
TOptions::TVary ParseVary(const std::string& arg)
{
    const auto eq = arg.find('=');
    if (eq == std::string::npos)
        throw TUsageError("--vary " + arg + ": expected NAME=START:END:COUNT");
    TOptions::TVary vary{};
    vary.Index = LoopVariableIndex(std::string_view(arg).substr(0, eq));
    // Has to come before any use of Index, which later serves as an array subscript.
    if (vary.Index < 0)
        throw TUsageError("--vary " + arg + ": unknown variable \"" + arg.substr(0, eq) +
                          "\" (use vf, dbi, wbi, te or a full name)");
    const std::string_view range = std::string_view(arg).substr(eq + 1);
    const auto c1 = range.find(':');
    // A missing first colon is passed on as npos, so the single test of c2 below covers a range
    // with no colon as well as one with a single colon.
    const auto c2 = c1 == std::string_view::npos ? c1 : range.find(':', c1 + 1);
    // The second search refuses a third colon. Without it the count of "2:5:4:1" would be read as
    // "4:1" and blamed for not being a whole number.
    if (c2 == std::string_view::npos || range.find(':', c2 + 1) != std::string_view::npos)
        throw TUsageError("--vary " + arg + ": expected NAME=START:END:COUNT");
    vary.Start = ParseNumber(range.substr(0, c1), "start", arg);
    vary.End = ParseNumber(range.substr(c1 + 1, c2 - c1 - 1), "end", arg);
    vary.Count = ParseCount(range.substr(c2 + 1), arg);
    // Finite ends can still be too far apart for a double: the step, or the values it gives, would
    // be written as "inf" or "nan".
    const double step = vary.Count > 1 ? (vary.End - vary.Start) / static_cast<double>(vary.Count - 1) : 0.0;
    // For -1e308:1e308:3 the difference of 2e308 is already infinite. The last value is computed
    // again from the step because rounding can carry it past the largest double even when the step
    // is finite. A count of 1 has step 0, which avoids dividing by zero and leaves just START to
    // test.
    if (!std::isfinite(step) || !std::isfinite(static_cast<double>(vary.Count - 1) * step + vary.Start))
        throw TUsageError("--vary " + arg + ": the values from START to END are beyond what a number can hold");
    return vary;
}

// Throws TUsageError for the first mistake found. GNU getopt_long reorders argv as it goes, moving
// operands behind the options, so in "--compare A.csv B.csv --tol Qt=0.5%" the --tol is still read
// although B.csv stands before it.
TOptions ParseArguments(int argc, char** argv)
{
    TOptions options;
    // getopt_long keeps its place in globals: start afresh (0 also resets GNU's own state).
    optind = 0;
    // Keeps getopt_long from printing its own messages; the cases for ':' and the default below
    // word them instead.
    opterr = 0;
    // A --vary is a grid's START:END:COUNT or a design's START:END, which only all the options tell.
    std::vector<std::string> varies;
    // --compare takes two files: the first is its value, the second the next operand.
    std::optional<std::string> compare;
    // --unit COLUMN=UNIT changes one column of the --units set, wherever each is given.
    std::optional<std::string> unitsSet;
    std::vector<std::string> columnUnits;
    // Each code once, in command-line order. It serves the test for repeated values during the
    // loop and RefuseOptionsOfOtherModes after it, which relies on the order to name the first
    // mode.
    std::vector<int> given;
    for (;;) {
        // The leading ':' makes getopt_long return ':' for a missing value. Without it that
        // mistake would come back as '?', the same as an unknown option.
        const int code = getopt_long(argc, argv, ":ho:j:", LongOptions, nullptr);
        if (code == -1)
            break;
        // optarg is null for an option without a value, and a std::string must not be built from a
        // null pointer.
        const std::string value = optarg ? optarg : "";
        // The last of two values would win unseen: one of them is a mistake.
        if (optarg && std::find(given.begin(), given.end(), code) != given.end() && !Repeatable(code))
            throw TUsageError(OptionName(code) + " given twice");
        // The error results '?' and ':' are not options and stay out of the list. A flag such as
        // --resume may be repeated: the test above looks at options with a value, and here the
        // flag is recorded once.
        if (code > 0 && code != '?' && code != ':' && std::find(given.begin(), given.end(), code) == given.end())
            given.push_back(code);
        switch (code) {
        // The four cases that return from inside the loop skip everything after them, including
        // the checks below it. "--help --bogus" therefore shows the help, while "--bogus --help"
        // fails on the unknown option first.
        case 'h':
            options.Help = true;
            return options;
        case optVersion:
            options.Version = true;
            return options;
        case optListUnits:
            options.ListUnits = true;
            return options;
        case optUnregisterEngine:
            options.UnregisterEngine = true;
            return options;
        case optRegisterEngine:
            options.RegisterLibrary = value;
            break;
        case optVary:
            varies.push_back(value);
            break;
        case optModel:
            options.Model = value;
            break;
        case optEngine:
            options.Engine = value;
            break;
        case optThreadingModel:
            options.ThreadingModel = CanonicalThreadingModel(value);
            // An unknown model comes back as an empty string. Refusing it here leaves an empty
            // ThreadingModel free to mean that none was given, which the check near the end
            // depends on.
            if (options.ThreadingModel.empty())
                throw TUsageError("--threading-model: \"" + value +
                                  "\" is not a threading model (Apartment, Free, Both or Neutral)");
            break;
        case 'o':
            options.Output = value;
            // Output has a default name, so its value cannot show whether -o was used. Compare
            // writes its CSV of differences only when this flag is set.
            options.OutputGiven = true;
            break;
        case 'j':
            try {
                // The helpers that parse values throw std::invalid_argument without knowing the
                // option. It is caught and thrown again as TUsageError with the option's name in
                // front, here and in the cases below that do the same.
                options.Jobs = ParsePositive(value, MaxJobs);
            } catch (const std::invalid_argument& e) {
                throw TUsageError(std::string("--jobs: ") + e.what());
            }
            break;
        case optShard:
            try {
                options.Shard = ParseShard(value);
            } catch (const std::invalid_argument& e) {
                throw TUsageError(std::string("--shard: ") + e.what());
            }
            break;
        case optShardHeader:
            options.ShardHeader = true;
            break;
        case optResume:
            options.Resume = true;
            break;
        case optDryRun:
            options.DryRun = true;
            break;
        case optListModels:
            options.ListModels = true;
            break;
        case optSolve:
            options.Solve = value;
            break;
        case optTarget:
            options.Target = value;
            break;
        case optSelect:
            options.Select = true;
            break;
        case optNeed:
            options.Needs.push_back(value);
            break;
        case optAt:
            options.At = value;
            break;
        case optMaxVf:
            options.MaxVf = value;
            break;
        case optMerge:
            options.Merge = true;
            break;
        case optDesign:
        case optSamples:
        case optSeed:
            try {
                // The three design options share one catch, so OptionName(code) supplies whichever
                // name belongs in the message.
                if (code == optDesign)
                    options.Design.Kind = ParseDesignKind(value);
                else if (code == optSamples)
                    options.Design.Samples = ParseSamples(value);
                else
                    options.Design.Seed = ParseSeed(value);
            } catch (const std::invalid_argument& e) {
                throw TUsageError(OptionName(code) + ": " + e.what());
            }
            break;
        case optPoints:
            options.Design.PointsFile = value;
            break;
        case optSummary:
            options.Summary = value;
            break;
        case optCompare:
            compare = value;
            break;
        case optTol:
            try {
                const auto [column, tolerance] = ParseCompareTolerance(value);
                // --tol may be repeated, so the same column twice has to be caught here or the
                // later limit would silently win. The error is thrown as std::invalid_argument to
                // pick up the "--tol " prefix from the catch below. A column left without a value
                // is compared exactly.
                if (options.Tolerances[static_cast<std::size_t>(column)])
                    throw std::invalid_argument(std::string(ResultsColumns[static_cast<std::size_t>(column)].Name) +
                                                " given twice");
                options.Tolerances[static_cast<std::size_t>(column)] = tolerance;
            } catch (const std::invalid_argument& e) {
                throw TUsageError(std::string("--tol ") + e.what());
            }
            break;
        case optUnits:
            unitsSet = value;
            break;
        case optUnit:
            columnUnits.push_back(value);
            break;
        case optFileUnits:
            try {
                // Can be resolved at once, unlike --units, because --unit does not alter this set.
                options.FileUnits = ResultsUnitsSet(value);
            } catch (const std::invalid_argument& e) {
                throw TUsageError(std::string("--file-units: ") + e.what());
            }
            break;
        case ':':
            // getopt_long leaves the code of the option without a value in optopt, for long
            // options too, so "-j" at the end of the line gives "--jobs needs a value".
            throw TUsageError(OptionName(optopt) + " needs a value");
        default: {
            // An unknown or ambiguous option, or a value given to one that takes none.
            const std::string given = argv[optind - 1];
            // Asked before the other explanations, because getopt_long returns '?' for an
            // abbreviation with several matches just as it does for an unknown option.
            if (const std::string ambiguous = AmbiguousOption(given); !ambiguous.empty())
                throw TUsageError(ambiguous);
            // For "--resume=yes" optopt holds the option's own code, 256 or above, which no letter
            // can reach. "--help=x" has the code 'h' instead and falls through to the message
            // below, which quotes the argument whole.
            if (optopt >= optVary)
                throw TUsageError(OptionName(optopt) + " takes no value");
            const std::string last = argv[optind - 1];
            // An unknown long option has no letter to show, so its whole argument is quoted. The
            // range limits the cast to ASCII: one byte of a longer UTF-8 character would be
            // unreadable by itself.
            const bool shortOption = optopt > 0 && optopt < 128 && !last.starts_with("--");
            throw TUsageError("unknown argument \"" + (shortOption ? std::string("-") + static_cast<char>(optopt) : last) +
                              "\"");
        }
        }
    }
    // Needs the complete list, so it waits for the end of the loop. It runs before the held values
    // are parsed, so an unfit combination is reported ahead of mistakes in those values.
    RefuseOptionsOfOtherModes(given);
    // After the loop optind is the first operand. These are the parts of --merge, the second file
    // of --compare, or arguments that nothing in this function uses.
    for (int i = optind; i < argc; ++i)
        options.Operands.emplace_back(argv[i]);
    // With neither option Units stays unset, which is different from SI: a comparison then reports
    // in the units of file A.
    if (unitsSet || !columnUnits.empty()) {
        try {
            // --unit without --units starts from the SI set. The base set must be in place before
            // the loop below, so that "--unit Qt=Btu/hr --units ip" gives the same result as the
            // other order.
            options.Units = unitsSet ? ResultsUnitsSet(*unitsSet) : TResultsUnits::Si();
        } catch (const std::invalid_argument& e) {
            throw TUsageError(std::string("--units: ") + e.what());
        }
        std::array<bool, ResultsColumnCount> given{};
        for (const std::string& spec : columnUnits) {
            try {
                SetResultsColumnUnit(*options.Units, spec);
            } catch (const std::invalid_argument& e) {
                throw TUsageError(std::string("--unit ") + e.what());
            }
            const int column = ResultsColumnIndex(spec.substr(0, spec.find('=')));
            // Without this test a second --unit for the same column would replace the first
            // unseen. The flags are kept per column, so different columns can each have their own
            // --unit.
            if (given[static_cast<std::size_t>(column)])
                throw TUsageError("--unit: " + std::string(ResultsColumns[static_cast<std::size_t>(column)].Name) + " given twice");
            given[static_cast<std::size_t>(column)] = true;
        }
    }
    if (compare) {
        if (options.Operands.empty())
            throw TUsageError("--compare needs two results files: --compare A.csv B.csv");
        // The order matters: RunCompare takes the first as A and the second as B, and the
        // differences are B - A.
        options.Compare = std::array<std::string, 2>{*compare, options.Operands.front()};
        // The second file has been used, so what stays in Operands is surplus to the comparison.
        options.Operands.erase(options.Operands.begin());
    }
    for (const std::string& vary : varies) {
        // Can be decided only now, as --design may follow --vary on the command line. A grid's
        // range needs its COUNT and ParseVary refuses one without it; a design's range goes to
        // ParseDesignRange.
        if (!options.Design.Any()) {
            options.Vary.push_back(ParseVary(vary));
            continue;
        }
        try {
            options.Ranges.push_back(ParseDesignRange(vary));
        } catch (const std::invalid_argument& e) {
            throw TUsageError(e.what());
        }
    }

    // Compares the variables by index, not by the text typed, so vf and "Air Velocity" count as
    // the same one. Each pair is looked at once, and a grid with a single --vary or none passes
    // straight through.
    for (std::size_t a = 0; a < options.Vary.size(); ++a)
        for (std::size_t b = a + 1; b < options.Vary.size(); ++b)
            if (options.Vary[a].Index == options.Vary[b].Index)
                throw TUsageError("--vary: \"" + DefaultLoopVariables()[options.Vary[a].Index].Name + "\" given twice");
    // Catches an explicit empty value, as in -o "", since the default name is not empty.
    if (options.Output.empty())
        throw TUsageError("-o needs a file name");
    if (options.Resume && options.Output == "-")
        throw TUsageError("--resume needs a results file; standard output cannot be continued");
    // The table of modes lets --threading-model stand beside --list-models, --select and --merge,
    // but it describes a library, so one must be named there too.
    if (!options.ThreadingModel.empty() && !options.Engine && !options.RegisterLibrary)
        throw TUsageError("--threading-model goes with --engine or --register-engine");
    return options;
}
