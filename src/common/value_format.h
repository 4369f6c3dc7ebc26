// The eight-character number field of the study screens and the result tables: ratios,
// speeds, torques, parameters and efficiencies all go through formatValue8.
#pragma once

#include <string>

// Exactly eight characters (ASCII, hence code page 866): F8.3 for -999 <= x <= 9999,
// F8.0 up to 9999999 and down to -999999, beyond that a short exponent form without the
// leading zero and the exponent sign (".1235E08", "-.123E08"). A value that compares
// with nothing (NaN) leaves the eight blanks.
std::string formatValue8(float x);
