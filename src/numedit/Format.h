#pragma once
// The printf-like formatting routine of the numeric edit and the results: conversions
// %[-][width][.precision]letter with d, u, x (whole numbers), e, f, g (floating point) and s
// (text), the letter in either case, literal text around them and %% for a percent sign.
// Unlike printf, every argument is checked against its conversion, and a mismatch or a missing
// argument raises EFormatError instead of printing garbage.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

class EFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bounds the width and the precision of one conversion, so that a format string can never ask
// for an unbounded amount of output.
constexpr int MaxFormatField = 1000;

class TFormatArg {
public:
    TFormatArg(int v) : FValue(std::int64_t{v}) {}
    TFormatArg(long v) : FValue(std::int64_t{v}) {}
    TFormatArg(long long v) : FValue(std::int64_t{v}) {}
    TFormatArg(unsigned v) : FValue(std::int64_t{v}) {}
    TFormatArg(double v) : FValue(v) {}
    TFormatArg(std::string v) : FValue(std::move(v)) {}
    TFormatArg(std::string_view v) : FValue(std::string(v)) {}
    TFormatArg(const char* v) : FValue(std::string(v)) {}

    const std::variant<std::int64_t, double, std::string>& Value() const { return FValue; }

private:
    std::variant<std::int64_t, double, std::string> FValue;
};

// Floating-point output uses decimalSep for its decimal point: the widgets pass the user's, the
// results file ".". Arguments left over after the last conversion are ignored.
std::string Format(std::string_view format, std::span<const TFormatArg> args, char decimalSep = '.');
std::string Format(std::string_view format, std::initializer_list<TFormatArg> args,
                   char decimalSep = '.');
