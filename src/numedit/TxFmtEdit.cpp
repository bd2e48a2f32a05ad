#include "numedit/TxFmtEdit.h"

#include "numedit/Format.h"
#include "numedit/NumText.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMessageBox>
#include <QMetaType>

#include <charconv>
#include <cmath>
#include <utility>

namespace {

// The edit whose failed check is taking the focus back, while the focus change completes.
QPointer<TxCustomEdit> Reclaiming;

std::string Std(const QString& text) { return text.toStdString(); }
QString Qt8(const std::string& text) { return QString::fromStdString(text); }

// Lets a form give the unit type by its name ("utTemperature") or ordinal through setProperty;
// the names live in the core's table, so nothing is listed twice.
void RegisterUnitsTypeConversions()
{
    static const bool registered = [] {
        const QMetaType unitsType = QMetaType::fromType<TUnitsType>();
        QMetaType::registerConverterFunction(
            [](const void* from, void* to) {
                const QString& name = *static_cast<const QString*>(from);
                for (int t = 0; t < UnitsTypeCount; ++t)
                    if (name == Qt8(std::string(UnitsTypeInfo(TUnitsType(t)).Name))) {
                        *static_cast<TUnitsType*>(to) = TUnitsType(t);
                        return true;
                    }
                return false;
            },
            QMetaType::fromType<QString>(), unitsType);
        QMetaType::registerConverterFunction(
            [](const void* from, void* to) {
                const int v = *static_cast<const int*>(from);
                if (v < 0 || v >= UnitsTypeCount)
                    return false;
                *static_cast<TUnitsType*>(to) = TUnitsType(v);
                return true;
            },
            QMetaType::fromType<int>(), unitsType);
        QMetaType::registerConverterFunction(
            [](const void* from, void* to) {
                *static_cast<QString*>(to) =
                    Qt8(std::string(UnitsTypeInfo(*static_cast<const TUnitsType*>(from)).Name));
                return true;
            },
            unitsType, QMetaType::fromType<QString>());
        return true;
    }();
    (void)registered;
}

// A number as text that SplitFraction reads back with the given separator.
std::string NumberText(double value, char sep)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, r.ptr);
    for (char& c : text)
        if (c == '.')
            c = sep;
        else if (c == 'e')
            c = 'E';
    return text;
}

std::string VariantText(const QVariant& value, char sep)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return NumberText(value.toDouble(), sep);
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return Std(value.toString());
    default:
        throw EConvertError("The value cannot be shown as text");
    }
}

double VariantNumber(const QVariant& value, char sep)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toDouble();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const std::string text = Std(value.toString());
        try {
            return StrToFloat(text, sep);
        } catch (const EConvertError&) {
            // The program's own texts may use "." whatever the user's separator.
            if (sep == '.')
                throw;
            return StrToFloat(text, '.');
        }
    }
    default:
        throw EConvertError("The value is not a number");
    }
}

} // namespace

TxCustomEdit::TxCustomEdit(QWidget* parent) : QLineEdit(parent)
{
    RegisterUnitsTypeConversions();
    SetText(ZeroText());
}

TxCustomEdit::~TxCustomEdit()
{
    SetUnitsLabel(nullptr);
}

char TxCustomEdit::DecimalSep() const
{
    // The core reads 8-bit text; a separator outside ASCII falls back to ".".
    const QString point = locale().decimalPoint();
    if (point.size() == 1 && point[0].unicode() > 0x20 && point[0].unicode() < 0x7F)
        return static_cast<char>(point[0].unicode());
    return '.';
}

QString TxCustomEdit::ZeroText() const
{
    return QString::fromLatin1(std::string{'0', DecimalSep(), '0'});
}

void TxCustomEdit::WriteText(const QString& value)
{
    // QLineEdit::setText clears the Modified flag; here the flag is the caller's business.
    const bool modified = isModified();
    QLineEdit::setText(value);
    setModified(modified);
}

void TxCustomEdit::SetTextIfChanged(const QString& value)
{
    if (text() != value)
        WriteText(value);
}

