// The first argument chooses: a batch command word (--report, ...) hands the rest of the
// line to that command, which reads it with the same ArgumentReader as every other; any
// other line is the interactive program's, read here. A new batch command is one row of
// kCommands.
#include "batch/command_line.h"

#include <cstdio>
#include <string_view>

#include "batch/arguments.h"
#include "batch/build_info.h"
#include "batch/convert_command.h"
#include "batch/insight_commands.h"
#include "batch/planarity_command.h"
#include "batch/report_command.h"
#include "batch/standard_output.h"
#include "batch/synthesis_commands.h"
#include "batch/synthesize_command.h"
#include "common/printable.h"
#include "formats/scheme_json.h"

namespace batch {

namespace {

// Splits an argument list two ways. runCommandLine looks the first argument up in kCommands; on a
// match the row's function gets the remaining arguments, and its return value becomes the status
// of a finished Invocation. Any other line goes to runProgramLine, which parses it with
// readProgramLine and then prints the help or the version, refuses the line, or hands back the
// options with the bytes of a named scheme. The same table feeds usageText and the check for a
// misplaced command word, so lookup and help cannot drift apart.
struct Command {
  std::string_view word;       // the first argument that selects it
  std::string_view arguments;  // the rest of its usage line
  std::string_view summary;    // what it does, for the usage text
  int (*run)(const std::vector<std::string>& args);  // args without the word
};

// The usage text lists the rows in this order and copies arguments as it stands, so a row too long
// for one line carries its own line break and leading blanks.
constexpr Command kCommands[] = {
    {"--report",
     "SCHEME [--elements LETTERS] [--out FILE] [--power] [--format text|json|csv]\n"
     "                    [--csv-separator ,|;|tab] [--decimal-comma]",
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
    {"--synthesize", "TARGET.json [--out DIR] [--top K] [--threads N] [--format text|json] [--progress]\n"
                     "                        [--checkpoint FILE] [--shard I/N --out-shard FILE] | --merge FILE...",
     "the ranked schemes that realise a ratio table", runSynthesizeCommand},
};

// Follows the command rows, hence the seven leading blanks, the width of "usage: ". A command's
// return value reaches the caller unchanged, so a new status in any command needs its meaning
// added here.
constexpr const char* kGeneral =
    "       vesk --help | --version\n"
    "\n"
    "A batch command is the first argument; each prints its own help with --help\n"
    "(vesk --report --help). Options take their value as the next argument or after =\n"
    "(--format=json); after -- every argument is a file name or a value, even one that\n"
    "starts with a dash.\n"
    "\n"
    "Exit status:\n"
    "  0  done; the interactive program ended or was closed normally\n"
    "  1  a bad command line, an unreadable input, an output not written (standard\n"
    "     output too) or the chart module missing; the interactive program: a SCHEME\n"
    "     that does not read, no display or window module, no vesk.res, or a stop for\n"
    "     want of extended memory\n"
    "  2  a fault of the scheme or of the element list, or a synthesis tool refused its\n"
    "     data; a headless run could not be set up (script, snapshot folder, trace\n"
    "     file) or its trace or a snapshot could not be written\n"
    "  3  no mode, more than 25 modes, or no mode with a positive ratio (--sequences) or\n"
    "     a defined one (--chart); a headless program did not close after its script\n"
    "  4  the analysis stopped (extended memory)\n";

// Matches the whole word only: "--report=x" selects nothing. The pointer leads into the constant
// table and stays valid; null means no such command.
const Command* commandNamed(std::string_view word) {
  for (const Command& command : kCommands)
    if (word == command.word) return &command;
  return nullptr;
}

// options and startScheme keep their defaults here, so a caller must look at finished before using
// them.
Invocation finished(int status) {
  Invocation invocation;
  invocation.finished = true;
  invocation.status = status;
  return invocation;
}

// The interactive program's line, run: the help, the version, or the options handed back.
Invocation runProgramLine(const std::vector<std::string>& args) {
  ProgramLine line;
  UsageError error;
  // The empty command word stands for the program's own line; batch commands pass theirs, such as
  // "--report".
  if (!readProgramLine(args, line, error)) return finished(reportUsageError("", error));
  // Help is tested first, so it wins when --version is given too.
  if (line.help) {
    writeStandardOutput(usageText());
    return finished(finishStandardOutput());
  }
  if (line.version) {
    writeStandardOutput(std::string(PROGRAM_NAME) + " " + PROGRAM_VERSION + " (" + BUILD_TYPE + " build)\n");
    return finished(finishStandardOutput());
  }
  Invocation invocation;
  invocation.options = line.options;
  // An empty path can only mean that no SCHEME was given, as readProgramLine refuses an empty
  // argument.
  if (!line.schemePath.empty()) {
    // A scheme that does not read stops the start here, so no window opens for it and
    // DATA/vesk.dat keeps what it holds.
    std::string problem;
    auto bytes = formats::readSchemeFileAnyForm(line.schemePath, problem);
    if (!bytes) {
      std::fprintf(stderr, "vesk: %s\n", common::printableText(problem).c_str());
      return finished(1);
    }
    invocation.startScheme = std::move(*bytes);
  }
  // finished is still false here, which tells the caller to start the interactive program.
  return invocation;
}

}  // namespace

std::string usageText() {
  std::string text =
      "usage: vesk [SCHEME]                the interactive program in a window, on\n"
      "                                    SCHEME instead of the scheme of the last run\n"
      "       vesk --script FILE [--snap-dir DIR] [--trace FILE] [SCHEME]\n"
      "                                    the same, headless, driven by a script\n";
  for (const Command& command : kCommands) {
    // The summary gets a line of its own, indented by 36 blanks to the column where the
    // descriptions of the first entries begin.
    text.append("       vesk ").append(command.word).append(" ").append(command.arguments);
    text.append("\n                                    ").append(command.summary).append("\n");
  }
  return text + kGeneral;
}

Invocation runCommandLine(const std::vector<std::string>& args) {
  // front() needs at least one argument; an empty line falls through and starts the interactive
  // program with default options.
  if (!args.empty())
    if (const Command* command = commandNamed(args.front()))
      return finished(command->run(std::vector<std::string>(args.begin() + 1, args.end())));
  return runProgramLine(args);
}

bool readProgramLine(const std::vector<std::string>& args, ProgramLine& line, UsageError& error) {
  // Clears what an earlier call left. After a false return line may be partly filled, so only
  // error counts then.
  line = ProgramLine{};
  // Starts at 1 because runCommandLine has already tested the first argument. For "a.json
  // --report" the fault names --report; in "a.json -- --report" the loop ends at -- and the last
  // word is left to the reader as a file name.
  for (std::size_t i = 1; i < args.size() && args[i] != "--"; ++i)
    if (commandNamed(args[i]) != nullptr) {
      error = {args[i], "a batch command must be the first argument"};
      return false;
    }
  // Names must be declared before read() sees the arguments: option() for those with a value,
  // flag() for those without. --help is not declared, as the reader answers for it itself.
  ArgumentReader reader;
  reader.option("--script");
  reader.option("--snap-dir");
  reader.option("--trace");
  reader.flag("--version");
  if (!reader.read(args, error)) return false;
  line.help = reader.help();
  line.version = reader.flagged("--version");
  // Returns before the checks below, so "--version a b" still gives the version in spite of its
  // two file names.
  if (line.help || line.version) return true;
  if (reader.positionals().size() > 1) {
    error = {reader.positionals()[1], "unexpected argument"};
    return false;
  }
  if (!reader.positionals().empty()) {
    line.schemePath = reader.positionals().front();
    // Downstream an empty path means "none given", so an empty argument, say from an unset shell
    // variable, would otherwise start on the last scheme unnoticed.
    if (line.schemePath.empty()) {
      error = {"SCHEME", "needs a file name"};
      return false;
    }
  }
  // The same holds for the options: has() tells an option given with an empty value from one left
  // out, which the stored strings no longer can.
  for (const char* name : {"--script", "--snap-dir", "--trace"})
    if (reader.has(name) && reader.value(name).empty()) {
      error = {name, "needs a value"};
      return false;
    }
  line.options.scriptPath = reader.value("--script");
  line.options.snapshotDir = reader.value("--snap-dir");
  line.options.tracePath = reader.value("--trace");
  // An empty scriptPath now means that --script was absent. --trace has no such tie and is
  // accepted alone.
  if (line.options.scriptPath.empty() && !line.options.snapshotDir.empty()) {
    error = {"--snap-dir", "goes with --script"};
    return false;
  }
  return true;
}

}  // namespace batch
