// The default worker count: cpu.max texts, the cgroup tree above the process, and the smallest limit.
#include "FileBytes.h"
#include "TempDir.h"
#include "study/WorkerCount.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(WorkerCount, CpuMaxTexts)
{
    struct TCase {
        const char* Text;
        std::optional<int> Cpus;
    } cases[] = {
        {"max 100000\n", std::nullopt}, // no quota
        {"200000 100000\n", 2},
        {"150000 100000\n", 2}, // 1.5 CPUs: two workers, not one
        {"50000 100000", 1},    // below one CPU still gets one worker
        {"100000 100000", 1},
        {"800000 50000\n", 16},
        {"", std::nullopt}, // no such file
        {"max", std::nullopt},
        {"abc 100000", std::nullopt},
        {"0 100000", std::nullopt},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CpuMaxLimit(c.Text), c.Cpus) << '"' << c.Text << '"';
}

TEST(WorkerCount, CgroupLimitIsTheSmallestOnThePathToTheRoot)
{
    TTempDir root;
    const std::filesystem::path pod = root.Path() / "kubepods.slice" / "pod1";
    std::filesystem::create_directories(pod / "container");
    Spit((root.Path() / "kubepods.slice" / "cpu.max").string(), "max 100000\n");
    Spit((pod / "cpu.max").string(), "300000 100000\n");
    Spit((pod / "container" / "cpu.max").string(), "max 100000\n");
    const std::string self = "0::/kubepods.slice/pod1/container\n";
    // The pod's limit binds its container, whose own cpu.max says "max".
    EXPECT_EQ(CgroupCpuLimit(self, root.Path()), 3);
    Spit((pod / "container" / "cpu.max").string(), "500000 100000\n");
    EXPECT_EQ(CgroupCpuLimit(self, root.Path()), 3);
    Spit((pod / "container" / "cpu.max").string(), "100000 100000\n");
    EXPECT_EQ(CgroupCpuLimit(self, root.Path()), 1);
    // cgroup v1 lines name controllers; only the v2 line counts, and none means no limit.
    EXPECT_EQ(CgroupCpuLimit("4:cpu,cpuacct:/kubepods.slice/pod1/container\n", root.Path()), std::nullopt);
    EXPECT_EQ(CgroupCpuLimit("0::/elsewhere\n", root.Path()), std::nullopt);
    // A container with a cgroup namespace sees itself as "/" with its limit at the root.
    Spit(root / "cpu.max", "200000 100000\n");
    EXPECT_EQ(CgroupCpuLimit("0::/\n", root.Path()), 2);
}

TEST(WorkerCount, SmallestLimitWinsAndSaysWhich)
{
    struct TCase {
        int Affinity;
        std::optional<int> Cgroup, Slurm;
        int Count;
        const char* Source;
    } cases[] = {
        {32, std::nullopt, std::nullopt, 32, "affinity"},
        {32, 4, std::nullopt, 4, "cgroup CPU quota"},
        {32, std::nullopt, 8, 8, "SLURM_CPUS_PER_TASK"},
        {32, 4, 8, 4, "cgroup CPU quota"},
        {32, 8, 2, 2, "SLURM_CPUS_PER_TASK"},
        {2, 4, 8, 2, "affinity"}, // limits above the affinity do not add processors
        {0, std::nullopt, std::nullopt, 1, "affinity"},
    };
    for (const TCase& c : cases) {
        const TWorkerCount got = ChooseWorkerCount(c.Affinity, c.Cgroup, c.Slurm);
        EXPECT_EQ(got.Count, c.Count) << c.Affinity;
        EXPECT_EQ(got.Source, c.Source) << c.Affinity;
    }
}
