// The cost of saving a batch of settings (the main window's sweep set-up: 14 values) into a large
// settings file shared with other programs, against the least any save of that file can cost: read
// it, change one line, write it back through the same writer. Both run alternately on the same
// file, so that the disk and the machine's load weigh on both alike, each in a process of its own.
//
//   bench_settings_save [--megabytes N] [--rounds N] [--max-ratio X]
//
// Prints the median of each, elapsed and processor time, and their ratios; with --max-ratio, exits 1
// when the ratio of elapsed times is above it.
#include "support/RegistryIni.h"
#include "support/SafeWriter.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using TClock = std::chrono::steady_clock;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Other programs' sections, as a long-used shared file has them, with ours in the middle.
std::string SettingsFile(std::size_t bytes)
{
    std::string text = "; Corvane settings\r\n";
    const std::string marker = "[Software\\Corvane\\KoruControl\\ControlForm]\r\nLeft=10\r\nTop=10\r\nBenchMarker=0\r\n\r\n";
    bool placed = false;
    for (int program = 0; text.size() < bytes; ++program) {
        if (!placed && text.size() >= bytes / 2) {
            text += marker;
            placed = true;
        }
        text += "[Software\\Vendor" + std::to_string(program % 37) + "\\Program" + std::to_string(program) + "\\Form]\r\n";
        for (int v = 0; v < 12; ++v)
            text += "Value" + std::to_string(v) + "=C:\\Data\\Project " + std::to_string(program * 12 + v) + "\\run.csv\r\n";
        text += "\r\n";
    }
    return text;
}

// The sweep set-up as the main window saves it: one store, 14 values, one UpdateFile.
void SaveSetup(int round)
{
    TRegistryIniFile store(QStringLiteral("Software\\Corvane\\KoruControl"));
    const QString section = QStringLiteral("ControlForm");
    store.WriteString(section, QStringLiteral("SweepNesting"), QStringLiteral("Vfi,te,DBi,WBi"));
    for (const char* input : {"Vfi", "te", "DBi", "WBi"}) {
        store.WriteString(section, QString::fromLatin1(input) + "Start", QString::number(round % 7 + 0.5));
        store.WriteString(section, QString::fromLatin1(input) + "End", QString::number(round % 11 + 20.25));
        store.WriteInteger(section, QString::fromLatin1(input) + "Count", round % 13 + 2);
    }
    store.WriteString(section, QStringLiteral("DataFileName"), QStringLiteral("run%1").arg(round));
    store.UpdateFile();
}

// The floor: one line changed by hand and the whole file written back.
void ReadModifyWrite(const std::string& path, int round)
{
    std::string text = ReadAll(path);
    const std::string name = "\r\nBenchMarker=";
    const std::size_t at = text.find(name);
    if (at == std::string::npos) {
        std::fprintf(stderr, "the marker line is gone\n");
        std::exit(2);
    }
    const std::size_t start = at + name.size(), end = text.find("\r\n", start);
    text.replace(start, end - start, std::to_string(round));
    SaveFile(path, text);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

// Each save in a process of its own, forked from this one before it has read the file: a program
// saves its settings from whatever state its memory is in, and two saves in one process would
// each find the memory the other one freed, or not, as it happened to leave it. Elapsed and
// processor time: on a busy machine the elapsed times swing with the load, while the processor
// time of each side is its own work.
template <typename F> void Measure(F&& f, std::vector<double>& elapsed, std::vector<double>& cpu)
{
    const auto start = TClock::now();
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        std::exit(2);
    }
    if (child == 0) {
        f();
        std::fflush(nullptr);
        ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "a save failed\n");
        std::exit(2);
    }
    elapsed.push_back(std::chrono::duration<double>(TClock::now() - start).count());
    cpu.push_back(Seconds(usage.ru_utime) + Seconds(usage.ru_stime));
}

} // namespace

int main(int argc, char** argv)
{
    double megabytes = 10, maxRatio = 0;
    int rounds = 9;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--megabytes")
            megabytes = std::atof(argv[i + 1]);
        else if (option == "--rounds")
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--max-ratio")
            maxRatio = std::atof(argv[i + 1]);
        else {
            std::fprintf(stderr, "usage: %s [--megabytes N] [--rounds N] [--max-ratio X]\n", argv[0]);
            return 2;
        }
    }

    const fs::path dir = fs::temp_directory_path() / ("koru-bench-settings-" + std::to_string(::getpid()));
    fs::create_directories(dir / "config/Corvane");
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
    const std::string path = TRegistryIniFile::HiveFileName(rrCurrentUser).toStdString();
    {
        std::ofstream(path, std::ios::binary) << SettingsFile(static_cast<std::size_t>(megabytes * 1024 * 1024));
    }
    const std::size_t size = fs::file_size(path);

    SaveSetup(-1); // the values exist from here on, as after the window's first close
    std::vector<double> batch, floor, batchCpu, floorCpu;
    for (int round = 0; round < rounds; ++round) {
        Measure([&] { ReadModifyWrite(path, round); }, floor, floorCpu);
        Measure([&] { SaveSetup(round); }, batch, batchCpu);
    }
    const bool intact = ReadAll(path).find("DataFileName=run" + std::to_string(rounds - 1) + "\r\n") != std::string::npos;
    fs::remove_all(dir);
    if (!intact) {
        std::fprintf(stderr, "the last save is not in the file\n");
        return 2;
    }

    const double ratio = Median(batch) / Median(floor);
    std::printf("settings file: %.1f MB, %d rounds\n", static_cast<double>(size) / 1e6, rounds);
    std::printf("read-modify-write of one line: %8.1f ms (median), processor %8.1f ms\n", Median(floor) * 1e3, Median(floorCpu) * 1e3);
    std::printf("14-value settings save:        %8.1f ms (median), processor %8.1f ms\n", Median(batch) * 1e3, Median(batchCpu) * 1e3);
    std::printf("ratio: %.2f (processor time: %.2f)\n", ratio, Median(batchCpu) / Median(floorCpu));
    if (maxRatio > 0 && ratio > maxRatio) {
        std::printf("FAILED: the ratio is above %.2f\n", maxRatio);
        return 1;
    }
    return 0;
}
