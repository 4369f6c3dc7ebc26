// The numbers of the scheme grid as the screen writes and reads them: the parameter k
// (eight characters, three decimals), the tooth numbers Z1 and Z2 (four characters
// each) and the internal efficiency (four characters, three decimals). A number is read
// with the field's implied decimals, written back the way the grid shows it and read
// again, so what is stored is what is shown.
//
// Also the two changes of the whole grid that the scheme screen makes: rebuilding the
// grid rows from the stored member names, and "Пусто".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scheme/scheme_model.h"

namespace scheme {

inline constexpr int PARAMETER_FIELD = 8;
inline constexpr int EFFICIENCY_FIELD = 4;
inline constexpr int TEETH_FIELD = 4;  // each of Z1 and Z2
inline constexpr int GRID_DECIMALS = 3;

// F8.3 ("  -2.086"); fewer decimals when the value does not fit (" 12345.7"), eight
// '*' when not even the whole number fits.
std::string parameterText(float k);
// F4.3 (".965"); fewer decimals when it does not fit ("1.00"), "****" beyond.
std::string efficiencyText(float e);
// Z1 and Z2 right-aligned in four places each ("  30 -70").
std::string teethText(std::int16_t z1, std::int16_t z2);

// The typed text read with three implied decimals ("-2" is -0.002, "-2." is -2.0,
// blanks ignored), then written back and read again; nullopt when it is not a number or
// cannot be shown in the field.
std::optional<float> readParameter(std::string_view text8);
std::optional<float> readEfficiency(std::string_view text4);

struct Teeth {
  std::int16_t z1 = 0;
  std::int16_t z2 = 0;
};
// The first four characters as Z1, the last four as Z2 (blanks ignored, all blank 0).
std::optional<Teeth> readTeeth(std::string_view text8);

// The grid rows from slotLinkNames: the inverse of the topology's member names.
void rebuildGridFromNames(SchemeEntry& entry);

// "Пусто": the four grid rows and the member names blank, k and efficiency 0.0 in every
// slot; the tooth numbers stay.
void emptyGrid(SchemeEntry& entry);

}  // namespace scheme