void TxCustomEdit::SetText(const QString& value)
{
    // Like QLineEdit::setText, this clears the Modified flag: the text is the program's.
    QLineEdit::setText(value);
    if (FDesignMode && !FLoading && !value.isEmpty())
        CheckText(value);
}

void TxCustomEdit::DesignRefresh()
{
    if (!FDesignMode || FLoading)
        return;
    if (FUnitsType != utNone)
        ApplyUnits();
    CheckText(text());
}

void TxCustomEdit::SetFormatStr(const QString& value)
{
    FFormatStr = value;
    if (value == QLatin1String("%S") && text() == ZeroText())
        SetText(QString());
    if (!value.isEmpty())
        DesignRefresh();
}

void TxCustomEdit::SetFormatType(TFormatType value)
{
    FFormatType = value;
    DesignRefresh();
}

void TxCustomEdit::SetSigDigs(int value)
{
    FSigDigs = value;
    DesignRefresh();
}

void TxCustomEdit::SetUnitsType(TUnitsType value)
{
    if (value >= UnitsTypeCount)
        throw EConvertError("There is no unit type " + std::to_string(int(value)));
    FUnitsType = value;
    FUnitsValue = LimitUnitsIndex(value, FUnitsValue);
    FUnitsBase = LimitUnitsIndex(value, FUnitsBase);
    // The number on display is taken as a value in the new type's held unit.
    FFactor = 1.0;
    FOffset = 0.0;
    ApplyUnits();
}

void TxCustomEdit::SetUnitsBase(int value)
{
    FUnitsBase = LimitUnitsIndex(FUnitsType, value);
    ApplyUnits();
}

void TxCustomEdit::SetUnitsValue(int value)
{
    FUnitsValue = LimitUnitsIndex(FUnitsType, value);
    ApplyUnits();
}

void TxCustomEdit::SetUnitsLabel(QLabel* value)
{
    if (IsStringFormat(Std(FFormatStr)))
        FFormatStr = QStringLiteral("%0.1f");
    FUnitsLabel = value;
}

bool TxCustomEdit::ClampToRange(double& value) const
{
    if (IsStringFormat(Std(FFormatStr)))
        return true;
    const auto hi = static_cast<double>(ToDisplayUnits(FRangeHi, FFactor, FOffset));
    const auto lo = static_cast<double>(ToDisplayUnits(FRangeLo, FFactor, FOffset));
    if (std::fabs(lo - hi) < 0.00001)
        return true; // no range
    if (value < lo && (lo == 0 || std::fabs((lo - value) / lo) > 0.005)) {
        value = lo;
        return false;
    }
    if (value > hi && (hi == 0 || std::fabs((value - hi) / hi) > 0.005)) {
        value = hi;
        return false;
    }
    return true;
}

std::string TxCustomEdit::ChooseFormat(double value) const
{
    switch (FFormatType) {
    case ft_Auto:
        return SigDigsFormat(FSigDigs, 12, value);
    case ft_AutoOverride:
        if (std::pow(10.0, 2 - FFormatDecimals) > value)
            return SigDigsFormat(FSigDigs, 12, value);
        return Std(FFormatStr);
    default:
        return Std(FFormatStr);
    }
}

bool TxCustomEdit::CheckText(const QString& text)
{
    const std::string format = Std(FFormatStr);
    const char sep = DecimalSep();
    if (IsStringFormat(format)) {
        SetTextIfChanged(Qt8(Format(format, {Std(text)}, sep)));
        setModified(true);
        return true;
    }
    bool result = true;
    try {
        const std::string clean = CleanNumText(Std(text), sep);
        std::string shown;
        if (IsFractionFormat(format)) {
            double a = 0, b = 0;
            if (SplitFraction(clean, a, b, sep)) {
                const bool aInRange = ClampToRange(a);
                const bool bInRange = ClampToRange(b);
                result = aInRange && bInRange;
                shown = Format(format, {a, b}, sep);
            } else {
                result = ClampToRange(a);
                shown = Format(format.substr(0, format.find('/')), {a}, sep);
            }
        } else {
            double v = StrToFloat(clean, sep);
            result = ClampToRange(v);
            shown = IsIntegerFormat(format) ? Format(format, {RoundToInt64(v)}, sep)
                                            : Format(ChooseFormat(v), {v}, sep);
        }
        SetTextIfChanged(Qt8(shown));
        setModified(true);
    } catch (const std::exception&) {
        // Text that does not read as a number stays as typed; ReadValue gives it back as text.
    }
    return result;
}

