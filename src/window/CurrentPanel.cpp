#include "window/CurrentPanel.h"

#include "numedit/NumText.h"
#include "numedit/TxFmtEdit.h"
#include "study/SweepGrid.h"
#include "window/ExceptionReport.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include <cmath>

namespace {

// Why the edit's text is no count it takes, in koru-sweep's words; empty when it is one, and
// when it is no number at all (the exit's conversion error says that).
QString CountProblem(const TFmtEdit* edit)
{
    const QVariant value = edit->ReadValue();
    if (value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Int)
        return {};
    const double count = value.toDouble();
    const QString range = TCurrentPanel::tr("a count is a whole number from %1 to %2").arg(edit->RangeLo()).arg(edit->RangeHi());
    if (count != std::floor(count))
        return TCurrentPanel::tr("Count \"%1\" is not a whole number; %2").arg(edit->text(), range);
    if (count < edit->RangeLo() || count > edit->RangeHi())
        return TCurrentPanel::tr("Count \"%1\" is out of range; %2").arg(edit->text(), range);
    return {};
}

// A count is whole and within its range, or it is refused with the reason: rounding 4.5 or
// clamping 1000 would run another grid than the one typed. The text stays as typed, and the
// focus comes back to it.
class TCountEdit final : public TFmtEdit {
public:
    using TFmtEdit::TFmtEdit;

    bool CheckText(const QString& text) override
    {
        FProblem = CountProblem(this);
        return FProblem.isEmpty() && TFmtEdit::CheckText(text);
    }
    void CheckFailed() override
    {
        if (FProblem.isEmpty())
            TFmtEdit::CheckFailed();
        else
            ReportError(FProblem);
    }

private:
    QString FProblem;
};

QLabel* RightLabel(QGroupBox* box, const char* name, const QString& text, QRect place)
{
    auto* label = new QLabel(text, box);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A little wider than designed to the left, so that larger fonts still fit.
    label->setGeometry(place.adjusted(-20, 0, 0, 0));
    return label;
}

TFmtEdit* ValueEdit(QGroupBox* box, const char* name, QRect place, double lo, double hi, const QString& text,
                    TFmtEdit* edit = nullptr, const QString& format = QStringLiteral("%0.1f"))
{
    if (!edit)
        edit = new TFmtEdit(box);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(place);
    edit->SetFormatStr(format);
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
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int)
        return value.toDouble();
    throw EConvertError("'" + value.toString().toStdString() + "' is not a valid floating point value");
}

QLabel* UnitCaption(QGroupBox* box, const char* name, QRect place)
{
    auto* label = new QLabel(box);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(place);
    return label;
}

// Start's and End's range in the engine's unit; shown in the chosen unit.
constexpr double ValueLo = -100, ValueHi = 100;

} // namespace

TCurrentPanel::TCurrentPanel(QGroupBox* box) : QObject(box), FBox(box)
{
    Label1 = RightLabel(box, "Label1", tr("&Start"), QRect(29, 27, 22, 13));
    Label2 = RightLabel(box, "Label2", tr("&End"), QRect(32, 52, 19, 13));
    Label3 = RightLabel(box, "Label3", tr("Cou&nt"), QRect(23, 77, 28, 13));
    Label4 = RightLabel(box, "Label4", tr("Order"), QRect(25, 103, 26, 13));
    StartEd = ValueEdit(box, "StartEd", QRect(57, 23, 61, 21), -100, 100, QStringLiteral("1.000"));
    EndEd = ValueEdit(box, "EndEd", QRect(58, 48, 61, 21), -100, 100, QStringLiteral("1.000"));
    // Whole numbers show as such. "%0.0f" rather than "%d": an integer format's typing drops the
    // decimal point, and 4.5 typed would become 45 without a word.
    const QString whole = QStringLiteral("%0.0f");
    CountEd = ValueEdit(box, "CountEd", QRect(58, 73, 61, 21), 2, 50, QStringLiteral("2"), new TCountEdit(box), whole);
    OrderEd = ValueEdit(box, "OrderEd", QRect(58, 99, 61, 21), 0, 0, QStringLiteral("0"), nullptr, whole);
    OrderEd->setReadOnly(true);
    QPalette p = OrderEd->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    OrderEd->setPalette(p);
    Label1->setBuddy(StartEd);
    Label2->setBuddy(EndEd);
    Label3->setBuddy(CountEd);
    StartUnit = UnitCaption(box, "StartUnit", QRect(122, 27, 32, 13));
    EndUnit = UnitCaption(box, "EndUnit", QRect(123, 52, 32, 13));

    UnitsLabel = RightLabel(box, "UnitsLabel", tr("&Units"), QRect(23, 129, 28, 13));
    UnitsBox = new QComboBox(box);
    UnitsBox->setObjectName(QStringLiteral("UnitsBox"));
    UnitsBox->setGeometry(58, 125, 61, 21);
    UnitsBox->addItem(tr("SI"), usSI);
    UnitsBox->addItem(tr("IP"), usIP);
    UnitsBox->setToolTip(tr("SI or inch-pound: the values shown and typed here, the data file that Loop writes "
                            "and the coil dialog"));
    UnitsLabel->setBuddy(UnitsBox);
    connect(UnitsBox, &QComboBox::activated, this, [this](int index) {
        const auto units = static_cast<TUnitSystem>(UnitsBox->itemData(index).toInt());
        if (units == FUnits)
            return;
        FUnits = units;
        emit UnitsChanged(units);
    });

    connect(StartEd, &TxCustomEdit::Exit, this, [this] { GuardedQueued(FBox->window(), [this] { StartEdExit(); }); });
    connect(EndEd, &TxCustomEdit::Exit, this, [this] { GuardedQueued(FBox->window(), [this] { EndEdExit(); }); });
    connect(CountEd, &TxCustomEdit::Exit, this, [this] { GuardedQueued(FBox->window(), [this] { CountEdExit(); }); });
}

