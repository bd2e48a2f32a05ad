#pragma once
// Stateless helpers over 8-bit text for the numeric edit: text to number, typed text to clean
// number text, a/b fractions, decimals for a count of significant digits, and the tests that
// classify a format string by the letters it contains. Positions in comments are 0-based.
//
// The decimal separator is a parameter wherever text is read: the edit passes the user's, and
// "." is the default. Format strings always use "." for their precision.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Optional sign, digits with at most one separator, an optional exponent letter (E or e) with an
// optional sign and at least one digit; nothing else, not even blanks. A value too small for a
// double reads as 0; one too large raises.
double StrToFloat(std::string_view text, char decimalSep = '.');

// An optionally signed whole number within the 32-bit signed range.
std::int32_t StrToInt(std::string_view text);

// To the nearest whole number, halves to the even neighbour. Raises EConvertError for a value
// that no 64-bit integer holds (NaN and infinities included).
std::int64_t RoundToInt64(double value);

// The text without any space (code 32); tabs and other white space stay.
std::string StripBlanks(std::string_view text);

// Removes every c after the first one.
void KeepFirstChar(char c, std::string& text);

// Typed text to number text: blanks gone, lowercase e as E, one E, one separator, minus signs
// only in front or right after E, exponents beyond 300 cut to their first two characters, and
// "a/b" cleaned part by part. Raises EConvertError only when the exponent is not a whole number.
std::string CleanNumText(std::string_view text, char decimalSep = '.');

// "a/b" sets both numbers and gives true; text without "/" sets only a and gives false. A part
// that is not a number (a second "/" included) raises EConvertError.
bool SplitFraction(std::string_view text, double& a, double& b, char decimalSep = '.');

// Decimals that show `value` with `sigDigs` significant digits, at most `maxDecimals` (clamped to
// 0..MaxFormatField): a one-character integer part gets three decimals plus one per zero that
// leads the fraction; a longer one (a minus sign counts) gets what makes up sigDigs in all.
int DecimalsForSigDigs(int sigDigs, int maxDecimals, double value);

// "%0.<DecimalsForSigDigs>f".
std::string SigDigsFormat(int sigDigs, int maxDecimals, double value);

// The single digit after the first "." (or the first character when there is none), or 0.
// Only one character is read: "%0.12f" gives 1.
int FormatDecimals(std::string_view format);

// These look for the letter anywhere, literal text included ("%0.1f sec" is a string format).
bool IsStringFormat(std::string_view format);   // s or S
bool IsIntegerFormat(std::string_view format);  // d or D
bool IsGeneralFormat(std::string_view format);  // g or G
bool IsFloatFormat(std::string_view format);    // f, F, or a general format
bool IsFractionFormat(std::string_view format); // "/"
