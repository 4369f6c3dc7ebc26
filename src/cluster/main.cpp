// vesk-synthesize-mpi: vesk --synthesize over the processes of an MPI job
// (mpirun -n P vesk-synthesize-mpi TARGET.json [the options of vesk --synthesize]).
//
// Rank 0 reads the command line and the target, sends the normalised target to every
// rank, then hands out chunks one at a time to whichever rank asks (and searches chunks
// itself on a second thread); each rank searches its chunk, ranks the chunk's candidates and sends them back with its next request.
// Rank 0 merges them as they come (the merge is that of one process, so the output is
// byte for byte a one-process run's), keeps the checkpoint, shows the progress and
// writes the output. With one process rank 0 searches on its own threads.
//
// Exit status: that of vesk --synthesize; 1 also when a rank is lost, after a message
// naming the checkpoint to continue from.
#include <mpi.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "batch/synthesis_cluster.h"
#include "batch/synthesis_target.h"
#include "batch/synthesize_command.h"
#include "cluster/dispatch.h"

namespace {

constexpr const char* kCommand = "vesk-synthesize-mpi";

// The message a signal (mpirun ending the job because a rank was lost, or Ctrl-C) leaves
// on standard error; written before the search starts, as a handler may only write.
char gEndedMessage[1024];
std::size_t gEndedLength = 0;

extern "C" void endedBySignal(int signal) {
  if (gEndedLength > 0 && write(STDERR_FILENO, gEndedMessage, gEndedLength) < 0) {
    // Nothing more can be said from a signal handler.
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void prepareEndedMessage(const std::string& checkpoint) {
  const std::string text =
      std::string("\n") + kCommand + ": the run was ended before the search was done (a rank lost, or a signal); " +
      (checkpoint.empty() ? "nothing was kept: give --checkpoint FILE to keep the finished chunks\n"
                          : "run it again with --checkpoint " + checkpoint +
                                " to continue from the chunks that file holds\n");
  gEndedLength = std::min(text.size(), sizeof gEndedMessage);
  std::memcpy(gEndedMessage, text.data(), gEndedLength);
}

// Rank 0's reading of the command line: -1 to go on, else the exit status of every rank.
int readRequest(int argc, char** argv, batch::SynthesizeOptions& options, std::optional<topology::Target>& target) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto status = batch::parseSynthesizeOptions(args, kCommand, options)) return *status;
  if (!options.merge.empty() || !options.shard.empty() || !options.outShard.empty()) {
    std::fprintf(stderr, "%s: --merge, --shard and --out-shard are vesk --synthesize's; an MPI run searches the "
                         "whole space\n", kCommand);
    return 1;
  }
  int status = 0;
  target = batch::loadSynthesisTarget(options.targetPath, kCommand, status);
  if (!target) return status;
  return -1;
}

int rankZero(int argc, char** argv, int ranks) {
  batch::SynthesizeOptions options;
  std::optional<topology::Target> target;
  int status = readRequest(argc, argv, options, target);
  std::optional<topology::SearchSpace> space;
  std::optional<batch::PartialRun> run;
  if (status < 0) {
    space.emplace(*target);
    std::string error;
    run = options.checkpoint.empty()
              ? batch::startPartialRun(*target, space->chunkCount(), batch::Slice{})
              : batch::continuePartialRun(options.checkpoint, *target, space->chunkCount(), batch::Slice{}, error);
    if (!run) {
      std::fprintf(stderr, "%s: %s\n", kCommand, error.c_str());
      status = 1;
    } else if (!batch::prepareSynthesisOutput(options, kCommand)) {
      status = 1;
    }
  }
  if (!cluster::shareStart(status, status < 0 ? batch::normalisedTarget(*target) : std::string())) return 1;
  if (status >= 0) return status;

  prepareEndedMessage(options.checkpoint);
  std::signal(SIGTERM, endedBySignal);
  std::signal(SIGINT, endedBySignal);
  const cluster::DispatchResult done = cluster::dispatch(*space, *run, options, ranks);
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
  if (!done.error.empty()) {
    std::fprintf(stderr, "%s: %s\n", kCommand, done.error.c_str());
    return 1;
  }
  return batch::writeSynthesisResult(options, kCommand, *target, batch::runResultOf(*run, *space));
}

int otherRank() {
  int status = 0;
  std::string targetText;
  if (!cluster::receiveStart(status, targetText)) return 1;
  if (status >= 0) return status;
  std::string error;
  const auto target = batch::targetFromJson(targetText, error);
  if (!target) {
    std::fprintf(stderr, "%s: the target from rank 0: %s\n", kCommand, error.c_str());
    return 1;
  }
  const topology::SearchSpace space(*target);
  return cluster::work(space) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Rank 0 searches on a thread of its own beside the one that talks to the others.
  int provided = MPI_THREAD_SINGLE;
  if (MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided) != MPI_SUCCESS) {
    std::fprintf(stderr, "%s: MPI did not start\n", kCommand);
    return 1;
  }
  // Failures come back as values, so that rank 0 can name the checkpoint before the end.
  MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
  int rank = 0, ranks = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);
  const int status = rank == 0 ? rankZero(argc, argv, ranks) : otherRank();
  if (status == 1 && rank == 0 && cluster::lost()) MPI_Abort(MPI_COMM_WORLD, 1);
  MPI_Finalize();
  return status;
}
