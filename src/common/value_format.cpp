// formatValue8 on top of the fixed-format number module.
#include "common/value_format.h"

#include "common/numfmt.h"

std::string formatValue8(float x) {
  std::string field(8, ' ');
  if (x >= -999.0f && x <= 9999.0f) {
    field = numfmt::formatFixed(x, 8, 3);
  } else if ((x > 9999.0f && x <= 9999999.0f) || (x >= -999999.0f && x < -999.0f)) {
    field = numfmt::formatFixed(x, 8, 0);
  } else if (x > 9999999.0f) {
    const std::string buffer = numfmt::formatExp(x, 11, 4);  // " 0.1235E+08"
    field.assign(buffer, 2, 6);  // built by appending: gcc 12 sees a false overlap in "a + b"
    field.append(buffer, 9, 2);
  } else if (x < -999999.0f) {
    const std::string buffer = numfmt::formatExp(x, 10, 3) + " ";  // "-0.123E+08 "
    field.assign(1, '-');
    field.append(buffer, 2, 5);
    field.append(buffer, 8, 2);
  }
  return field;
}
