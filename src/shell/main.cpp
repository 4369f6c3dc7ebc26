// vesk's entry point: the command line goes to the batch floor, which runs a batch
// command, the help or the version to its exit status; any other line starts the
// interactive program, in a window or, with --script, headless, on the scheme file the
// line names (read by the batch floor before any window opens) or on the last run's.
#include <cstdio>
#include <string>
#include <vector>

#include "batch/command_line.h"
#include "common/printable.h"
#include "platform/platform.h"
#include "shell/program.h"

using namespace scheme;

int main(int argc, char** argv) {
  const batch::Invocation invocation = batch::runCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (invocation.finished) return invocation.status;

  std::string error;
  auto machine = platform::createPlatform(invocation.options, error);
  if (!machine) {
    std::fprintf(stderr, "vesk: %s\n", common::printableText(error).c_str());  // names typed by the user
    return invocation.options.headless() ? 2 : 1;
  }
  const int status = shell::runProgram(*machine, argc > 0 ? argv[0] : "", invocation.startScheme);
  // A run that could not go on as asked (its trace or a snapshot not written) was
  // closed through the exit sequence all the same; its status says what happened.
  return machine->failureStatus() != 0 ? machine->failureStatus() : status;
}
