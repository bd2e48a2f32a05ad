// Value exchange, checking and units of the formatted edit, without keys.
#include "FmtEditFixture.h"

#include "numedit/NumText.h"

#include <QLabel>
#include <QMetaProperty>
#include <gmock/gmock.h>

#include <cmath>

namespace {

// One row for CheckText: Typed is put in the edit, InRange is the return value expected and Shown
// the text afterwards. A text that holds no number still expects InRange true, so Written is what
// sets "abc" apart from a number that passed.
struct CheckCase {
    const char* Format;
    double Lo, Hi;
    const char* Typed; // "." stands for the locale's separator
    const char* Shown;
    bool InRange;
    bool Written = true; // false: no number, the text and the Modified flag stay
};

// The parameter picks the locale, false for "C" and true for German, where the separator is a
// comma. Texts with a decimal part therefore go through L() before they are set or compared.
class FmtEditCheck : public FmtEditFixture, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override { Open(GetParam() ? GermanLocale() : QLocale::c()); }
};

TEST_P(FmtEditCheck, TypedTextIsCleanedRangedAndFormatted)
{
    // The tolerance is half a percent of the limit itself, not of the span. At 100 it is 0.5, so
    // 100.4 stays and 100.6 becomes 100.0; at 50 it is 0.25, so 50.2 stays. In a fraction each
    // part is ranged alone: with 0 to 10, "30/4" gives "10/4" and "3/40" gives "3/10".
    const CheckCase cases[] = {
        {"%0.1f", -100, 100, "150", "100.0", false},
        {"%0.1f", -100, 100, "100.4", "100.4", true}, // 0.4 % over: tolerated
        {"%0.1f", -100, 100, "100.6", "100.0", false},
        {"%0.1f", -100, 100, "-100.4", "-100.4", true},
        {"%0.1f", -100, 100, "-250", "-100.0", false},
        {"%0.1f", 2, 50, "1", "2.0", false},
        {"%0.1f", 2, 50, "50.2", "50.2", true},
        {"%0.1f", 0, 100, "-0.1", "0.0", false}, // a zero limit has no tolerance
        {"%0.1f", -5, 0, "0.001", "0.0", false},
        {"%0.1f", 3, 3.000001, "1000", "1000.0", true}, // limits this close mean no range
        {"%0.1f", 0, 0, "-1e6", "-1000000.0", true},
        {"%0.1f", 0, 0, " 1 2.3 4 ", "12.3", true},
        {"%0.1f", 0, 0, "--5", "-5.0", true},
        {"%0.1f", -100, 100, "abc", "abc", true, false},
        {"%0.1f", -100, 100, "1e", "1e", true, false},
        {"%0.1f", -100, 100, "1E-", "1E-", true, false},
        {"%d", 0, 0, "2.5", "2", true}, // halves to even
        {"%d", 0, 0, "3.5", "4", true},
        {"%d", 0, 10, "12", "10", false},
        {"%0.4g/%0.4g", 0, 0, "3/4", "3/4", true},
        {"%0.4g/%0.4g", 0, 0, "0.75", "0.75", true},
        {"%0.4g/%0.4g", 0, 0, "1/2/3", "1/23", true},
        {"%0.4g/%0.4g", 0, 10, "30/4", "10/4", false},
        {"%0.4g/%0.4g", 0, 10, "3/40", "3/10", false},
        {"%S", -1, 1, "any text 150", "any text 150", true},
    };
    // One edit serves all rows, so each row must set the format and both limits, or it would
    // inherit those of the row before.
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(std::string(c.Format) + " [" + std::to_string(c.Lo) + ", " +
                     std::to_string(c.Hi) + "] " + c.Typed);
        A->SetFormatStr(c.Format);
        A->SetRangeLo(c.Lo);
        A->SetRangeHi(c.Hi);
        // Outside design mode SetText shows the text as given, so the check gets the raw "150" and
        // not a text already formatted.
        A->SetText(L(c.Typed));
        // Cleared here so that the flag read at the end of the row can only come from CheckText.
        A->setModified(false);
        EXPECT_EQ(A->CheckText(A->text()), c.InRange);
        EXPECT_EQ(A->text(), L(c.Shown));
        EXPECT_EQ(A->isModified(), c.Written);
    }
}

