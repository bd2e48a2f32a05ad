// The main window's Loop against koru-sweep on the same grid, in one run on one machine: the
// window is made offscreen, the four variables get N values each, Connect and Loop are clicked
// and the click is timed; koru-sweep runs as a process of its own with as many workers. Both
// write the same file. Goal: the window within 1.1 times koru-sweep's time.
//   bench_sweep_window [N] [rounds] [koru-sweep] [jobs]
//     N values per variable, default 50: N^4 points; jobs, default the processors this process
//     may use, as both the window and koru-sweep choose by default.
#include "engine/SimEngine.h"
#include "study/WorkerThreads.h"
#include "window/CtrlMain.h"
#include "study/LoopVariables.h"

#include "WindowBench.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

bool SameFiles(const QString& first, const QString& second)
{
    QFile a(first), b(second);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    while (!a.atEnd())
        if (a.read(1 << 20) != b.read(1 << 20))
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const TBenchEnvironment environment;
    QApplication app(argc, argv);
    RegisterSimEngine(); // as the program does at start-up

    const int n = argc > 1 ? std::atoi(argv[1]) : 50;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const QString sweepTool = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QApplication::applicationDirPath() + "/koru-sweep";
    const int jobs = argc > 4 ? std::atoi(argv[4]) : UsableCpus();
    if (n < 2 || rounds < 1 || jobs < 1) {
        std::fputs("usage: bench_sweep_window [N>=2] [rounds>=1] [koru-sweep] [jobs>=1]\n", stderr);
        return 2;
    }
    QTemporaryDir dir;

    // The grid of bench/sweep/run-sweep-bench.sh, Air Velocity outermost, Suction innermost.
    const double start[4] = {2, 25, 16, 4}, end[4] = {5, 35, 20, 8};
    for (int k = 0; k < LoopVariableCount; ++k) {
        LoopVariables[k].Start = start[k];
        LoopVariables[k].End = end[k];
        LoopVariables[k].Count = n;
    }
    TControlForm form;
    form.show();
    ProgramFolder = dir.path() + "/";
    form.DataFileNameEd->setText("window");
    for (int k = 1; k < LoopVariableCount; ++k)
        form.LoopList->item(k)->setCheckState(Qt::Checked);
    for (int k = 0; k < LoopVariableCount; ++k)
        if (LoopVariables[k].Order != k + 1) {
            std::fprintf(stderr, "the variables are not nested as koru-sweep's --vary gives them\n");
            return 1;
        }
    form.SetJobs(jobs);
    form.ConnectBtn->click();
    QApplication::processEvents();

    const QStringList sweepArgs{"--jobs", QString::number(jobs), "--vary", QString("vf=2:5:%1").arg(n), "--vary", QString("dbi=25:35:%1").arg(n),
                                "--vary", QString("wbi=16:20:%1").arg(n), "--vary", QString("te=4:8:%1").arg(n),
                                "-o", dir.filePath("tool.csv")};
    double window = std::numeric_limits<double>::infinity(), tool = window;
    std::printf("points: %d^4 = %lld, workers: %d\n", n, static_cast<long long>(n) * n * n * n, jobs);
    for (int round = 0; round < rounds; ++round) {
        const double w = Milliseconds([&] { form.LoopBtn->click(); }) / 1000;
        int exitCode = -1;
        const double t = Milliseconds([&] {
            QProcess process;
            process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
            process.setStandardErrorFile(QProcess::nullDevice());
            process.start(sweepTool, sweepArgs);
            process.waitForFinished(-1);
            exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        }) / 1000;
        if (exitCode != 0 || !form.StatusText().startsWith("Ready...")) {
            std::fprintf(stderr, "a run failed: koru-sweep exit %d, window status \"%s\"\n", exitCode,
                         form.StatusText().toLocal8Bit().constData());
            return 1;
        }
        std::printf("window-loop %.2f\nkoru-sweep %.2f\n", w, t);
        std::fflush(stdout);
        window = std::min(window, w);
        tool = std::min(tool, t);
    }
    if (!SameFiles(dir.filePath("window.csv"), dir.filePath("tool.csv"))) {
        std::fprintf(stderr, "the window's file differs from koru-sweep's\n");
        return 1;
    }
    std::printf("files identical\nbest of %d, %d workers: window Loop %.2fs, koru-sweep %.2fs (ratio %.3f, goal <= 1.1)\n",
                rounds, jobs, window, tool, window / tool);
    std::printf("peak memory of the window process: %.1f MB\n", static_cast<double>(PeakMemoryKb()) / 1024);
    return 0;
}
