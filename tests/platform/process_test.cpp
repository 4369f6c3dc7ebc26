// The machine layer as the user meets it: the vesk executable started with no display,
// with a script it must not read whole, with a trace or a snapshot that cannot be
// written, with a button held when the script ends, and losing its display (under Xvfb,
// when it is installed). Exit statuses, messages and the files left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/command_run.h"
#include "support/scratch_directory.h"

namespace fs = std::filesystem;
using test_support::CommandRun;
using test_support::shellQuoted;

namespace {

// vesk started in `dir` through /bin/sh; `before` runs first in the same shell (ulimit).
CommandRun vesk(const test_support::ScratchDirectory& dir, const std::string& arguments,
                const std::string& before = "") {
  return test_support::runCommand("cd " + shellQuoted(dir.path().string()) + " && " + before +
                                  " exec " + shellQuoted(VESK_EXECUTABLE) + " " + arguments);
}

// Writes no file larger than `blocks` blocks of the shell's ulimit; a write past it
// fails with EFBIG instead of raising SIGXFSZ.
std::string fileSizeLimit(int blocks) { return "trap '' XFSZ; ulimit -f " + std::to_string(blocks) + ";"; }

// SDL keeps its D-Bus connection to the end of the process; under LeakSanitizer that
// would change the exit status these tests are about.
constexpr const char* kNoLeakCheck = "ASAN_OPTIONS=detect_leaks=0";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Process, WithoutADisplayTheProgramSaysSoAndEnds) {
  const test_support::ScratchDirectory dir("vesk_nodisplay");
  // No X11, no Wayland (its default socket is looked for in XDG_RUNTIME_DIR), and no
  // driver asked for by name; `timeout` keeps the old behaviour, waiting for ever, from
  // hanging the test.
  const CommandRun r = test_support::runCommand(
      "cd " + shellQuoted(dir.path().string()) +
      " && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR=" +
      shellQuoted(dir.path().string()) + " " + kNoLeakCheck + " timeout 20 " + shellQuoted(VESK_EXECUTABLE));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(contains(r.err, "vesk: no display found")) << r.err;
  EXPECT_TRUE(contains(r.err, "SDL_VIDEODRIVER=dummy")) << r.err;
}

TEST(Process, AScriptLargerThanTheLimitIsRefused) {
  const test_support::ScratchDirectory dir("vesk_bigscript");
  const CommandRun r = vesk(dir, "--script /dev/zero");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(contains(r.err, "the script /dev/zero is larger than 1 MiB (1048576 bytes)")) << r.err;
}

TEST(Process, ATraceThatCannotBeWrittenEndsTheRunWithStatus2) {
  const test_support::ScratchDirectory dir("vesk_tracefail");
  ASSERT_TRUE(test_support::writeFile(dir.path() / "s.txt", "click 320 240\n"));
  CommandRun r = vesk(dir, "--script s.txt --trace /dev/full");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(contains(r.err, "cannot write the trace file /dev/full")) << r.err;
  // A full disk: the trace file is made, its first line fails, and no empty file stays.
  // (The limit holds for the file that catches the messages too.)
  r = vesk(dir, "--script s.txt --trace t.txt", fileSizeLimit(0));
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(fs::exists(dir.path() / "t.txt"));
}

TEST(Process, ASnapshotThatFailsHalfWayEndsTheRunAndLeavesNoFile) {
  const test_support::ScratchDirectory dir("vesk_snapfail");
  ASSERT_TRUE(test_support::writeFile(dir.path() / "s.txt", "snap title\nclick 320 240\n"));
  // The title picture is far larger than two blocks; the current scheme (560 bytes) is not.
  const CommandRun r = vesk(dir, "--script s.txt", fileSizeLimit(2));
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(contains(r.err, "cannot write the snapshot ./title.png: File too large")) << r.err;
  EXPECT_FALSE(fs::exists(dir.path() / "title.png"));
  EXPECT_EQ(fs::file_size(dir.path() / "DATA" / "vesk.dat"), 560u);  // the exit sequence ran
}

// The script ends with the left button down on the menu: the close still runs the exit
// sequence to its end (it used to wait for the release until the program was given up).
TEST(Process, AButtonHeldWhenTheScriptEndsDoesNotHoldUpTheExit) {
  const test_support::ScratchDirectory dir("vesk_held");
  ASSERT_TRUE(test_support::writeFile(dir.path() / "s.txt", "click 320 240\nmove 50 80\ndown left\n"));
  const CommandRun r = vesk(dir, "--script s.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(fs::file_size(dir.path() / "DATA" / "vesk.dat"), 560u);
}

// ---- losing the display ---------------------------------------------------------------

pid_t spawn(const std::vector<std::string>& words, posix_spawn_file_actions_t* actions = nullptr) {
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  for (auto& w : copy) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  return posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// An X server of its own on a free display; its number, or "" when there is none.
struct OwnXServer {
  pid_t pid = -1;
  std::string display;
  OwnXServer() {
    // Both ends close on exec; the child's copy of the write end (dup2 clears the flag)
    // is another descriptor, so it stays open there.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    const int childFd = fds[1] == 9 ? 10 : 9;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], childFd);
    pid = spawn({"Xvfb", "-displayfd", std::to_string(childFd), "-nolisten", "tcp", "-screen", "0", "800x600x24"},
                &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // Xvfb writes its display number, then a newline, once it takes connections (nothing
    // when it fails); the pipe stays open until the newline is in, or its second write
    // would fail and end it.
    std::string number;
    char c = 0;
    while (pid > 0 && number.size() < 16 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) display = ":" + number;
  }
  void stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~OwnXServer() { stop(); }
};

// Waits up to ten seconds for the process to end; its wait status, or -1.
int waitFor(pid_t pid) {
  int status = 0;
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    usleep(50000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

TEST(Process, LosingTheDisplaySavesTheSchemeAndEndsWithStatus1) {
  if (system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
  OwnXServer x;
  if (x.display.empty()) GTEST_SKIP() << "Xvfb did not start";
  const test_support::ScratchDirectory dir("vesk_lost");
  const fs::path dat = dir.path() / "DATA" / "vesk.dat";
  const pid_t pid = spawn({"/bin/sh", "-c",
                           "cd " + shellQuoted(dir.path().string()) + " && exec env -u SDL_VIDEODRIVER DISPLAY=" +
                               x.display + " " + kNoLeakCheck + " " + shellQuoted(VESK_EXECUTABLE) +
                               " 2>err.txt"});
  ASSERT_GT(pid, 0);
  // DATA/vesk.dat is made (empty) when the last scheme is read, just before the title.
  for (int i = 0; i < 200 && !fs::exists(dat); ++i) usleep(50000);
  ASSERT_TRUE(fs::exists(dat)) << test_support::readFile(dir.path() / "err.txt");
  x.stop();
  const int status = waitFor(pid);
  const std::string err = test_support::readFile(dir.path() / "err.txt");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << " " << err;
  EXPECT_TRUE(contains(err, "vesk: the connection to the display was lost")) << err;
  EXPECT_EQ(fs::file_size(dat), 560u);
}

}  // namespace
