// vesk's command line: the batch front ends run without a screen, each in its own
// subsystem; everything else starts the interactive program, in a window or, with
// --script, headless. A new batch command is one row of kBatchCommands.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/insight_commands.h"
#include "analysis/report_command.h"
#include "planarity/planarity_command.h"
#include "platform/platform.h"
#include "scheme/convert_command.h"
#include "shell/program.h"
#include "synthesis/synthesis_commands.h"

using namespace analysis;

namespace {

struct BatchCommand {
  std::string_view option;     // the first argument that selects it
  std::string_view arguments;  // the rest of its usage line
  std::string_view summary;    // what it prints, for the usage text
  int (*run)(const std::vector<std::string>& args);  // args without the option
};

constexpr BatchCommand kBatchCommands[] = {
    {"--report", "SCHEME [--elements LETTERS] [--out FILE] [--power] [--format text|json|csv]",
     "the study report of a scheme file", runReportCommand},
    {"--sequences", "SCHEME [--elements LETTERS] [--top K] [--format text|json]",
     "the clutch-to-clutch forward gear sequences", runSequencesCommand},
    {"--chart", "SCHEME [--elements LETTERS] [--size WxH] --out FILE.svg|FILE.png",
     "the speed chart of the analysed modes", runChartCommand},
    {"--planarity", "SCHEME [--elements LETTERS]", "the planarity verdict of a scheme file",
     runPlanarityCommand},
    {"--convert", "IN OUT", "a scheme file from binary to JSON or back", runConvertCommand},
    {"--block", "I1 II1 C1 K1 I2 II2 C2 K2", "the four mechanisms of a two-DOF block", runBlockCommand},
    {"--extra-ratios", "R1,R2,...,Rn --clutch-link J", "the additional ratios of a 2-DOF gearbox",
     runExtraRatiosCommand},
};

std::string usage() {
  std::string text =
      "usage: vesk                         the interactive program in a window\n"
      "       vesk --script FILE [--snap-dir DIR] [--trace FILE]\n"
      "                                    the same, headless, driven by a script\n";
  for (const BatchCommand& command : kBatchCommands) {
    text += "       vesk ";
    text += command.option;
    text += ' ';
    text += command.arguments;
    text += "\n                                    ";
    text += command.summary;
    text += '\n';
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(usage().c_str(), stdout);
    return 0;
  }
  if (!args.empty())
    for (const BatchCommand& command : kBatchCommands)
      if (args[0] == command.option)
        return command.run(std::vector<std::string>(args.begin() + 1, args.end()));

  platform::Options options;
  std::string error;
  if (!platform::parseOptions(args, options, error)) {
    std::fprintf(stderr, "vesk: %s\n%s", error.c_str(), usage().c_str());
    return 1;
  }
  if (!args.empty()) {
    std::fprintf(stderr, "vesk: unknown argument '%s'\n%s", args[0].c_str(), usage().c_str());
    return 1;
  }
  auto machine = platform::createPlatform(options, error);
  if (!machine) {
    std::fprintf(stderr, "vesk: %s\n", error.c_str());
    return options.headless() ? 2 : 1;
  }
  const int status = runProgram(*machine, argc > 0 ? argv[0] : "");
  // A run that could not go on as asked (its trace or a snapshot not written) was
  // closed through the exit sequence all the same; its status says what happened.
  return machine->failureStatus() != 0 ? machine->failureStatus() : status;
}
