// The records of lobu: one data set as the user gives it (DesignData), the variants a
// search finds (VariantTable), and the fixed limits both sides share.
//
// Texts are code-page-866 bytes; numbers are 16-bit integers and single-precision reals,
// so that the search rounds exactly as the original program did.
#pragma once

#include <cstdint>
#include <string>

#include "common/one_based.h"

namespace lobu {

inline constexpr float K_ABS_MIN = 1.2f;
inline constexpr float K_ABS_MAX = 6.0f;
inline constexpr float DELK_MAX = 0.5f;
inline constexpr int MAX_VARIANTS = 10;
inline constexpr int MAX_PLANET_COUNTS = 5;
inline constexpr int NAME_WIDTH = 40;
inline constexpr int FILE_NAME_WIDTH = 12;

struct DesignData {
  std::string NAME;  // always NAME_WIDTH bytes, blank-padded
  std::int16_t NRAD = 1;
  float M = 5.0f;
  float K = -1.93f;
  float DELK = 0.1f;
  float DF1MIN = 100.0f;
  float DF2MAX = 370.0f;
  float DF4MIN = 0.0f;
  float AKX = 0.6f;
  float DELTA = 30.0f;
  float EMIN = 1.2f;
  float ALFA = 20.0f;  // degrees
  float HA = 1.0f;
  float CF = 0.25f;
};

// The built-in data set of the control example (its name is set by the dialogue).
DesignData controlExample();

// A text cut or blank-padded to exactly `width` bytes.
std::string fixedWidth(std::string text, int width);

// One tooth-number variant; gear 1 is the sun, 4 the planet, 2 the ring.
struct ToothVariant {
  std::int16_t N = 0;                    // number: place in the table, from 1
  std::int16_t Z1 = 0, Z4 = 0, Z2 = 0;   // teeth of sun, planet, ring
  float DF1 = 0, DF4 = 0, DF2 = 0;       // root diameters (mm)
  float K = 0;                           // the ratio parameter these teeth give
  float X1 = 0, X4 = 0, X2 = 0;          // profile shift coefficients
  float DA1 = 0, DA4 = 0, DA2 = 0;       // tip diameters (mm)
  float DK = 0;                          // deviation of K from the asked one (%)
  float E14 = 0, E42 = 0;                // contact ratios sun-planet, planet-ring
  float ALW14 = 0;                       // working pressure angle sun-planet (degrees)
  float AW = 0;                          // centre distance (mm)
  float ALW2 = 0;                        // working pressure angle planet-ring (degrees)
  std::int16_t lamCount = 0;             // how many planet counts LAM holds
  OneBased<std::int16_t, MAX_PLANET_COUNTS> LAM;  // planet counts that assemble, ascending
};

struct VariantTable {
  std::int16_t count = 0;
  bool stored = false;  // at least one variant was stored by the last search
  OneBased<ToothVariant, MAX_VARIANTS> variants;
};

}  // namespace lobu
