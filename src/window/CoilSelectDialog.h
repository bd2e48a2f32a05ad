#pragma once
// "Choose a coil": koru-sweep --select in the window. The needs, the entering conditions and the
// highest face velocity go in; the catalogue comes out ranked, smallest coil first, with the
// reason each coil that does not meet the need fails; the table can be copied or saved as CSV.
// The numbers and the CSV are koru-sweep's: both rank through the study core (CoilSelection).
// In inch-pound the edits take MBh, °F and fpm and the table is --select --units ip's.
#include "study/CoilSelection.h"
#include "window/WindowUnits.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TCoilSelectDialog : public QDialog {
    Q_OBJECT
public:
    explicit TCoilSelectDialog(QWidget* parent = nullptr, TUnitSystem units = usSI);

    QLineEdit* QtEd;
    QLineEdit* QsEd;
    QLineEdit* DBiEd;
    QLineEdit* WBiEd;
    QLineEdit* TeEd;
    QLineEdit* MaxVfEd;
    QLabel* Headline;
    QTableWidget* Table;
    QPushButton* ChooseBtn;
    QPushButton* CopyBtn;
    QPushButton* SaveBtn;
    QPushButton* CloseBtn;

    // Ranks the catalogue for what the edits hold; a value that is no number, or a request the
    // core refuses, is said in a message box and the table kept as it was. False then.
    bool Choose();
    // The table as tab-separated lines, headings first, onto the clipboard.
    void Copy();
    // Asks for a file and writes the CSV there; false when nothing was written.
    bool SaveAsCsv();
    // Writes the CSV to `path` through the one writer; a failure is said in a message box.
    bool SaveCsvTo(const QString& path);

    const std::optional<TCoilSelection>& Selection() const { return FSelection; }

private:
    // The request the edits hold; throws std::invalid_argument naming the field.
    TCoilSelectionRequest ReadRequest() const;
    // The edit's value in the engine's unit; nullopt when it is empty.
    std::optional<double> ReadValue(const QLineEdit* edit, const QString& field, int column) const;
    double ReadRequired(const QLineEdit* edit, const QString& field, int column) const;
    void ShowSelection();

    // A starting value as shown, and the engine value behind it: left as it is, the text means
    // that value exactly, as koru-sweep's default does, not the digits on display (2.5 m/s is
    // 492.126 fpm).
    struct TStartValue {
        const QLineEdit* Edit;
        QString Text;
        double Value;
    };
    QLineEdit* StartEdit(const char* name, int column, double value);

    TUnitSystem FUnits;
    std::vector<TStartValue> FStartValues;
    std::optional<TCoilSelection> FSelection;
};
