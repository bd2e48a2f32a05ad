#include "editor/EditorPrint.h"

#include <Qsci/qsciprinter.h>

#include <QMarginsF>
#include <QPageLayout>
#include <QPainter>

#include <stdexcept>

namespace {
// Left, top, right, bottom in millimetres. The header and footer hold no text, so they take no
// room of their own.
const QMarginsF KPrintMargins(25, 25, 15, 25);
} // namespace

TEditorPrint::TEditorPrint() : FPrinter(std::make_unique<QsciPrinter>(QPrinter::HighResolution))
{
    FPrinter->setCopyCount(1);
}

TEditorPrint::~TEditorPrint() = default;

void TEditorPrint::Print(QsciScintilla& editor, const QString& documentName)
{
    // QsciPrinter reports an empty range as a failure; an empty text simply has nothing to print.
    if (editor.length() == 0)
        return;
    // Print Setup may have changed the margins; the print keeps its own.
    FPrinter->setFullPage(false);
    FPrinter->setPageMargins(KPrintMargins, QPageLayout::Millimeter);
    FPrinter->setPrintRange(QPrinter::AllPages);
    FPrinter->setFromTo(0, 0);
    FPrinter->setDocName(documentName);

    // The highlighter's colours on white paper, whatever background the screen has.
    const long oldMode = editor.SendScintilla(QsciScintillaBase::SCI_GETPRINTCOLOURMODE);
    editor.SendScintilla(QsciScintillaBase::SCI_SETPRINTCOLOURMODE,
                         QsciScintillaBase::SC_PRINT_COLOURONWHITE);
    // QsciPrinter does not notice a painter that failed to open, so it gets one that did.
    QPainter painter;
    const bool printed = painter.begin(FPrinter.get()) && FPrinter->printRange(&editor, painter) != 0;
    painter.end();
    editor.SendScintilla(QsciScintillaBase::SCI_SETPRINTCOLOURMODE, oldMode);

    if (!printed) {
        const QString printer = FPrinter->outputFileName().isEmpty() ? FPrinter->printerName()
                                                                     : FPrinter->outputFileName();
        throw std::runtime_error(
            QStringLiteral("Cannot print to \"%1\": the printer could not be opened.")
                .arg(printer.isEmpty() ? QStringLiteral("(no printer)") : printer)
                .toStdString());
    }
}
