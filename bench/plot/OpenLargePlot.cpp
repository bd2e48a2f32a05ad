// Opens sweep results of a million lines (about 70 MB) in the chart window offscreen and measures
// what a user waits for: the file read, the curves worked out and the chart painted. The
// baseline is reading the same file's bytes. Target: under 2 s from the Plot command to the
// painted chart.
//   bench_plot_open [lines] [runs]
//   bench_plot_open lines runs FILE   times FILE alone (a sweep's own file, such as the headline
//                                     bench's), its default curves, with no read of its bytes
//                                     beside it: the process's peak memory is the window's.
#include "plot/PlotChart.h"
#include "plot/PlotForm.h"
#include "study/SweepRun.h"

#include "WindowBench.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// A sweep's file: nested loops with the given counts over Vfi, DBi, WBi and te (outermost
// first), in the sweep's own line format.
void WriteSweepFile(const std::string& path, const std::array<int, 4>& counts)
{
    std::vector<char> buffer(1 << 20);
    std::ofstream out;
    out.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    out.open(path, std::ios::binary);
    out << ResultsHeader;
    char line[MaxResultsLine];
    const auto value = [](double lo, double hi, int i, int n) { return n > 1 ? lo + (hi - lo) * i / (n - 1) : lo; };
    for (int a = 0; a < counts[0]; ++a)
        for (int b = 0; b < counts[1]; ++b)
            for (int c = 0; c < counts[2]; ++c)
                for (int d = 0; d < counts[3]; ++d) {
                    const double vfi = value(2, 5, a, counts[0]), dbi = value(25, 35, b, counts[1]);
                    const double wbi = value(16, 20, c, counts[2]), te = value(4, 8, d, counts[3]);
                    const double qt = 8 + 4 * std::sqrt(vfi) + 0.6 * (wbi - te) + 0.2 * dbi;
                    const std::array<double, 10> row{1.2 * vfi, vfi, vfi, dbi, wbi, te, qt, 0.72 * qt, dbi - 12, wbi - 6};
                    out.write(line, static_cast<std::streamsize>(FormatResultsLine(row, line)));
                }
}

struct TCase {
    const char* Name;
    std::array<int, 4> Counts;
    bool AllValues; // every held input set to all its values
};

} // namespace

int main(int argc, char** argv)
{
    const TBenchEnvironment environment;
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::max(16, std::atoi(argv[1])) : 1000000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    // A square two-variable grid, and four variables with the inner two finest.
    const int side = static_cast<int>(std::lround(std::sqrt(lines)));
    const int outer = std::max(1, static_cast<int>(std::lround(std::sqrt(lines / 10000.0))));
    const int inner = std::max(1, static_cast<int>(std::lround(std::sqrt(lines / double(outer * outer)))));
    const TCase cases[] = {
        {"two variables", {side, side, 1, 1}, false},
        {"four variables", {outer, outer, inner, inner}, false},
        {"four, all values", {outer, outer, inner, inner}, true},
    };

    if (argc > 3) {
        const QString path = QString::fromLocal8Bit(argv[3]);
        TPlotForm form;
        form.resize(1100, 720);
        form.show();
        QApplication::processEvents();
        std::vector<double> openMs;
        bool drawn = true;
        for (int run = 0; run < runs; ++run) {
            openMs.push_back(Milliseconds([&] {
                drawn = form.LoadFile(path, {0, 0, 0, 0}) && drawn;
                form.grab();
            }));
            drawn = drawn && !form.Data().Curves.empty();
        }
        std::printf("%s: open+paint %.1f ms (median of %d); %s\n", argv[3], Median(openMs), runs, qPrintable(form.StatusText()));
        std::printf("peak memory %.0f MB\n", PeakMemoryKb() / 1024.0);
        return drawn ? 0 : 1;
    }

    QTemporaryDir dir;
    bool allDrawn = true;
    double worst = 0;
    std::printf("median of %d runs                               ms   x read\n", runs);
    for (const TCase& c : cases) {
        const QString path = dir.filePath("Results.csv");
        WriteSweepFile(path.toStdString(), c.Counts);
        const long long expected = 1LL * c.Counts[0] * c.Counts[1] * c.Counts[2] * c.Counts[3];

        std::vector<double> readMs, openMs;
        const std::array<int, 4> orders{1, 2, c.Counts[2] > 1 ? 3 : 0, c.Counts[3] > 1 ? 4 : 0};
        TPlotForm form;
        form.resize(1100, 720);
        form.show();
        QApplication::processEvents();
        if (c.AllValues) {
            // The user's choice, made on this file once, holds for the timed openings.
            form.LoadFile(path, orders);
            TPlotChoice choice = form.Choice();
            choice.Hold.fill(std::nullopt);
            form.SetChoice(choice);
        }
        for (int run = 0; run < runs; ++run) {
            readMs.push_back(Milliseconds([&] {
                QFile file(path);
                if (file.open(QIODevice::ReadOnly))
                    file.readAll();
            }));
            openMs.push_back(Milliseconds([&] {
                form.LoadFile(path, orders);
                form.grab();
            }));
            allDrawn = allDrawn && form.ReadStats().Rows == expected && !form.Data().Curves.empty();
        }
        std::size_t drawn = 0;
        for (const TPlotCurve& curve : form.Data().Curves)
            for (const TPlotPiece& piece : curve.Pieces)
                drawn += piece.X.size();
        const double read = Median(readMs), open = Median(openMs);
        worst = std::max(worst, open);
        std::printf("%-17s %4dx%4dx%4dx%4d  read %7.1f   open+paint %7.1f   %5.1f\n", c.Name, c.Counts[0], c.Counts[1],
                    c.Counts[2], c.Counts[3], read, open, open / read);
        std::printf("    %lld lines, %zu curves, %zu points drawn%s; %s\n", expected, form.Data().Curves.size(), drawn,
                    form.Data().Scatter ? " as markers" : "", qPrintable(form.StatusText()));
    }
    std::printf("peak memory %.0f MB\n", PeakMemoryKb() / 1024.0);
    std::printf("target: open under 2000 ms: %s (slowest %.0f ms)\n", worst < 2000 ? "met" : "NOT met", worst);
    return allDrawn ? 0 : 1;
}
