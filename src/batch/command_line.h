// vesk's command line as a whole: a batch command when the first argument names one
// (run here, to its exit status), --help, --version, or else the options of the
// interactive program, which the shell starts, with the scheme file it names read here,
// before any window opens.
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
  // ... and the scheme it starts on instead of DATA/vesk.dat's: the 560 bytes of the
  // scheme file named on the line, empty when none was.
  std::string startScheme;
};

// Reads the arguments after the program name and runs what they name.
Invocation runCommandLine(const std::vector<std::string>& args);

// The interactive program's line: [--script FILE [--snap-dir DIR]] [--trace FILE]
// [SCHEME], or --help or --version.
struct ProgramLine {
  bool help = false;
  bool version = false;
  platform::Options options;
  std::string schemePath;  // SCHEME, empty when not given
};

// Reads that line; false with its first fault.
bool readProgramLine(const std::vector<std::string>& args, ProgramLine& line, UsageError& error);

// The usage text of `vesk --help`, with the table of exit statuses.
std::string usageText();

}  // namespace batch
