// Opens a sweep's results file of a million lines (about 70 MB) in the editor window offscreen
// and measures what a user waits for: the file on screen, a jump to its end, a search through
// all of it, the line count, a keystroke. The baseline is reading the same file into memory.
// Targets: the open, including the first paint, under 3 s; the search under 0.3 s.
//   bench_editor_open [lines] [runs]
#include "editor/EditorSearch.h"
#include "editor/IniEditor.h"
#include "editor/TxIniPad.h"

#include "ResultsText.h"
#include "WindowBench.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QKeyEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// Times the editor window on one generated file: each run reads the raw bytes as the baseline,
// then takes a new form through load, jump to the end, two searches, a line count and a keystroke.
// The order matters, because each step starts from the text and caret the one before it left.
// Timings collect in one vector per step and are printed as medians and as multiples of the
// baseline. The exit code tells only whether the results were right; a missed time target is
// printed but does not fail the run.
int main(int argc, char** argv)
{
    // Declared before the application, so it is also destroyed after it: the temporary folders
    // outlast everything that may still use them.
    const TBenchEnvironment environment;
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    // Zero, a negative number or text that is no number becomes one run, because Median indexes
    // its vector and needs at least one value.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    QTemporaryDir dir;
    const QString path = dir.filePath("Results.csv");
    const double writeMs = Milliseconds([&] { WriteResultsFile(path.toStdString(), lines); });
    const auto size = QFile(path).size();
    std::printf("results file: %d lines, %.1f MB, written in %.0f ms\n", lines, size / 1e6, writeMs);

    const QString lastLine = QString("%1.000,").arg(lines);
    std::vector<double> readMs, openMs, endMs, searchMs, searchPaintMs, sciSearchMs, countMs, keyMs;
    int lineCount = 0;
    bool found = true;
    for (int run = 0; run < runs; ++run) {
        readMs.push_back(Milliseconds([&] {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                file.readAll();
        }));

        // The callback answers Rejected without showing the dialog, so an unattended run does not
        // hang waiting for a user.
        TIniPadForm form({}, [](QDialog& dialog) {
            std::fprintf(stderr, "unexpected dialog: %s\n", qPrintable(dialog.windowTitle()));
            return int(QDialog::Rejected);
        });
        form.resize(900, 700);
        form.show();
        // Handles the events that show() left pending, so that their cost stays out of the open
        // time.
        QApplication::processEvents();
        TIniEditor* editor = form.Editor();

        form.FileName = path;
        openMs.push_back(Milliseconds([&] {
            form.LoadFile();
            // grab() renders the window before it returns, which puts the paint inside the
            // measured time.
            form.grab();
        }));
        endMs.push_back(Milliseconds([&] {
            editor->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
            form.grab();
        }));
        // Back to the top and painted there, untimed, so that the search has the whole text ahead
        // of it.
        editor->SendScintilla(QsciScintillaBase::SCI_DOCUMENTSTART);
        form.grab();
        searchMs.push_back(Milliseconds([&] { found = found && SearchReplace(*editor, lastLine, lastLine, {}) == 1; }));
        searchPaintMs.push_back(Milliseconds([&] { form.grab(); }));
        // The search figure includes its paint: 40 ms of search and 30 ms of paint are stored as
        // 70, with the 30 also kept apart.
        searchMs.back() += searchPaintMs.back();
        // Scintilla's own target search over the same text, for comparison: what Find used before.
        sciSearchMs.push_back(Milliseconds([&] {
            const QByteArray pattern = lastLine.toUtf8();
            editor->SendScintilla(QsciScintillaBase::SCI_SETSEARCHFLAGS, 0L);
            editor->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, 0L,
                                  editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
            // The result is the match position or -1, so 0 counts as a hit too.
            found = found && editor->SendScintilla(QsciScintillaBase::SCI_SEARCHINTARGET,
                                                   static_cast<unsigned long>(pattern.size()), pattern.constData()) >= 0;
        }));
        countMs.push_back(Milliseconds([&] { lineCount = editor->LineCount(); }));
        keyMs.push_back(Milliseconds([&] {
            // sendEvent delivers the key before it returns. The target search leaves the caret
            // alone, so the key lands where SearchReplace left it.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QCoreApplication::sendEvent(editor, &press);
            QCoreApplication::sendEvent(editor, &release);
            form.grab();
        }));
        form.SetModified(false); // no question when the window goes
    }

    const double read = Median(readMs);
    const double open = Median(openMs);
    std::printf("median of %d runs             ms    x read\n", runs);
    std::printf("read into memory (baseline) %7.1f   1.0\n", read);
    std::printf("open and first paint        %7.1f   %.1f\n", open, open / read);
    std::printf("jump to the end and paint   %7.1f   %.1f\n", Median(endMs), Median(endMs) / read);
    std::printf("search start to last line   %7.1f   %.1f\n", Median(searchMs), Median(searchMs) / read);
    std::printf("  of which the paint        %7.1f   %.1f\n", Median(searchPaintMs), Median(searchPaintMs) / read);
    std::printf("  Scintilla's target search %7.1f   %.1f\n", Median(sciSearchMs), Median(sciSearchMs) / read);
    std::printf("line count                  %7.3f\n", Median(countMs));
    std::printf("keystroke at the end        %7.1f\n", Median(keyMs));
    std::printf("peak memory %.0f MB; line count %d; last line found: %s\n", PeakMemoryKb() / 1024.0,
                lineCount, found ? "yes" : "no");
    std::printf("target: open under 3000 ms: %s\n", open < 3000 ? "met" : "NOT met");
    std::printf("target: search under 300 ms: %s\n", Median(searchMs) < 300 ? "met" : "NOT met");
    // The header counts as a line and the empty one after the last CR LF does not: 1,000,000 lines
    // must give 1,000,001.
    return found && lineCount == lines + 1 ? 0 : 1;
}