void TCurrentPanel::SetTabOrderAfter(QWidget* previous)
{
    QWidget::setTabOrder(previous, StartEd);
    QWidget::setTabOrder(StartEd, EndEd);
    QWidget::setTabOrder(EndEd, CountEd);
    QWidget::setTabOrder(CountEd, OrderEd);
    QWidget::setTabOrder(OrderEd, UnitsBox);
}

void TCurrentPanel::SetUnits(TUnitSystem units)
{
    FUnits = units;
    UnitsBox->setCurrentIndex(UnitsBox->findData(units));
}

void TCurrentPanel::ShowInUnits(TFmtEdit* edit, QLabel* unit, TShown& shown, double value)
{
    if (FColumn < 0) {
        edit->SetRangeLo(ValueLo);
        edit->SetRangeHi(ValueHi);
        edit->ShowValue(value);
        unit->clear();
    } else {
        edit->SetRangeLo(ShownValue(FUnits, FColumn, ValueLo));
        edit->SetRangeHi(ShownValue(FUnits, FColumn, ValueHi));
        edit->ShowValue(ShownValue(FUnits, FColumn, value));
        unit->setText(UnitLabel(FUnits, FColumn));
    }
    shown = {edit->text(), value};
}

double TCurrentPanel::EditedValue(const TFmtEdit* edit, TShown& shown)
{
    if (edit->text() == shown.Text)
        return shown.Value;
    const double typed = ReadDouble(edit);
    const double value = FColumn < 0 ? typed : EngineValueOf(FUnits, FColumn, typed);
    shown = {edit->text(), value};
    return value;
}

void TCurrentPanel::ShowCurrent(const TLoopVariable& v)
{
    const TEngineInput input = EngineInputOf(v.Name);
    FColumn = input == eiNone ? -1 : InputColumn(input);
    ShowInUnits(StartEd, StartUnit, FStart, v.Start);
    ShowInUnits(EndEd, EndUnit, FEnd, v.End);
    CountEd->ShowValue(static_cast<int>(v.Count));
    OrderEd->ShowValue(static_cast<int>(v.Order));
}

void TCurrentPanel::StartEdExit()
{
    emit StartEdited(EditedValue(StartEd, FStart));
}

void TCurrentPanel::EndEdExit()
{
    emit EndEdited(EditedValue(EndEd, FEnd));
}

void TCurrentPanel::CountEdExit()
{
    if (!CountProblem(CountEd).isEmpty())
        return; // refused, and said so by the edit: the variable keeps its count
    const std::int64_t count = RoundToInt64(ReadDouble(CountEd));
    if (count < INT32_MIN || count > INT32_MAX)
        throw EConvertError(std::to_string(count) + " is not a valid integer value");
    emit CountEdited(static_cast<std::int32_t>(count));
}
