#include "study/WorkerCount.h"

#include "study/WorkerThreads.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

std::optional<std::int64_t> WholeNumber(std::string_view text)
{
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string ReadSmallFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

std::optional<int> CpuMaxLimit(std::string_view cpuMax)
{
    while (!cpuMax.empty() && (cpuMax.back() == '\n' || cpuMax.back() == ' '))
        cpuMax.remove_suffix(1);
    const auto space = cpuMax.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    const auto quota = WholeNumber(cpuMax.substr(0, space));
    const auto period = WholeNumber(cpuMax.substr(space + 1));
    if (!quota || !period || *quota <= 0 || *period <= 0)
        return std::nullopt; // "max": no limit
    // Rounded up: a limit of 1.5 CPUs keeps two workers busy three quarters of the time, which is
    // still faster than one.
    const std::int64_t cpus = (*quota + *period - 1) / *period;
    return static_cast<int>(std::min<std::int64_t>(cpus, 1 << 20));
}

std::optional<int> CgroupCpuLimit(std::string_view procSelfCgroup, const std::filesystem::path& root)
{
    // The cgroup v2 line is "0::/path"; cgroup v1 lines have a controller list between the colons.
    std::string path;
    bool found = false;
    std::istringstream lines{std::string(procSelfCgroup)};
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("0::/")) {
            path = line.substr(4);
            found = true;
        }
    if (!found)
        return std::nullopt;
    // A limit on a cgroup above binds every cgroup below it, as Kubernetes sets it on the pod.
    std::optional<int> limit;
    std::filesystem::path dir = root;
    if (const auto below = std::filesystem::path(path).relative_path(); !below.empty())
        dir /= below;
    for (;;) {
        if (const auto cpus = CpuMaxLimit(ReadSmallFile(dir / "cpu.max")))
            limit = limit ? std::min(*limit, *cpus) : *cpus;
        if (dir == root || !dir.has_relative_path() || dir.parent_path() == dir)
            break;
        dir = dir.parent_path();
    }
    return limit;
}

TWorkerCount ChooseWorkerCount(int affinity, std::optional<int> cgroupLimit, std::optional<int> slurmCpusPerTask)
{
    TWorkerCount count{std::max(1, affinity), "affinity"};
    if (cgroupLimit && *cgroupLimit < count.Count)
        count = {std::max(1, *cgroupLimit), "cgroup CPU quota"};
    if (slurmCpusPerTask && *slurmCpusPerTask < count.Count)
        count = {std::max(1, *slurmCpusPerTask), "SLURM_CPUS_PER_TASK"};
    return count;
}

TWorkerCount DefaultWorkerCount()
{
    std::optional<int> cgroup;
#ifndef _WIN32
    const char* testRoot = std::getenv("KORU_TEST_CGROUP_ROOT");
    cgroup = CgroupCpuLimit(ReadSmallFile("/proc/self/cgroup"),
                            testRoot && *testRoot ? std::filesystem::path(testRoot) : "/sys/fs/cgroup");
#endif
    std::optional<int> slurm;
    if (const char* text = std::getenv("SLURM_CPUS_PER_TASK")) {
        // Slurm sets a whole number; anything else is not a limit to go by.
        if (const auto n = WholeNumber(text); n && *n >= 1)
            slurm = static_cast<int>(std::min<std::int64_t>(*n, 1 << 20));
    }
    return ChooseWorkerCount(UsableCpus(), cgroup, slurm);
}
