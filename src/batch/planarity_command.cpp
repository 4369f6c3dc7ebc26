// vesk --planarity SCHEME [--elements LETTERS]: the planarity verdict of a scheme file
// without a screen. The scheme is read and checked as for vesk --report; the verdict
// window's lines go to the standard output as UTF-8.
#include <cstdio>
#include <string>

#include "batch/batch_scheme.h"
#include "analysis/mode_table.h"
#include "common/cp866.h"
#include "planarity/planarity.h"
#include "batch/planarity_command.h"
#include "batch/standard_output.h"
#include "platform/platform.h"

using namespace scheme;
using namespace analysis;

using namespace planarity;

namespace batch {

namespace {

constexpr const char* kHelp =
    "usage: vesk --planarity SCHEME [--elements LETTERS]\n"
    "\n"
    "Decides without a screen whether the scheme file SCHEME can be laid out in the plane\n"
    "with O, X and every listed brake on the outer side, and prints the verdict window's\n"
    "lines in UTF-8, the number of solutions included.\n"
    "\n"
    "  --elements LETTERS  the brakes and clutches, as in the element-list entry: link\n"
    "                      letters for brakes, C and the letter for clutches, blanks\n"
    "                      optional. Default: every element except O and X.\n"
    "\n"
    "Exit status: 0 a verdict was printed (also for a scheme outside the method's limits,\n"
    "a serial connection or a stopped search); 1 bad arguments, unreadable scheme or\n"
    "standard output not written; 2 a fault of the scheme or of LETTERS (the program's\n"
    "message on standard error).\n";

}  // namespace

int runPlanarityCommand(const std::vector<std::string>& args) {
  constexpr const char* kCommand = "vesk --planarity";
  ArgumentReader reader;
  BatchArguments arguments;
  UsageError error;
  if (!readBatchArguments(reader, args, false, arguments, error)) return reportUsageError("--planarity", error);
  if (arguments.help) {
    writeStandardOutput(kHelp);
    return finishStandardOutput();
  }
  // The planarity needs no particular number of listed elements: only a name that is no
  // element is refused.
  BatchStudy study;
  if (const int status = startBatchStudy(kCommand, arguments, false, study); status != 0)
    return status;

  // The two planarity blocks, as the shell reserves them at start-up.
  platform::ExtendedMemory xms(PLANARITY_MAIN_BLOCK_KB + PLANARITY_SPARE_BLOCK_KB, true);
  LayoutStore store;
  if (const int xmsError = reserveLayoutStore(xms, store); xmsError != 0) {
    std::fprintf(stderr, "vesk --planarity: extended memory: error %d\n", xmsError);
    return 1;
  }
  const PlanarityResult result = analysePlanarity(study.topology, study.list.letters, store);
  for (const std::string& line : planarityWindowText(result.window)) writeStandardOutput(line + "\n");
  return finishStandardOutput();
}

}  // namespace batch