QVariant TxCustomEdit::ReadValue() const
{
    const std::string text = Std(this->text());
    const std::string format = Std(FFormatStr);
    const char sep = DecimalSep();
    QVariant value(this->text());
    try {
        if (IsStringFormat(format)) {
            value = Qt8(Format(format, {text}, sep));
        } else if (IsFractionFormat(format)) {
            double a = 0, b = 0;
            if (SplitFraction(text, a, b, sep)) {
                a = static_cast<double>(FromDisplayUnits(a, FFactor, FOffset));
                b = static_cast<double>(FromDisplayUnits(b, FFactor, FOffset));
                value = Qt8(Format(format, {a, b}, sep));
            } else {
                a = static_cast<double>(FromDisplayUnits(a, FFactor, FOffset));
                value = Qt8(Format("%0.4g", {a}, sep));
            }
        } else {
            const double v = StrToFloat(CleanNumText(text, sep), sep);
            const auto held = static_cast<double>(FromDisplayUnits(v, FFactor, FOffset));
            value = held;
            if (IsIntegerFormat(format)) {
                const std::int64_t rounded = RoundToInt64(held);
                if (rounded >= INT32_MIN && rounded <= INT32_MAX)
                    value = static_cast<std::int32_t>(rounded);
            }
        }
    } catch (const std::exception&) {
        // value keeps what it held last
    }
    return value;
}

void TxCustomEdit::ShowValue(const QVariant& value)
{
    const std::string format = Std(FFormatStr);
    const char sep = DecimalSep();
    try {
        std::string shown;
        if (IsStringFormat(format)) {
            shown = Format(format, {VariantText(value, sep)}, sep);
        } else if (IsFractionFormat(format)) {
            double a = 0, b = 0;
            SplitFraction(VariantText(value, sep), a, b, sep);
            a = static_cast<double>(ToDisplayUnits(a, FFactor, FOffset));
            b = static_cast<double>(ToDisplayUnits(b, FFactor, FOffset));
            shown = Format(format, {a, b}, sep);
        } else {
            const auto v = static_cast<double>(ToDisplayUnits(VariantNumber(value, sep), FFactor, FOffset));
            if (IsIntegerFormat(format))
                shown = Format(format, {RoundToInt64(v)}, sep);
            else if (IsFloatFormat(format))
                shown = Format(ChooseFormat(v), {v}, sep);
            else
                return; // e.g. an exponent-only format: the text stays
        }
        WriteText(Qt8(shown));
    } catch (const std::exception&) {
        WriteText(QString());
    }
}

void TxCustomEdit::ApplyUnits()
{
    const std::string before = Std(FFormatStr);
    if ((IsStringFormat(before) || IsIntegerFormat(before)) && FUnitsType == utNone)
        return;
    try {
        // Read with the old factor and offset, show with the new: the held value stays.
        const bool fraction = IsFractionFormat(before);
        const QVariant held = ReadValue();
        QString heldText;
        double heldNumber = 0;
        if (fraction)
            heldText = held.toString();
        else
            heldNumber = VariantNumber(held, DecimalSep());

        std::string label, format;
        GetUnitsConversion(FUnitsType, FUnitsValue, FUnitsBase, label, FFactor, FOffset, format);
        if (FFormatType != ft_Manual && FUnitsType != utNone)
            FFormatStr = Qt8(format);
        const std::string now = Std(FFormatStr);
        if (IsStringFormat(now))
            return;
        FFormatDecimals = FormatDecimals(now);
        if (FUnitsLabel)
            FUnitsLabel->setText(Qt8(UnitsLabelToUtf8(label)));
        if (fraction) {
            if (!FFormatStr.contains(QLatin1Char('/')))
                FFormatStr = FFormatStr + QLatin1Char('/') + FFormatStr;
            ShowValue(heldText);
        } else {
            ShowValue(heldNumber);
        }
    } catch (const std::exception&) {
        // stops where it failed; the next check or ShowValue shows the value again
    }
}