TEST_P(FmtEditCheck, ShownAndReadValues)
{
    EXPECT_EQ(A->text(), L("0.0"));
    const QVariant zero = A->ReadValue();
    EXPECT_EQ(zero.typeId(), QMetaType::Double);
    EXPECT_EQ(zero.toDouble(), 0.0);

    A->ShowValue(2.25e3);
    EXPECT_EQ(A->text(), L("2250.0"));
    A->ShowValue(7);
    EXPECT_EQ(A->text(), L("7.0"));
    // Given with "." and without L(): a numeric string with a point is understood under the German
    // locale too, and shown there as "12,5".
    A->ShowValue(QString("12.5"));
    EXPECT_EQ(A->text(), L("12.5"));
    // ShowValue empties the edit for a string without a number and for a null variant, rather than
    // leaving the old value in view.
    A->ShowValue(QString("abc"));
    EXPECT_EQ(A->text(), "");
    A->ShowValue(QVariant());
    EXPECT_EQ(A->text(), "");

    // SetText takes what ShowValue refuses, and ReadValue then hands the text back as a string.
    A->SetText("abc");
    EXPECT_EQ(A->ReadValue(), QVariant(QString("abc")));
    // ReadValue drops the space by itself; no CheckText has to run first.
    A->SetText(L("1 2.5"));
    EXPECT_EQ(A->ReadValue().toDouble(), 12.5);

    A->SetFormatStr("%d");
    A->SetText("7");
    EXPECT_EQ(A->ReadValue().typeId(), QMetaType::Int);
    EXPECT_EQ(A->ReadValue().toInt(), 7);
    A->SetText("3e10"); // does not fit 32 bits: stays a double
    EXPECT_EQ(A->ReadValue().typeId(), QMetaType::Double);
    EXPECT_EQ(A->ReadValue().toDouble(), 3e10);
    // Whole-number formats round halves to even here as in the check: 2.5 gives 2.
    A->ShowValue(2.5);
    EXPECT_EQ(A->text(), "2");
    A->ShowValue(1e300); // no whole number holds it
    EXPECT_EQ(A->text(), "");

    A->SetFormatStr("%0.4g/%0.4g");
    // A single number fills the first part and the second becomes 0. Reading does not add a part:
    // "0.75" below comes back as the same text.
    A->ShowValue(QString("5"));
    EXPECT_EQ(A->text(), "5/0");
    A->ShowValue(QString(L("1.5/2")));
    EXPECT_EQ(A->text(), L("1.5/2"));
    EXPECT_EQ(A->ReadValue(), QVariant(L("1.5/2")));
    A->SetText(L("0.75"));
    EXPECT_EQ(A->ReadValue(), QVariant(L("0.75")));

    A->SetFormatStr("%0.2e"); // neither fixed nor general: ShowValue leaves the text
    A->SetText("keep");
    A->ShowValue(1.5);
    EXPECT_EQ(A->text(), "keep");

    A->SetFormatStr("%S");
    A->ShowValue(QString("free text"));
    EXPECT_EQ(A->text(), "free text");
    EXPECT_EQ(A->ReadValue(), QVariant(QString("free text")));
}

