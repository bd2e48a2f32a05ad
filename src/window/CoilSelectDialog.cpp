/*
 * Takes the capacities a coil must reach and the conditions it works in, has an engine rank the
 * coils, and shows the ranking as a table that can be copied or saved as CSV. Choose drives it:
 * ReadRequest turns the fields into engine units, SelectCoils fills FSelection, and ShowSelection
 * draws it. The table, the clipboard text and the CSV file are all made from FSelection, so they
 * agree with each other even after the fields have been edited again. A Choose that fails leaves
 * the earlier selection and its table in place.
 */
#include "window/CoilSelectDialog.h"

#include "engine/ComCreate.h"
#include "results/ResultsFormat.h"
#include "support/SafeSave.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace {

// The object name lets the edit be found by name from outside the dialog. The parent owns it; the
// layouts only place it.
QLineEdit* ValueEdit(QWidget* parent, const char* name, const QString& text)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

// Read as koru-sweep reads a value on its command line (std::from_chars, a leading '+' allowed), so
// that the same text ranks the same: a locale's grouping or decimal comma would give another number.
std::optional<double> ReadNumber(const QLineEdit* edit, const QString& field)
{
    // std::from_chars does not skip leading blanks and the whole text has to be consumed, so
    // blanks at either end are removed first.
    const std::string text = edit->text().trimmed().toStdString();
    if (text.empty())
        return std::nullopt;
    // This is a view into text, which must outlive it. std::from_chars refuses a leading '+',
    // hence the step past it; a lone "+" is kept and fails below as not a number.
    std::string_view digits = text;
    if (digits.size() > 1 && digits[0] == '+')
        digits.remove_prefix(1);
    double value = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Parsing stops at the first character that does not fit, so "2,5" yields 2 with the pointer
    // at the comma; comparing the pointer with the end rejects it instead of ranking with 2. "inf"
    // and "nan" parse without an error and are caught by isfinite, and 1e999 is reported through
    // ec.
    if (ec != std::errc() || ptr != digits.data() + digits.size() || !std::isfinite(value))
        throw std::invalid_argument(field.toStdString() + ": \"" + text + "\" is not a number");
    return value;
}

} // namespace

// Makes a field that starts with an engine value shown in the window's units, and records the
// shown text beside the unrounded value so that ReadValue can give that value back. FUnits must
// already be set.
QLineEdit* TCoilSelectDialog::StartEdit(const char* name, int column, double value)
{
    // Six significant digits: the engine's round values in SI as they always were ("27", "2.5").
    const QString text = QString::number(ShownValue(FUnits, column, value), 'g', 6);
    QLineEdit* edit = ValueEdit(this, name, text);
    FStartValues.push_back({edit, text, value});
    return edit;
}

// Gives the field's value in engine units, or nothing when it is empty. QtEd and QsEd have no
// entry in FStartValues, so their text is always parsed.
std::optional<double> TCoilSelectDialog::ReadValue(const QLineEdit* edit, const QString& field, int column) const
{
    // A field still showing its start text returns the original value, not the rounded text
    // converted back. A start value of 2.5 m/s shows as 492.126 fpm, which would come back as
    // 2.50000008 m/s, so the same request could differ between unit systems.
    for (const TStartValue& start : FStartValues)
        if (start.Edit == edit && edit->text().trimmed() == start.Text)
            return start.Value;
    const std::optional<double> value = ReadNumber(edit, field);
    if (!value)
        return std::nullopt;
    // The reverse of the ShownValue step in StartEdit: 80 typed as °F goes to the engine as about
    // 26.67 °C.
    return EngineValueOf(FUnits, column, *value);
}

// Turns an empty field into an exception that names it, which Choose shows as a warning; the
// capacities go through ReadValue instead because they may be left out.
double TCoilSelectDialog::ReadRequired(const QLineEdit* edit, const QString& field, int column) const
{
    const std::optional<double> value = ReadValue(edit, field, column);
    if (!value)
        throw std::invalid_argument(field.toStdString() + ": a value is needed");
    return *value;
}

