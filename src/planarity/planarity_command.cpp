// vesk --planarity SCHEME [--elements LETTERS]: the planarity verdict of a scheme file
// without a screen. The scheme is read and checked as for vesk --report; the verdict
// window's lines go to the standard output as UTF-8.
#include <cstdio>
#include <string>

#include "analysis/batch_scheme.h"
#include "planarity/planarity.h"
#include "platform/platform.h"
#include "screen/cp866.h"
#include "shell/commands.h"

namespace {

const char* kUsage = "usage: vesk --planarity SCHEME [--elements LETTERS]\n";

// Every element letter except O and X, in element order: all brakes and clutches.
std::string defaultLetters(const SchemeTopology& t) {
  std::string letters;
  for (int e = 3; e <= t.elementCount; ++e) letters += t.elementLetters[e];
  return letters;
}

}  // namespace

int runPlanarityCommand(const std::vector<std::string>& args) {
  std::string path;
  std::string letters;
  bool lettersGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--elements" && i + 1 < args.size()) {
      auto converted = cp866::fromUtf8(args[++i]);
      if (!converted) {
        std::fprintf(stderr, "vesk: --elements: letters without a code-page-866 form\n");
        return 1;
      }
      letters = *converted;
      lettersGiven = true;
    } else if (path.empty() && !args[i].empty() && args[i][0] != '-') {
      path = args[i];
    } else {
      std::fprintf(stderr, "vesk: unexpected argument '%s'\n%s", args[i].c_str(), kUsage);
      return 1;
    }
  }
  if (path.empty()) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  SchemeEntry entry = initialSchemeEntry();
  SchemeTopology topology = initialSchemeTopology();
  BatchScheme loaded = loadBatchScheme(path, entry, topology);
  for (const std::string& line : loaded.noticeLines) std::fprintf(stderr, "%s\n", line.c_str());
  if (loaded.status != BatchSchemeStatus::Ready) {
    for (const std::string& line : loaded.errorLines) std::fprintf(stderr, "%s\n", line.c_str());
    return loaded.status == BatchSchemeStatus::Unreadable ? 2 : 3;
  }
  if (!lettersGiven) letters = defaultLetters(topology);

  // The two planarity blocks, as the shell reserves them at start-up.
  platform::ExtendedMemory xms(PLANARITY_MAIN_BLOCK_KB + PLANARITY_SPARE_BLOCK_KB + 4, true);
  LayoutStore store;
  store.xms = &xms;
  int error = 0;
  xms.allocate(PLANARITY_MAIN_BLOCK_KB, store.mainHandle, error);
  if (error == 0) xms.allocate(PLANARITY_SPARE_BLOCK_KB, store.spareHandle, error);
  if (error != 0) {
    std::fprintf(stderr, "vesk: extended memory for the planarity search: error %d\n", error);
    return 1;
  }
  PlanarityResult result = analysePlanarity(topology, letters, store);
  for (const std::string& line : planarityWindowText(result.window)) std::printf("%s\n", line.c_str());
  return 0;
}
