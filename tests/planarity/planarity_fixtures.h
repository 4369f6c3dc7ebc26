// An in-memory pair of planarity blocks for the planarity tests; their schemes are
// written in the grid notation of support/scheme_fixture.h.
#pragma once

#include "planarity/planarity.h"
#include "platform/platform.h"
#include "support/scheme_fixture.h"

namespace planarity_test {

struct Blocks {
  platform::ExtendedMemory xms{256, true};
  planarity::LayoutStore store;
  Blocks() { planarity::reserveLayoutStore(xms, store); }
};

}  // namespace planarity_test
