// The scheme check as the scheme screen runs it: evaluateScheme, then the message
// windows over the screen (one per replaced efficiency, or the fault window), each
// waiting for a key or a click and putting back the screen under it.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "scheme/check_scheme.h"
#include "scheme/scheme_model.h"

namespace entry {

// Called after each efficiency window with the slot whose efficiency was replaced, so
// the scheme screen can show the new value in its grid at once.
using EfficiencyShown = void (*)(void* context, std::int16_t slot);

// Returns the fault code (0 = the scheme is usable). The grid rows are not drawn here:
// after a 0 the scheme screen redraws them from the normalised entry.
std::int16_t checkScheme(platform::Platform& p, scheme::SchemeEntry& entry, scheme::SchemeTopology& topology,
                         EfficiencyShown onEfficiencyShown = nullptr, void* context = nullptr);

// The two windows alone, for the screens and tests that have the lines already.
void showSchemeFault(platform::Platform& p, const scheme::SchemeCheckResult& result);
void showEfficiencyReplacement(platform::Platform& p, const scheme::EfficiencyReplacement& replacement);

}  // namespace entry