TEST_P(FmtEditCheck, SignificantDigitFormats)
{
    // ft_AutoOverride compares the magnitude with a threshold that is 10 for one decimal. 5.5 is
    // below it and gets significant digits, "5.500"; 25 and -300 are not and keep the fixed
    // "%0.1f". Compared with its sign, -300 would fall on the wrong side.
    const struct {
        TxCustomEdit::TFormatType Type;
        double Value;
        const char* Shown;
    } cases[] = {
        {TxCustomEdit::ft_Auto, 0.000123, "0.000123"},
        {TxCustomEdit::ft_Auto, 1234.5678, "1234.6"},
        {TxCustomEdit::ft_Auto, 5.5, "5.500"},
        {TxCustomEdit::ft_AutoOverride, 5.5, "5.500"},
        {TxCustomEdit::ft_AutoOverride, 25, "25.0"},
        {TxCustomEdit::ft_AutoOverride, -300, "-300.0"},
        {TxCustomEdit::ft_Fixed, 5.5, "5.5"},
        {TxCustomEdit::ft_Manual, 0.000123, "0.0"},
    };
    A->SetFormatStr("%0.1f");
    A->ApplyUnits(); // takes the decimals of the format for ft_AutoOverride
    for (const auto& c : cases) {
        A->SetFormatType(c.Type);
        A->ShowValue(c.Value);
        EXPECT_EQ(A->text(), L(c.Shown)) << c.Value;
    }
    // With two decimals the threshold is 1, with none 100.
    A->SetFormatType(TxCustomEdit::ft_AutoOverride);
    A->SetFormatStr("%0.2f");
    // Needed after each change of format, as the threshold follows the decimals taken here. 5.5 is
    // now above 1 and stays fixed; 55.5 further down is below 100 and does not.
    A->ApplyUnits();
    A->ShowValue(5.5);
    EXPECT_EQ(A->text(), L("5.50"));
    A->SetFormatStr("%0.0f");
    A->ApplyUnits();
    A->ShowValue(55.5);
    EXPECT_EQ(A->text(), L("55.500"));
}

