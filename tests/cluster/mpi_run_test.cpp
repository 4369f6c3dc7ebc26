// vesk-synthesize-mpi under mpirun on this machine (loopback only): the six-speed class
// of three sets on four processes gives the bytes of a one-process run, counts and all;
// a run whose rank 0 is killed after a few chunks, continued from its checkpoint, too.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "batch/synthesis_cluster.h"
#include "support/command_run.h"
#include "support/scratch_directory.h"

namespace {

using test_support::runCommand;
using test_support::shellQuoted;

const char* kSixSpeed = R"({"forward": [3.487, 1.864, 1.403, 1.000, 0.752, 0.653], "reverse": [-4.932],
                            "tolerance": 0.01, "planetarySets": 3, "shiftElements": 5, "engaged": 2})";

// Loopback only, as root in a container, with more ranks than cores.
const std::vector<std::string> kMpirun = {MPIEXEC, "--oversubscribe", "--allow-run-as-root",
                                          "--mca", "btl", "self,tcp", "--mca", "btl_tcp_if_include", "lo",
                                          "--mca", "oob_tcp_if_include", "lo"};

std::string mpirun(int ranks, const std::string& arguments) {
  // OpenMPI keeps what its components allocate until the process ends, which the leak
  // checker of a sanitizer build would report; the same code runs checked in one process.
  std::string line = "env ASAN_OPTIONS=detect_leaks=0 ";
  for (const auto& word : kMpirun) line += shellQuoted(word) + " ";
  return line + "-n " + std::to_string(ranks) + " " + shellQuoted(VESK_MPI_EXECUTABLE) + " " + arguments;
}

// The process of rank 0 among the children of mpirun.
pid_t rankZeroOf(pid_t mpirunPid) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent != mpirunPid) continue;
    std::ifstream environ(entry.path() / "environ");
    const std::string env((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
    if (env.find(std::string("OMPI_COMM_WORLD_RANK=0") + '\0') != std::string::npos) return std::stoi(name);
  }
  return -1;
}

int finishedChunks(const std::string& checkpoint) {
  std::string error;
  const auto run = batch::readPartialRun(checkpoint, error);
  return run ? run->chunksDone() : 0;
}

TEST(MpiRun, FourProcessesGiveTheBytesOfOne) {
  const test_support::ScratchDirectory dir("mpi_run");
  const std::string target = shellQuoted(dir.prefix() + "six.json"), check = dir.prefix() + "check.json";
  ASSERT_TRUE(test_support::writeFile(dir.path() / "six.json", kSixSpeed));
  const auto one = runCommand(shellQuoted(VESK_EXECUTABLE) + " --synthesize " + target + " --format json --threads 2");
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_NE(one.out.find("\"withinTolerance\""), std::string::npos);

  const auto four = runCommand(mpirun(4, target + " --format json"));
  ASSERT_EQ(four.status, 0) << four.err;
  EXPECT_EQ(four.out, one.out);

  // Rank 0 killed once the checkpoint holds a few chunks; mpirun ends the others. One
  // rank searches, so that the run lasts.
  const std::string line = mpirun(2, target + " --format json --checkpoint " + shellQuoted(check)) + " >" +
                           shellQuoted(dir.prefix() + "killed.out") + " 2>&1";
  const pid_t shell = fork();
  ASSERT_GE(shell, 0);
  if (shell == 0) {
    execl("/bin/sh", "sh", "-c", ("exec " + line).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int done = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  int status = 0;
  while ((done = finishedChunks(check)) < 3 && std::chrono::steady_clock::now() < deadline) {
    ASSERT_EQ(waitpid(shell, &status, WNOHANG), 0) << "the run ended first:\n"
                                                   << test_support::readFile(dir.path() / "killed.out");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const pid_t rankZero = rankZeroOf(shell);
  ASSERT_GT(rankZero, 0);
  kill(rankZero, SIGKILL);
  ASSERT_EQ(waitpid(shell, &status, 0), shell);
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const int kept = finishedChunks(check);
  EXPECT_GE(kept, 3);
  std::string error;
  const auto partial = batch::readPartialRun(check, error);
  ASSERT_TRUE(partial) << error;
  EXPECT_LT(kept, partial->chunkCount) << "the run ended before it was killed";

  const auto continued = runCommand(mpirun(3, target + " --format json --checkpoint " + shellQuoted(check)));
  ASSERT_EQ(continued.status, 0) << continued.err;
  EXPECT_EQ(continued.out, one.out);
  EXPECT_EQ(finishedChunks(check), partial->chunkCount);
}

TEST(MpiRun, FaultsEndEveryRankWithAMessage) {
  const test_support::ScratchDirectory dir("mpi_faults");
  ASSERT_TRUE(test_support::writeFile(dir.path() / "bad.json", R"({"forward": [2.0, -1.0]})"));
  const struct {
    std::string arguments;
    const char* message;
  } cases[] = {
      {shellQuoted(dir.prefix() + "none.json"), "No such file"},
      {shellQuoted(dir.prefix() + "bad.json"), "forward[1]"},
      {shellQuoted(dir.prefix() + "bad.json") + " --shard 1/2 --out-shard x", "an MPI run searches the whole space"},
  };
  for (const auto& c : cases) {
    const auto run = runCommand(mpirun(2, c.arguments));
    EXPECT_NE(run.status, 0) << c.arguments;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << "\n" << run.err;
  }
}

}  // namespace
