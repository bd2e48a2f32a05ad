#pragma once
// How many workers a sweep starts when the user does not say: no more than the processors the
// process may really use. A batch scheduler or a container may allow fewer than the machine has,
// and not always through the affinity: Slurm's task/none leaves every CPU in the affinity, and a
// Kubernetes CPU limit is a cgroup quota. koru-sweep and the main window both take this default.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The CPUs a cgroup v2 cpu.max allows ("QUOTA PERIOD", or "max PERIOD" for none), rounded up:
// "150000 100000" allows 2. Nothing for no limit or a text that is not cpu.max.
std::optional<int> CpuMaxLimit(std::string_view cpuMax);

// The smallest cpu.max limit of the process's cgroup and the ones above it, as /proc/self/cgroup
// (`procSelfCgroup`, its text) names it below the cgroup v2 mount `root`. Nothing under cgroup v1
// or without a limit.
std::optional<int> CgroupCpuLimit(std::string_view procSelfCgroup, const std::filesystem::path& root);

struct TWorkerCount {
    int Count;          // at least 1
    std::string Source; // what set it: "affinity", "cgroup CPU quota", "SLURM_CPUS_PER_TASK"
};

// The smallest of the three; a limit that is absent does not count.
TWorkerCount ChooseWorkerCount(int affinity, std::optional<int> cgroupLimit, std::optional<int> slurmCpusPerTask);

// The default for this process: its affinity (UsableCpus() of study/WorkerThreads.h), the cgroup quota of /proc/self/cgroup below
// /sys/fs/cgroup, and SLURM_CPUS_PER_TASK when set. KORU_TEST_CGROUP_ROOT, for tests only, puts
// the cgroup mount elsewhere.
TWorkerCount DefaultWorkerCount();
