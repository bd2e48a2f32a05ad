/*
 * Builds four labelled numeric edits inside a group box and connects them with the selected sweep
 * variable. Values come in through ShowCurrent, which fills all four edits. On the way out,
 * leaving the Start, End or Count edit queues a handler that reads the edit and emits the new
 * value as a signal. Order is for display only and has no such path.
 */
#include "sweep/CurrentPanel.h"

#include "numedit/NumText.h"
#include "numedit/TxFmtEdit.h"
#include "sweep/ExceptionReport.h"

#include <QGroupBox>
#include <QLabel>

namespace {

QLabel* RightLabel(QGroupBox* box, const char* name, const QString& text, QRect place)
{
    auto* label = new QLabel(text, box);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A little wider than designed to the left, so that larger fonts still fit.
    label->setGeometry(place.adjusted(-20, 0, 0, 0));
    // The box is the label's parent and deletes it; the caller only keeps a pointer.
    return label;
}

TFmtEdit* ValueEdit(QGroupBox* box, const char* name, QRect place, double lo, double hi, const QString& text)
{
    auto* edit = new TFmtEdit(box);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(place);
    edit->SetFormatStr(QStringLiteral("%0.1f"));
    edit->SetFormatType(TxCustomEdit::ft_Fixed);
    edit->SetSigDigs(5);
    edit->SetUnitsType(utNone);
    edit->SetUnitsBase(0);
    edit->SetUnitsValue(0);
    edit->SetRangeLo(lo);
    edit->SetRangeHi(hi);
    edit->setText(text);
    return edit;
}

// A value read back from an edit; text that is no number raises the conversion error.
double ReadDouble(const TFmtEdit* edit)
{
    const QVariant value = edit->ReadValue();
    // Only a Double or Int variant counts as a number. Anything else is taken as unreadable input,
    // and its text is quoted in the error.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int)
        return value.toDouble();
    throw EConvertError("'" + value.toString().toStdString() + "' is not a valid floating point value");
}

} // namespace

// The box owns the panel as well as the widgets, so nothing here needs deleting.
TCurrentPanel::TCurrentPanel(QGroupBox* box) : QObject(box), FBox(box)
{
    Label1 = RightLabel(box, "Label1", tr("Start"), QRect(29, 27, 22, 13));
    Label2 = RightLabel(box, "Label2", tr("End"), QRect(32, 52, 19, 13));
    Label3 = RightLabel(box, "Label3", tr("Count"), QRect(23, 77, 28, 13));
    Label4 = RightLabel(box, "Label4", tr("Order"), QRect(25, 103, 26, 13));
    StartEd = ValueEdit(box, "StartEd", QRect(57, 23, 61, 21), -100, 100, QStringLiteral("1.000"));
    EndEd = ValueEdit(box, "EndEd", QRect(58, 48, 61, 21), -100, 100, QStringLiteral("1.000"));
    CountEd = ValueEdit(box, "CountEd", QRect(58, 73, 61, 21), 2, 50, QStringLiteral("2"));
    OrderEd = ValueEdit(box, "OrderEd", QRect(58, 99, 61, 21), 0, 0, QStringLiteral("0"));
    OrderEd->setReadOnly(true);
    // The button colour as background shows that this edit takes no input.
    QPalette p = OrderEd->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    OrderEd->setPalette(p);

    // The exit handlers throw EConvertError for bad input, so they are run through GuardedQueued
    // instead of directly from the signal. With this as context object, the connection ends with
    // the panel.
    connect(StartEd, &TxCustomEdit::Exit, this, [this] { GuardedQueued(FBox->window(), [this] { StartEdExit(); }); });
    connect(EndEd, &TxCustomEdit::Exit, this, [this] { GuardedQueued(FBox->window(), [this] { EndEdExit(); }); });
    connect(CountEd, &TxCustomEdit::Exit, this, [this] { GuardedQueued(FBox->window(), [this] { CountEdExit(); }); });
}

// Each call places its second widget right after its first, so the chain must be built from front
// to back. All the widgets must be in the same window.
void TCurrentPanel::SetTabOrderAfter(QWidget* previous)
{
    QWidget::setTabOrder(previous, StartEd);
    QWidget::setTabOrder(StartEd, EndEd);
    QWidget::setTabOrder(EndEd, CountEd);
    QWidget::setTabOrder(CountEd, OrderEd);
}

void TCurrentPanel::ShowCurrent(const TLoopVariable& v)
{
    StartEd->ShowValue(v.Start);
    EndEd->ShowValue(v.End);
    CountEd->ShowValue(static_cast<int>(v.Count));
    OrderEd->ShowValue(static_cast<int>(v.Order));
}

void TCurrentPanel::StartEdExit()
{
    emit StartEdited(ReadDouble(StartEd));
}

void TCurrentPanel::EndEdExit()
{
    emit EndEdited(ReadDouble(EndEd));
}

void TCurrentPanel::CountEdExit()
{
    const std::int64_t count = RoundToInt64(ReadDouble(CountEd));
    // The range is tested while the number still has 64 bits: 3000000000 is refused instead of
    // being cut down to some other count.
    if (count < INT32_MIN || count > INT32_MAX)
        throw EConvertError(std::to_string(count) + " is not a valid integer value");
    emit CountEdited(static_cast<std::int32_t>(count));
}
