// Grid slots written as four-letter patterns, for the scheme tests.
#pragma once

#include "scheme/scheme_model.h"

// Fills slot s from a pattern: I link, II link, carrier, clutch ('.' = blank).
inline void setSlot(SchemeEntry& e, int s, const char* cells) {
  auto cell = [](char c) { return c == '.' ? BLANK : c; };
  e.gridFirstLink[s] = cell(cells[0]);
  e.gridSecondLink[s] = cell(cells[1]);
  e.gridCarrier[s] = cell(cells[2]);
  e.gridClutch[s] = cell(cells[3]);
}
