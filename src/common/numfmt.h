// Fixed-format numbers: every number both programs print or read goes through here.
//
// Output follows the old Fortran edit descriptors: Fw.d, Fw.0, Ew.d and Iw, right-justified
// in w columns, the whole field of asterisks when the value does not fit. Values are single
// precision; rounding is half away from zero on the exact decimal value of the float, as
// the Fortran run-time did (0.125f in F5.2 gives " 0.13", 2.675f gives " 2.67" because the
// float lies just below 2.675).
//
// Input reads fixed fields the Fortran way (blanks ignored, a number typed without a
// decimal point gets the field's implied decimals) and free-form lines (list-directed:
// values separated by blanks or commas, anywhere on the line).
//
// All texts are plain ASCII, so they are code page 866 as they stand.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace numfmt {

// Fw.d (d >= 0; d = 0 gives Fw.0: the whole number followed by a point, "12345.").
// A zero stands before the point for magnitudes below 1 when the width has room for it
// (F6.3 of 0.5 is " 0.500", F4.3 of 0.965 is ".965", F5.3 of -0.5 is "-.500"). A value
// that rounds to zero is written without a minus sign. Not finite, or too wide: w '*'.
std::string formatFixed(float x, int w, int d);

// Ew.d (d >= 1): sign place, "0.", d mantissa digits, 'E', exponent sign, two exponent
// digits ("0.1235E+08" for 12345678 in E10.4; E11.4 puts one blank in front). When the
// field is one short the leading zero is dropped ("-.123E+08" in E9.3). Zero is
// "0.0000E+00". Not finite, or too wide: w '*'.
std::string formatExp(float x, int w, int d);

// Iw: right-justified whole number, w '*' when it does not fit.
std::string formatInt(long long v, int w);

// Reads a fixed field of width field.size() as Fw.d: blanks anywhere are ignored; an
// optional sign, digits with an optional point, an optional exponent (E or D with an
// optional sign, or a bare sign: "1.5+3"). Without a point the last d digits are the
// fraction ("2" in an F8.3 field reads 0.002; "123E2" reads 0.123E2). An all-blank field
// reads as 0. nullopt when the text is not a number or lies outside the float range.
std::optional<float> readFixed(std::string_view field, int d);

// Reads a fixed field as Iw: blanks ignored, optional sign, digits. All blank reads 0.
std::optional<long long> readIntField(std::string_view field);

// One token of a free-form line as a real: sign, digits, optional point, optional
// exponent (E/D, either case). No implied decimals: "5" is 5.0. nullopt if not a number.
std::optional<float> parseFreeReal(std::string_view token);
// One token as a whole number: optional sign and digits only ("1.0" is not one).
std::optional<long long> parseFreeInt(std::string_view token);

// Result of scanning one free-form line into a row of values.
struct FreeScan {
  std::size_t filled = 0;  // leading slots dealt with: given a value, or left by a null
  bool slash = false;      // a '/' ended the list: the remaining slots keep their values
  bool bad = false;        // the token for slot `filled` is not a number of the kind asked
};

// Scans the line list-directed into the slots, from slot `first` on (so that a caller can
// go on with the next line when a line runs out before the slots do). Separators are
// blanks, tabs and commas; an empty place between two commas is a null value that leaves
// its slot unchanged; text after the last slot needed is never looked at. `filled` counts
// from slot 0, so it equals out.size() when every slot has been dealt with.
FreeScan scanFreeReals(std::string_view line, std::span<float> out, std::size_t first = 0);
FreeScan scanFreeInts(std::string_view line, std::span<long long> out, std::size_t first = 0);

// ---- reals for the machine-readable files (JSON, CSV) --------------------------------

// The shortest decimal text that reads back as exactly x ("0.97", "-2", "1e-05");
// "nan", "inf" or "-inf" for a value that is not finite.
std::string shortestReal(float x);

// The double that a JSON writer prints for x: the one nearest to shortestReal(x) when it
// narrows back to x bit for bit, x itself otherwise. Either way (float) of the printed
// number is x again, and the text is as short as the float allows.
double shortestRealAsDouble(float x);

}  // namespace numfmt
