// Running a built program of the project the way a user's shell would: a command line
// in, exit status and the two output streams back. For the tests of the batch front
// ends, which check what a script calling vesk would see.
#pragma once

#include <string>

namespace test_support {

struct CommandRun {
  int status = -1;  // the exit status; -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// One scratch directory (support/scratch_directory.h) for this whole test process, made
// on first use and removed at its end; ends with '/'.
const std::string& scratchDirectory();

// s as one word for /bin/sh, whatever it holds.
std::string shellQuoted(const std::string& s);

// Runs commandLine through /bin/sh with standard output and error caught in files of
// the scratch directory.
CommandRun runCommand(const std::string& commandLine);

}  // namespace test_support
