// vesk --planarity SCHEME [--elements LETTERS]: the planarity verdict of a scheme file
// without a screen. The scheme is read and checked as for vesk --report; the verdict
// window's lines go to the standard output as UTF-8.
#include <cstdio>
#include <string>

#include "analysis/batch_scheme.h"
#include "modes/mode_table.h"
#include "planarity/planarity.h"
#include "platform/platform.h"
#include "screen/cp866.h"
#include "shell/commands.h"

namespace {

// The exit codes promised in this text are the return values of runPlanarityCommand below, so the
// two must change together.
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
    "a serial connection or a stopped search); 1 bad arguments or unreadable scheme; 2 a\n"
    "fault of the scheme or of LETTERS (the program's message on standard error).\n";

// Notices and errors go to standard error, which keeps standard output free for the help text or
// the verdict lines.
void printLines(const std::vector<std::string>& lines) {
  for (const auto& l : lines) std::fprintf(stderr, "%s\n", l.c_str());
}

std::string trimmedUtf8(const std::string& cp866Line) {
  // Trimming after the conversion works because a blank is the single byte 0x20 in UTF-8 and never
  // part of a longer sequence.
  std::string s = cp866::toUtf8(cp866Line);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Returns exit code 1 itself, so that a caller can report the error and leave in one statement.
int usageError(const std::string& message) {
  std::fprintf(stderr, "vesk --planarity: %s\n(vesk --planarity --help explains the arguments)\n",
               message.c_str());
  return 1;
}

}  // namespace

int runPlanarityCommand(const std::vector<std::string>& args) {
  std::string schemePath, letters;
  bool haveLetters = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Arguments are handled from left to right, so a bad option standing before --help ends the
    // run first.
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (a == "--elements") {
      if (i + 1 >= args.size()) return usageError(a + " needs a value");
      if (haveLetters) return usageError(a + " given twice");
      // The next argument is the value whatever it looks like: "--elements -h" sets the letters to
      // "-h" and shows no help.
      letters = args[++i];
      haveLetters = true;
      continue;
    }
    // The size test lets a lone "-" through as a scheme path.
    if (a.size() > 1 && a[0] == '-') return usageError("unknown option '" + a + "'");
    if (!schemePath.empty()) return usageError("more than one scheme file ('" + a + "')");
    schemePath = a;
  }
  if (schemePath.empty()) return usageError("no scheme file given");

  SchemeEntry entry;
  SchemeTopology topology;
  const BatchScheme scheme = loadBatchScheme(schemePath, entry, topology);
  // Notices are printed before the status is looked at, so they appear for a refused scheme too.
  printLines(scheme.noticeLines);
  if (scheme.status == BatchSchemeStatus::Unreadable) {
    // There is no line end here: the first error line completes this prefix.
    std::fprintf(stderr, "vesk --planarity: ");
    printLines(scheme.errorLines);
    return 1;
  }
  if (scheme.status == BatchSchemeStatus::Fault) {
    printLines(scheme.errorLines);
    return 2;
  }

  std::string listText = defaultElementListText(topology);
  // The flag, not the text, decides: --elements "" replaces the default with an empty list.
  if (haveLetters) {
    const auto converted = cp866::fromUtf8(letters);
    if (!converted) return usageError("--elements '" + letters + "' has a character no scheme can name");
    listText = *converted;
  }
  // The planarity needs no particular number of listed elements: only a name that is
  // no element is refused.
  const ElementList list = parseElementList(topology, listText);
  if (list.fault == ElementListFault::BadName) {
    std::fprintf(stderr, "%s\n", trimmedUtf8(list.line1).c_str());
    if (!list.line2.empty()) std::fprintf(stderr, "%s\n", trimmedUtf8(list.line2).c_str());
    return 2;
  }

  // The two planarity blocks, as the shell reserves them at start-up.
  platform::ExtendedMemory xms(PLANARITY_MAIN_BLOCK_KB + PLANARITY_SPARE_BLOCK_KB, true);
  LayoutStore store;
  store.xms = &xms;
  int error = 0;
  // The memory object holds 74 + 12 = 86 KB, just enough for both blocks. The spare block is
  // requested only when the main one was granted, so error keeps the first failure.
  xms.allocate(PLANARITY_MAIN_BLOCK_KB, store.mainHandle, error);
  if (error == 0) xms.allocate(PLANARITY_SPARE_BLOCK_KB, store.spareHandle, error);
  if (error != 0) {
    std::fprintf(stderr, "vesk --planarity: extended memory: error %d\n", error);
    return 1;
  }
  const PlanarityResult result = analysePlanarity(topology, list.letters, store);
  for (const std::string& line : planarityWindowText(result.window)) std::printf("%s\n", line.c_str());
  // Every verdict ends with 0, a stopped search included; the window lines tell the outcomes
  // apart.
  return 0;
}