// FUnits is set in the initializer list because StartEdit and the labels below depend on it. Both
// are worked out once, here, so a dialog keeps the unit system it was opened with.
TCoilSelectDialog::TCoilSelectDialog(QWidget* parent, TUnitSystem units) : QDialog(parent), FUnits(units)
{
    setObjectName(QStringLiteral("CoilSelectDialog"));
    setWindowTitle(tr("Choose a coil"));

    // In the window's units: kW, °C and m/s, the engine's own, or MBh, °F and fpm.
    QtEd = ValueEdit(this, "QtEd", {});
    QsEd = ValueEdit(this, "QsEd", {});
    DBiEd = StartEdit("DBiEd", rcDBi, CoilRatingDBi);
    WBiEd = StartEdit("WBiEd", rcWBi, CoilRatingWBi);
    TeEd = StartEdit("TeEd", rcTe, CoilRatingTe);
    MaxVfEd = StartEdit("MaxVfEd", rcVfi, DefaultMaxFaceVelocity);

    const auto unit = [units](int column) { return UnitLabel(units, column); };
    // The inner layouts are made without a parent; adding them to the dialog's layout further down
    // hands them over to it.
    auto* needs = new QFormLayout;
    needs->addRow(tr("Total capacity Qt at least (%1), or empty").arg(unit(rcQt)), QtEd);
    needs->addRow(tr("Sensible capacity Qs at least (%1), or empty").arg(unit(rcQs)), QsEd);
    auto* conditions = new QFormLayout;
    conditions->addRow(tr("Entering dry bulb DBi (%1)").arg(unit(rcDBi)), DBiEd);
    conditions->addRow(tr("Entering wet bulb WBi (%1)").arg(unit(rcWBi)), WBiEd);
    conditions->addRow(tr("Suction temperature te (%1)").arg(unit(rcTe)), TeEd);
    conditions->addRow(tr("Highest face velocity (%1)").arg(unit(rcVfi)), MaxVfEd);
    auto* inputs = new QHBoxLayout;
    inputs->addLayout(needs);
    inputs->addSpacing(16);
    inputs->addLayout(conditions);

    Headline = new QLabel(this);
    Headline->setObjectName(QStringLiteral("Headline"));
    Headline->setWordWrap(true);
    Table = new QTableWidget(this);
    Table->setObjectName(QStringLiteral("Table"));
    // The cells are for display only: an edit here would not reach FSelection, from which copying
    // and saving work.
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->verticalHeader()->hide();
    Table->horizontalHeader()->setStretchLastSection(true);

    ChooseBtn = new QPushButton(tr("Choose"), this);
    ChooseBtn->setObjectName(QStringLiteral("ChooseBtn"));
    // Enter in one of the fields then runs the selection. Choosing does not close the dialog; the
    // Close button does.
    ChooseBtn->setDefault(true);
    CopyBtn = new QPushButton(tr("Copy"), this);
    CopyBtn->setObjectName(QStringLiteral("CopyBtn"));
    SaveBtn = new QPushButton(tr("Save as CSV..."), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    CloseBtn = new QPushButton(tr("Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    // There is nothing to copy or save until ShowSelection has run for the first time, and it
    // enables both buttons.
    CopyBtn->setEnabled(false);
    SaveBtn->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ChooseBtn);
    buttons->addStretch(1);
    buttons->addWidget(CopyBtn);
    buttons->addWidget(SaveBtn);
    buttons->addWidget(CloseBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(inputs);
    layout->addWidget(Headline);
    layout->addWidget(Table, 1);
    layout->addLayout(buttons);
    resize(900, 420);

    connect(ChooseBtn, &QPushButton::clicked, this, [this] { Choose(); });
    connect(CopyBtn, &QPushButton::clicked, this, [this] { Copy(); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveAsCsv(); });
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Reads the fields in a fixed order and throws at the first bad one, so the user sees one message
// at a time. A capacity left empty adds no need at all, rather than a need of zero. The numbers
// are in engine units whatever the window shows; Units carries the window's choice separately.
TCoilSelectionRequest TCoilSelectDialog::ReadRequest() const
{
    TCoilSelectionRequest request;
    if (const auto qt = ReadValue(QtEd, tr("Qt"), rcQt))
        request.Needs.push_back({rcQt, *qt});
    if (const auto qs = ReadValue(QsEd, tr("Qs"), rcQs))
        request.Needs.push_back({rcQs, *qs});
    request.DBi = ReadRequired(DBiEd, tr("DBi"), rcDBi);
    request.WBi = ReadRequired(WBiEd, tr("WBi"), rcWBi);
    request.te = ReadRequired(TeEd, tr("te"), rcTe);
    request.MaxVf = ReadRequired(MaxVfEd, tr("Highest face velocity"), rcVfi);
    request.Units = SelectionUnitsFor(FUnits);
    return request;
}

// Returns true only when a new selection is shown; the button ignores the result, which serves
// direct callers.
bool TCoilSelectDialog::Choose()
{
    try {
        // The input is read and checked before the wait cursor is set and an engine is created, so
        // a typing error is reported without either.
        const TCoilSelectionRequest request = ReadRequest();
        CheckCoilSelection(request);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Its destructor runs when the try block is left, by an exception too, and before the
        // handler's body, so the warning appears under the normal cursor.
        struct TRestore {
            ~TRestore() { QApplication::restoreOverrideCursor(); }
        } restore;
        // An engine of its own: the window's holds the model and inputs of its sweep.
        TKoruCoil coil = CoKoruCoil::Create();
        // The assignment happens only once SelectCoils has returned; if it throws, FSelection is
        // untouched.
        FSelection = SelectCoils(coil, request);
    } catch (const std::exception& e) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(e.what()));
        return false;
    }
    ShowSelection();
    return true;
}

// Needs a filled FSelection, which it dereferences without a test; Choose calls it only after a
// success.
void TCoilSelectDialog::ShowSelection()
{
    const auto headings = CoilSelectionHeadings(*FSelection);
    const auto rows = CoilSelectionCells(*FSelection);
    Headline->setText(QString::fromStdString(CoilSelectionHeadline(*FSelection)) + "\n" +
                      tr("%1 of %2 coils meet it.").arg(FSelection->Met()).arg(rows.size()));
    // clear removes the cells and headings but keeps the table's size, so both counts are set
    // anew. The headings must come after the column count, since they are applied to columns that
    // exist.
    Table->clear();
    Table->setColumnCount(static_cast<int>(headings.size()));
    Table->setRowCount(static_cast<int>(rows.size()));
    QStringList labels;
    for (const std::string& h : headings)
        labels << QString::fromStdString(h);
    Table->setHorizontalHeaderLabels(labels);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < static_cast<int>(headings.size()); ++c) {
            auto* item = new QTableWidgetItem(QString::fromStdString(rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]));
            // Model, the meets column and the reason are text and stay left-aligned; the other
            // columns are right-aligned so that their digits line up.
            if (c != scModel && c != scMeets && c != scReason)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Table->setItem(r, c, item);
        }
    // Widths are measured from the contents, so this has to follow the filling of the cells.
    Table->resizeColumnsToContents();
    CopyBtn->setEnabled(true);
    SaveBtn->setEnabled(true);
}