void TxCustomEdit::Assign(const QObject* source)
{
    const auto* edit = qobject_cast<const TxCustomEdit*>(source);
    if (!edit)
        throw EConvertError(Format("Cannot assign a %s to a %s",
                                   {source ? source->metaObject()->className() : "nil",
                                    metaObject()->className()}));
    FFormatStr = edit->FFormatStr;
    FUnitsType = edit->FUnitsType;
    FUnitsValue = edit->FUnitsValue;
    FUnitsBase = edit->FUnitsBase;
    FFactor = edit->FFactor;
    FOffset = edit->FOffset;
    FFormatDecimals = edit->FFormatDecimals;
    FFormatType = edit->FFormatType;
    FSigDigs = edit->FSigDigs;
    SetText(edit->text());
}

bool TxCustomEdit::CanEditText()
{
    return true;
}

void TxCustomEdit::RevertText()
{
    if (!isModified())
        return;
    SetTextIfChanged(FEntryText);
    setModified(false);
}

void TxCustomEdit::Beep()
{
    QApplication::beep();
}

void TxCustomEdit::CheckFailed()
{
    Beep();
}

void TxCustomEdit::CommitText()
{
    FCommitFailed = false;
    if (!isModified() || CheckText(text()))
        return;
    FCommitFailed = true;
    if (!FDesignMode) {
        ReclaimFocus(); // the visit goes on, with the entry text it began with
        setModified(true);
    }
    CheckFailed();
}

void TxCustomEdit::ReclaimFocus()
{
    if (hasFocus())
        return; // Enter: the focus never left
    // Taking the focus back in the middle of the focus change would run QLineEdit's own focus-out
    // after it (no caret until the next click) and send the widget that was getting the focus a
    // focus-out without a focus-in. So the change completes, and the focus comes back right after.
    Reclaiming = this;
    const QPointer<QWidget> target = QApplication::focusWidget();
    QMetaObject::invokeMethod(
        this,
        [this, target] {
            if (Reclaiming == this)
                Reclaiming = nullptr;
            QWidget* now = QApplication::focusWidget();
            // Unless the user has gone on somewhere else in the meantime.
            if (now == target || now == nullptr)
                setFocus(Qt::OtherFocusReason);
            FVisiting = hasFocus();
        },
        Qt::QueuedConnection);
}

bool TxCustomEdit::CommitsOn(Qt::FocusReason reason)
{
    // A context menu, the menu bar or another window taking the focus ends no visit: the focus
    // comes back here and the user goes on typing.
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
           reason != Qt::MenuBarFocusReason;
}

void TxCustomEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    if (!FVisiting) {
        FVisiting = true;
        // Only passing through while another edit takes the focus back after a failed check.
        FPassingThrough = Reclaiming && Reclaiming != this;
        setModified(false);
        FEntryText = text();
    }
}

void TxCustomEdit::focusOutEvent(QFocusEvent* e)
{
    const bool commits = CommitsOn(e->reason());
    if (commits && std::exchange(FPassingThrough, false) && !isModified()) {
        // The user never meant to be here: no check, no Exit.
        FVisiting = false;
        QLineEdit::focusOutEvent(e);
        return;
    }
    if (commits) {
        try {
            CommitText();
        } catch (const std::exception& ex) {
            ReportError(QString::fromStdString(ex.what()));
        }
        // A failed check keeps the visit going: the focus comes back to it.
        FVisiting = FCommitFailed && !FDesignMode;
    }
    QLineEdit::focusOutEvent(e);
    if (commits)
        emit Exit();
}

void TxCustomEdit::ReportError(const QString& message)
{
    // After the event, so that a message box does not open in the middle of a focus change.
    QMetaObject::invokeMethod(
        this, [this, message] { QMessageBox::warning(window(), QApplication::applicationName(), message); },
        Qt::QueuedConnection);
}
