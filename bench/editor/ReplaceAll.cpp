// Replace All in the editor window offscreen: ", " by ";" in a results file of 100,000 lines,
// 900,000 replacements, then one undo that must bring back every byte. The baseline is the same
// replacement on the bytes in memory (QByteArray::replace), which no editor can beat.
// Target: Replace All under 1 s.
//   bench_editor_replace [lines] [runs]
#include "editor/EditorSearch.h"
#include "editor/IniEditor.h"
#include "editor/TxIniPad.h"

#include "ResultsText.h"
#include "WindowBench.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Checks Replace All for correctness as well as speed. The expected bytes and the number of
// matches are worked out once in memory; each run then loads the file into a new form, replaces,
// compares, undoes once and compares again. The comparisons sit between the timed steps, so they
// cost the figures nothing. A wrong result in any run makes the exit code 1, while a missed time
// target is only printed.
int main(int argc, char** argv)
{
    const TBenchEnvironment environment;
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    QTemporaryDir dir;
    const QString path = dir.filePath("Results.csv");
    WriteResultsFile(path.toStdString(), lines);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray original = file.readAll();
    QByteArray expected = original;
    expected.replace(", ", ";");
    // Ten fields have nine separators, and the header has nine as well: 100,000 lines give
    // 900,009.
    const auto wanted = static_cast<int>(original.count(", "));
    std::printf("results file: %d lines, %.1f MB, %d occurrences of \", \"\n", lines, original.size() / 1e6, wanted);

    std::vector<double> memoryMs, replaceMs, paintMs, undoMs;
    bool right = true;
    for (int run = 0; run < runs; ++run) {
        memoryMs.push_back(Milliseconds([&] {
            // The assignment only shares the data; the real copying happens inside replace(), so
            // the baseline includes it and the original stays unchanged.
            QByteArray copy = original;
            copy.replace(", ", ";");
        }));

        TIniPadForm form({}, [](QDialog& dialog) {
            std::fprintf(stderr, "unexpected dialog: %s\n", qPrintable(dialog.windowTitle()));
            return int(QDialog::Rejected);
        });
        form.resize(900, 700);
        form.show();
        form.FileName = path;
        form.LoadFile();
        // Events left from showing and loading are handled here, before the clock starts.
        QApplication::processEvents();
        TIniEditor* editor = form.Editor();

        int count = 0;
        replaceMs.push_back(Milliseconds([&] { count = SearchReplace(*editor, ", ", ";", ssoReplaceAll); }));
        paintMs.push_back(Milliseconds([&] { form.grab(); }));
        replaceMs.back() += paintMs.back();
        // The count alone would not notice a replacement in the wrong place, so the whole text is
        // compared too.
        right = right && count == wanted && editor->Bytes().Bytes == expected;
        undoMs.push_back(Milliseconds([&] {
            editor->undo();
            form.grab();
        }));
        // With nothing left to undo, the single undo above must have taken back all replacements
        // as one step, and the load itself must have left no step of its own.
        right = right && editor->Bytes().Bytes == original && !editor->isUndoAvailable();
        form.SetModified(false); // no question when the window goes
    }

    const double memory = Median(memoryMs);
    // Holds search, replacement and paint together, and it is this sum that the target is judged
    // by.
    const double replace = Median(replaceMs);
    std::printf("median of %d runs                 ms    x memory\n", runs);
    std::printf("replace in memory (baseline)  %7.1f   1.0\n", memory);
    std::printf("Replace All and paint         %7.1f   %.1f\n", replace, replace / memory);
    std::printf("  of which the paint          %7.1f   %.1f\n", Median(paintMs), Median(paintMs) / memory);
    std::printf("one undo and paint            %7.1f   %.1f\n", Median(undoMs), Median(undoMs) / memory);
    std::printf("replacements and undo right: %s\n", right ? "yes" : "NO");
    std::printf("target: Replace All under 1000 ms: %s\n", replace < 1000 ? "met" : "NOT met");
    return right ? 0 : 1;
}