// Puts the headings and rows on the clipboard with tabs between cells and a newline after each
// row, a form spreadsheets paste into separate cells. Without a selection the clipboard keeps what
// it holds.
void TCoilSelectDialog::Copy()
{
    if (!FSelection)
        return;
    QString text;
    auto line = [&text](const std::vector<std::string>& cells) {
        QStringList fields;
        for (const std::string& cell : cells)
            fields << QString::fromStdString(cell);
        text += fields.join('\t') + '\n';
    };
    line(CoilSelectionHeadings(*FSelection));
    for (const auto& row : CoilSelectionCells(*FSelection))
        line(row);
    QApplication::clipboard()->setText(text);
}

// Only asks for the path; the writing is in SaveCsvTo, which can also be called with a path
// already known. A cancelled dialog returns false just as a failed save does.
bool TCoilSelectDialog::SaveAsCsv()
{
    if (!FSelection)
        return false;
    QFileDialog dialog(this, tr("Save as CSV"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({tr("CSV files (*.csv)"), tr("All files (*)")});
    // A name typed without an extension gets this one: "coils" is saved as "coils.csv".
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(QStringLiteral("Selection.csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    return SaveCsvTo(dialog.selectedFiles().constFirst());
}

bool TCoilSelectDialog::SaveCsvTo(const QString& path)
{
    if (!FSelection)
        return false;
    const std::string csv = CoilSelectionCsv(*FSelection);
    try {
        // The length is passed explicitly, so the bytes of the CSV text are written as they are,
        // without a search for a terminating zero.
        SaveFileKeepingLinks(path, QByteArray(csv.data(), static_cast<qsizetype>(csv.size())));
    } catch (const ESafeSaveError& e) {
        // Both values go into a single arg call, which replaces the markers in one pass; with two
        // chained calls a "%2" inside the path would be taken for the second marker.
        QString text = tr("Cannot save the selection to %1: %2").arg(path, QString::fromStdString(e.what()));
        // The path of a recovery copy is mentioned only when the failed save left one, so that the
        // user can find the data.
        if (!e.RecoveryCopy().isEmpty())
            text += "\n" + tr("The selection is kept in %1.").arg(e.RecoveryCopy());
        QMessageBox::warning(this, windowTitle(), text);
        return false;
    }
    return true;
}
