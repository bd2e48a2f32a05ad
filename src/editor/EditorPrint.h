#pragma once
// Prints the editor's whole text to the printer chosen last in Print Setup, without a dialog.
#include <QString>

#include <memory>

class QsciPrinter;
class QsciScintilla;

class TEditorPrint {
public:
    TEditorPrint();
    ~TEditorPrint();
    TEditorPrint(const TEditorPrint&) = delete;
    TEditorPrint& operator=(const TEditorPrint&) = delete;

    // The printer that Print Setup changes and Print uses.
    QsciPrinter& Printer() const { return *FPrinter; }

    // Throws std::runtime_error when the printer cannot be opened or a page cannot be printed.
    void Print(QsciScintilla& editor, const QString& documentName);

private:
    std::unique_ptr<QsciPrinter> FPrinter;
};