INSTANTIATE_TEST_SUITE_P(Locales, FmtEditCheck, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Comma" : "Point"; });

class FmtEditUnits : public FmtEditFixture {
protected:
    void SetUp() override { Open(); }
};

TEST_F(FmtEditUnits, CelsiusHeldFahrenheitShownAndReadBack)
{
    // Parented to the window but on the stack: it is destroyed at the end of the test body, before
    // TearDown deletes the window, so the parent never deletes it.
    QLabel label(Window.get());
    A->SetUnitsLabel(&label);
    A->SetUnitsType(utTemperature);
    A->SetUnitsValue(1);
    EXPECT_EQ(label.text(), "°F");
    EXPECT_EQ(A->FormatStr(), "%0.1f");
    // Shown = held * 1.8 + 32, so 100 °C appears as 212.0, and reading gives (212 - 32) / 1.8 =
    // 100.
    EXPECT_EQ(A->Factor(), 1.8);
    EXPECT_EQ(A->Offset(), 32);

    A->ShowValue(100.0);
    EXPECT_EQ(A->text(), "212.0");
    EXPECT_NEAR(A->ReadValue().toDouble(), 100.0, 1e-9);
    A->SetText("32");
    EXPECT_NEAR(A->ReadValue().toDouble(), 0.0, 1e-9);

    // Another display unit keeps the held value.
    A->ShowValue(100.0);
    A->SetUnitsValue(2);
    EXPECT_EQ(label.text(), "K");
    EXPECT_EQ(A->text(), "373.15");
    A->SetUnitsValue(0);
    EXPECT_EQ(A->text(), "100.0");

    // The range is held in °C and checked in °F.
    A->SetUnitsValue(1);
    A->SetRangeLo(0);
    A->SetRangeHi(100);
    EXPECT_FALSE(A->CheckText("300"));
    EXPECT_EQ(A->text(), "212.0");
    // The tolerance is taken in the unit shown: half a percent of 212 is 1.06, so 213 passes. In
    // °C it would be 100.56 against 100.5 and fail.
    EXPECT_TRUE(A->CheckText("213"));
    EXPECT_FALSE(A->CheckText("20"));
    EXPECT_EQ(A->text(), "32.0");
}

TEST_F(FmtEditUnits, UnitSettingsAndTheirLimits)
{
    A->SetUnitsType(utAirPressDrop);
    // An index outside the list of units is clamped, not refused: 12 becomes 7, the last one of
    // this type, and -2 below becomes 0.
    A->SetUnitsValue(12);
    EXPECT_EQ(A->UnitsValue(), 7);
    A->SetUnitsBase(-2);
    EXPECT_EQ(A->UnitsBase(), 0);
    EXPECT_EQ(A->FormatStr(), "%0.4f"); // mHead's format

    // A new type clamps both indexes and takes the number shown as held in its reference unit.
    A->ShowValue(1.0); // 1 kPa shown as mHead
    EXPECT_EQ(A->text(), "0.1020");
    A->SetUnitsType(utTemperature);
    EXPECT_EQ(A->UnitsValue(), 2);
    EXPECT_EQ(A->text(), "273.25"); // 0.1020 °C shown in K

    // ft_Manual keeps its format and still takes factor, offset and label.
    QLabel label(Window.get());
    A->SetUnitsLabel(&label);
    // Set before the format, because in the other modes a change of unit replaces the format with
    // the unit's own.
    A->SetFormatType(TxCustomEdit::ft_Manual);
    A->SetFormatStr("%0.3f");
    A->SetUnitsValue(1);
    EXPECT_EQ(A->FormatStr(), "%0.3f");
    EXPECT_EQ(label.text(), "°F");
    EXPECT_EQ(A->Factor(), 1.8);

    EXPECT_THROW(A->SetUnitsType(static_cast<TUnitsType>(54)), EConvertError);
}

TEST_F(FmtEditUnits, ForgetsALabelDestroyedFirst)
{
    auto* label = new QLabel(Window.get());
    A->SetUnitsLabel(label);
    A->SetUnitsType(utVelocity);
    EXPECT_EQ(label->text(), "m/s");
    delete label;
    EXPECT_EQ(A->UnitsLabel(), nullptr);
    A->SetUnitsValue(1); // must not write to the destroyed label
    EXPECT_EQ(A->FormatStr(), "%0.1f");
}

TEST_F(FmtEditUnits, NoneAndStringFormatsAreLeftAlone)
{
    A->SetFormatStr("%S");
    A->SetText("text");
    A->ApplyUnits();
    EXPECT_EQ(A->text(), "text");
    EXPECT_EQ(A->FormatStr(), "%S");
    // A label turns a string format back into a number format.
    QLabel label(Window.get());
    A->SetUnitsLabel(&label);
    EXPECT_EQ(A->FormatStr(), "%0.1f");
}

TEST_F(FmtEditUnits, FractionsConvertBothParts)
{
    // Each part is converted with the offset: 10 * 1.8 + 32 = 50 and 20 * 1.8 + 32 = 68. ft_Manual
    // keeps the units from replacing the fraction format.
    A->SetFormatStr("%0.4g/%0.4g");
    A->SetFormatType(TxCustomEdit::ft_Manual);
    A->ShowValue(QString("10/20"));
    A->SetUnitsType(utTemperature);
    A->SetUnitsValue(1);
    EXPECT_EQ(A->text(), "50/68");
    EXPECT_EQ(A->ReadValue(), QVariant(QString("10/20")));
}

class FmtEditSettings : public FmtEditFixture {
protected:
    void SetUp() override { Open(); }
};

TEST_F(FmtEditSettings, PropertiesInStoredOrderAndByName)
{
    // Starting at the offset of TxCustomEdit leaves out the properties inherited from Qt. The list
    // is compared whole, so a property added, renamed or moved fails the test.
    const QMetaObject* mo = A->metaObject();
    QStringList names;
    for (int i = TxCustomEdit::staticMetaObject.propertyOffset(); i < mo->propertyCount(); ++i)
        names << mo->property(i).name();
    EXPECT_EQ(names, QStringList({"FormatStr", "FormatType", "SigDigs", "UnitsType", "UnitsBase",
                                  "UnitsLabel", "UnitsValue", "RangeHi", "RangeLo", "Text"}));

    EXPECT_TRUE(A->setProperty("UnitsType", "utTemperature"));
    EXPECT_EQ(A->UnitsType(), utTemperature);
    EXPECT_TRUE(A->setProperty("UnitsType", 47));
    EXPECT_EQ(A->UnitsType(), utTime);
    EXPECT_FALSE(A->setProperty("UnitsType", "utKelvin"));
    // Through the property system a bad number or name gives false and leaves utTime in place,
    // where SetUnitsType itself throws.
    EXPECT_FALSE(A->setProperty("UnitsType", 54));
    EXPECT_EQ(A->UnitsType(), utTime);
    EXPECT_EQ(A->property("UnitsType").toString(), "utTime");
    EXPECT_TRUE(A->setProperty("FormatType", "ft_AutoOverride"));
    EXPECT_EQ(A->FormatType(), TxCustomEdit::ft_AutoOverride);
    EXPECT_TRUE(A->setProperty("RangeHi", 50.0));
    EXPECT_EQ(A->RangeHi(), 50.0);
}

TEST_F(FmtEditSettings, SettersAtRunTimeAndInDesignMode)
{
    A->SetFormatStr("%s"); // the comparison with "%S" is exact
    EXPECT_EQ(A->text(), "0.0");
    A->SetFormatStr("%S");
    EXPECT_EQ(A->text(), "");

    // At run time a new format waits for the next check.
    B->SetFormatStr("%0.3f");
    EXPECT_EQ(B->text(), "0.0");
    B->SetSigDigs(3);
    B->SetText("12.34567");
    EXPECT_EQ(B->text(), "12.34567");

    // In design mode format, text and format type take effect at once: 12.34567 turns into 12.35
    // without a check.
    B->SetDesignMode(true);
    B->SetFormatStr("%0.2f");
    EXPECT_EQ(B->text(), "12.35");
    B->SetText("1.5");
    EXPECT_EQ(B->text(), "1.50");
    B->SetFormatType(TxCustomEdit::ft_Auto);
    EXPECT_EQ(B->text(), "1.500");

    // Loading wins over design mode, which is still on here.
    B->SetLoading(true); // a stored text is shown as stored
    B->SetText("1.000000");
    B->SetFormatStr("%0.1f");
    EXPECT_EQ(B->text(), "1.000000");
}

TEST_F(FmtEditSettings, AssignCopiesFormatUnitsAndTextButNotTheRange)
{
    A->SetFormatType(TxCustomEdit::ft_Manual);
    A->SetFormatStr("%0.3f");
    A->SetUnitsType(utTemperature);
    A->SetUnitsValue(1);
    A->SetSigDigs(7);
    A->SetRangeLo(-5);
    A->SetRangeHi(5);
    // Outside both ranges on purpose: B keeps 10 to 20 and still takes 98.600, so Assign does not
    // check the text it copies.
    A->SetText("98.600");
    B->SetRangeLo(10);
    B->SetRangeHi(20);

    B->Assign(A);
    EXPECT_EQ(B->FormatStr(), "%0.3f");
    EXPECT_EQ(B->UnitsType(), utTemperature);
    EXPECT_EQ(B->UnitsValue(), 1);
    EXPECT_EQ(B->Factor(), 1.8);
    EXPECT_EQ(B->Offset(), 32);
    EXPECT_EQ(B->FormatType(), TxCustomEdit::ft_Manual);
    EXPECT_EQ(B->SigDigs(), 7);
    EXPECT_EQ(B->text(), "98.600");
    EXPECT_EQ(B->RangeLo(), 10);
    EXPECT_EQ(B->RangeHi(), 20);
    // Only right if factor and offset came along with the unit: (98.6 - 32) / 1.8 = 37.
    EXPECT_NEAR(B->ReadValue().toDouble(), 37.0, 1e-9);

    QLabel label;
    // Written out instead of EXPECT_THROW because the message, which names both classes, is
    // checked too.
    try {
        B->Assign(&label);
        ADD_FAILURE() << "assigning a label did not raise";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Cannot assign a QLabel to a TFmtEdit");
    }
    EXPECT_THROW(B->Assign(nullptr), EConvertError);
}

} // namespace
