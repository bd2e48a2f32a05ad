#pragma once
// A request for a design, as koru-sweep's --design with --samples, --seed and ranges given by
// --vary NAME=START:END, or --points FILE, and as the main window's study choice asks for one.
// Each gives a TSweepDesign that the run walks as it walks a grid. The messages speak koru-sweep's
// options; the window checks its own set-up first and meets only a point list's messages here.
#include "results/ResultsUnits.h"
#include "study/SweepDesign.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TDesignRequest {
    std::optional<TDesignKind> Kind;
    std::optional<std::int64_t> Samples;
    std::optional<std::uint64_t> Seed;
    std::optional<std::string> PointsFile;
    bool Any() const { return Kind || Samples || Seed || PointsFile; }
};

// The values of --design, --samples and --seed; std::invalid_argument with the reason.
TDesignKind ParseDesignKind(std::string_view text);
std::int64_t ParseSamples(std::string_view text);
std::uint64_t ParseSeed(std::string_view text);
// A design's --vary: NAME=START:END, no count; std::invalid_argument with the reason.
TDesignRange ParseDesignRange(std::string_view arg);

struct TDesign {
    std::shared_ptr<const TSweepDesign> Points;
    std::string Description; // what the run says it samples, the seed included
};

// The design the request asks for, over `ranges` (ignored for a point list). std::invalid_argument
// for options that do not go together; EPointListError for a bad point file.
// A point list's values are in `units` (null: the engine's) and converted to the engine's.
TDesign BuildDesign(const TDesignRequest& request, const std::vector<TDesignRange>& ranges,
                    const TResultsUnits* units = nullptr);
