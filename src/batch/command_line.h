// vesk's command line as a whole: a batch command when the first argument names one
// (run here, to its exit status), --help, --version, or else the options of the
// interactive program, which the shell starts.
#pragma once

#include <string>
#include <vector>

#include "batch/arguments.h"
#include "platform/platform.h"

namespace batch {

struct Invocation {
  bool finished = false;      // a batch command, the help or the version ran, or the line was refused
  int status = 0;             // when finished: the exit status
  platform::Options options;  // otherwise: how the interactive program is to run
};

// Reads the arguments after the program name and runs what they name.
Invocation runCommandLine(const std::vector<std::string>& args);

// The interactive program's line: [--script FILE [--snap-dir DIR]] [--trace FILE], or
// --help or --version.
struct ProgramLine {
  bool help = false;
  bool version = false;
  platform::Options options;
};

// Reads that line; false with its first fault.
bool readProgramLine(const std::vector<std::string>& args, ProgramLine& line, UsageError& error);

// The usage text of `vesk --help`, with the table of exit statuses.
std::string usageText();

}  // namespace batch
