// Programs run through /bin/sh for the tests of the batch front ends.
#include "command_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files.h"

namespace test_support {

namespace {

std::string scratchPath() {
  std::string d = testing::TempDir();
  d.append("vesk_run_").append(std::to_string(::getpid())).append("/");
  return d;
}

class RemoveScratchDirectory : public testing::Environment {
 public:
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(scratchPath(), ignored);
  }
};

const testing::Environment* const kCleanUp = testing::AddGlobalTestEnvironment(new RemoveScratchDirectory);

}  // namespace

const std::string& scratchDirectory() {
  static const std::string dir = [] {
    std::string d = scratchPath();
    platform::makeDirectory(d);
    return d;
  }();
  return dir;
}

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
  r.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = platform::readWholeFile(out).value_or("");
  r.err = platform::readWholeFile(err).value_or("");
  return r;
}

}  // namespace test_support
