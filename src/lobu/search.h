// The tooth-number search: from one confirmed DesignData to the VariantTable, or to the
// diagnosis of the limit that let no variant through. No input or output happens here;
// the dialogue prints what comes back.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lobu/lobu_data.h"

namespace lobu {

inline constexpr int ZMIN = 9;
inline constexpr float RING_RANGE_FACTOR = 0.9f;
inline constexpr float MIN_TIP_THICKNESS_FACTOR = 0.4f;
inline constexpr float SHIFT_STEP = 0.05f;
inline constexpr float COS_LIMIT = 0.999f;
inline constexpr float PI = 3.14159f;
// Newton steps (restarts included) allowed to workingPressureAngle before it gives up.
inline constexpr int PRESSURE_ANGLE_STEP_LIMIT = 500;
// Tooth numbers are 16-bit integers.
inline constexpr float TOOTH_NUMBER_LIMIT = 32767.0f;

// The bounds the failure report quotes, as the search left them.
struct SearchBounds {
  float kmax = 0, kmin = 0;
  int z1lo = 0;
};

struct SearchOutcome {
  VariantTable table;
  std::int16_t diagnosis = 1;  // 1..4; meaningful when the table is empty
  SearchBounds bounds;
};

// How a search runs. `bounded` skips the planets that the planet spacing DELTA rules out
// before any of them is tried (see planetBound in search.cpp); the variants, their order
// and the diagnosis are the same either way, which the tests hold against the full
// search. `progress`, when set, is told after each ring tooth number how many of the
// ring's range are done.
struct SearchOptions {
  bool bounded = true;
  std::function<void(int done, int total)> progress;
};

// Reasons a data set cannot be searched at all (a formula would be undefined). Empty
// when the search can run; otherwise the lines of the message, code page 866.
std::vector<std::string> searchObstacles(const DesignData& data);

// Runs the search on `data`, which must have no searchObstacles. K of `data` is negative
// afterwards; sizesChangeFlag is set when a variant was stored.
SearchOutcome searchToothNumbers(DesignData& data, bool& sizesChangeFlag,
                                 const SearchOptions& options = {});

// Working pressure angle (radians) for inv(aw) = 2(x1+x4)tan(a)/(z1+z4) + inv(a), by
// Newton's method with restarts. nullopt when it does not settle within
// PRESSURE_ANGLE_STEP_LIMIT steps.
std::optional<float> workingPressureAngle(float z1, float z4, float x1, float x4, float tanAlpha,
                                          float invAlpha);

// The right side w of that equation, as workingPressureAngle forms it.
float pressureAngleTarget(float z1, float z4, float x1, float x4, float tanAlpha, float invAlpha);

// workingPressureAngle to the last bit, with fewer tangents. Its steps start from w and
// restart 0.05 higher for as long as a step would be longer than 0.2; below the root
// every such start restarts, so only the last two starts need a tangent to find where
// the steps begin. The solver remembers where the last solve began, which is where the
// next one, for a nearby shift, begins too. It also hands back tan of the angle, which
// the last step has worked out anyway.
class PressureAngleSolver {
 public:
  struct Angle {
    float angle;
    float tanAngle;  // std::tan(angle)
  };
  std::optional<Angle> solve(float w);
  long long tangents = 0;  // tangents taken so far

 private:
  float tanOf(float a) {
    ++tangents;
    return std::tan(a);
  }
  int firstStart_ = 0;
};

// What makes a search of `data` long, for the line shown while it runs: the ring tooth
// numbers up to which it goes, since its time grows as their cube (code page 866).
std::string longSearchNote(const DesignData& data);

// The failure report of a search that stored nothing, line by line (code page 866).
std::vector<std::string> reportNoVariants(std::int16_t diagnosis, const DesignData& data,
                                          const SearchBounds& bounds);

}  // namespace lobu
