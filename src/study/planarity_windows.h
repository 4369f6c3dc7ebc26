// The planarity windows on the graphics screen: the progress window with its bar while
// the search runs, then the window with the outcome, closed by a key or a click. The
// analysis itself (planarity.h) knows nothing of the screen; this is the thin layer the
// study menu calls.
#pragma once

#include <cstdint>
#include <string>

#include "planarity/planarity.h"
#include "platform/platform.h"

namespace study {

// One planarity run with its windows. blockA and blockB are the two planarity work
// blocks (74 KB and 12 KB) the shell reserved at start-up. Returns the result that the
// window showed.
planarity::PlanarityResult runPlanarityAnalysis(platform::Platform& p, scheme::SchemeTopology& topology,
                                                const std::string& listedLetters, std::uint16_t blockA,
                                                std::uint16_t blockB);

// Shows one outcome window and waits for a key or a click; the screen under it comes
// back afterwards.
void showPlanarityWindow(platform::Platform& p, const planarity::PlanarityWindow& window);

}  // namespace study
