#pragma once
// Timing and memory helpers for the whole-window benchmarks.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

// Made before the QApplication: offscreen unless a platform is named, and settings and runtime
// folders of the run's own, so that a benchmark never reads or writes the user's.
class TBenchEnvironment {
public:
    TBenchEnvironment()
    {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_CONFIG_HOME", FConfig.path().toLocal8Bit().constData(), 1);
        setenv("XDG_RUNTIME_DIR", FRuntime.path().toLocal8Bit().constData(), 1);
    }

private:
    QTemporaryDir FConfig{QDir::tempPath() + "/koru-bench-config-XXXXXX"};
    QTemporaryDir FRuntime{QDir::tempPath() + "/koru-bench-runtime-XXXXXX"};
};

inline double Milliseconds(const std::function<void()>& step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The process's peak resident memory, or -1 where /proc does not tell.
inline long PeakMemoryKb()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}
