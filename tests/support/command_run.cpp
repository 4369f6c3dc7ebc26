// Programs run through /bin/sh for the tests of the batch front ends.
#include "command_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/files.h"
#include "support/scratch_directory.h"

namespace test_support {

const std::string& scratchDirectory() {
  // The directory object is static too, so it outlives this call and the paths built on the prefix
  // stay usable.
  static const ScratchDirectory dir("vesk_run");
  static const std::string prefix = dir.prefix();
  return prefix;
}

// Only a single quote needs care inside single quotes: it closes the word, adds an escaped quote
// and reopens, so it's becomes 'it'\''s'. An empty string gives ''.
std::string shellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q.append("'\\''");
    else
      q.push_back(c);
  }
  q.push_back('\'');
  return q;
}

CommandRun runCommand(const std::string& commandLine) {
  const std::string out = scratchDirectory() + "stdout", err = scratchDirectory() + "stderr";
  std::string cmd = commandLine;
  cmd.append(" >").append(shellQuoted(out)).append(" 2>").append(shellQuoted(err));
  CommandRun r;
  const int raw = std::system(cmd.c_str());
  // std::system returns a wait status, not the exit code, so it has to be unpacked first.
  r.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = platform::readWholeFile(out).value_or("");
  r.err = platform::readWholeFile(err).value_or("");
  return r;
}

}  // namespace test_support
