// vesk's command line: the batch front ends (--report, --planarity) run without a
// screen; everything else starts the interactive program, in a window or, with
// --script, headless.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/commands.h"

namespace {

const char* kUsage =
    "usage: vesk                         the interactive program in a window\n"
    "       vesk --script FILE [--snap-dir DIR] [--trace FILE]\n"
    "                                    the same, headless, driven by a script\n"
    "       vesk --report SCHEME [--elements LETTERS] [--out FILE]\n"
    "                                    the study report of a scheme file\n"
    "       vesk --planarity SCHEME [--elements LETTERS]\n"
    "                                    the planarity verdict of a scheme file\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!args.empty() && args[0] == "--report")
    return runReportCommand(std::vector<std::string>(args.begin() + 1, args.end()));
  if (!args.empty() && args[0] == "--planarity")
    return runPlanarityCommand(std::vector<std::string>(args.begin() + 1, args.end()));

  platform::Options options;
  std::string error;
  if (!platform::parseOptions(args, options, error)) {
    std::fprintf(stderr, "vesk: %s\n%s", error.c_str(), kUsage);
    return 1;
  }
  if (!args.empty()) {
    std::fprintf(stderr, "vesk: unknown argument '%s'\n%s", args[0].c_str(), kUsage);
    return 1;
  }
  auto machine = platform::createPlatform(options, error);
  if (!machine) {
    std::fprintf(stderr, "vesk: %s\n", error.c_str());
    return options.headless() ? 2 : 1;
  }
  return runProgram(*machine, argc > 0 ? argv[0] : "");
}
