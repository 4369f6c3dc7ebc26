// Rank 0 hands out chunks on demand and merges what comes back; the other ranks search.
#include "cluster/dispatch.h"

#include <mpi.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace cluster {
namespace {

constexpr int kStartTag = 1;
constexpr int kResultTag = 2;
constexpr int kWorkTag = 3;

bool gLost = false;

bool ok(int code) {
  if (code != MPI_SUCCESS) gLost = true;
  return code == MPI_SUCCESS;
}

std::string mpiErrorText(int code) {
  char text[MPI_MAX_ERROR_STRING];
  int length = 0;
  if (MPI_Error_string(code, text, &length) != MPI_SUCCESS) return "MPI error " + std::to_string(code);
  return std::string(text, length);
}

std::string lostText(const batch::SynthesizeOptions& options, const batch::PartialRun& run, int code) {
  return "a rank was lost (" + mpiErrorText(code) + "); " +
         (options.checkpoint.empty() ? std::string("no checkpoint was named, so the finished chunks are gone")
                                     : "the checkpoint " + options.checkpoint + " holds " +
                                           std::to_string(run.chunksDone()) + " of " + std::to_string(run.chunkCount) +
                                           " chunks: run again with it to continue");
}

// One rank alone: the threads of vesk --synthesize.
DispatchResult searchHere(const topology::SearchSpace& space, batch::PartialRun& run,
                          const batch::SynthesizeOptions& options, batch::CheckpointWriter& checkpoint) {
  const bool terminal = isatty(STDERR_FILENO) != 0;
  std::atomic<bool> stop{false};
  batch::ChunkRunOptions chunkOptions;
  chunkOptions.threads = options.threads;
  chunkOptions.stop = &stop;
  if (options.progress || terminal)
    chunkOptions.progress = [&](const topology::Progress& p) {
      batch::showSynthesisProgress(p, terminal, options.progress);
    };
  chunkOptions.finished = [&](const batch::PartialRun& r) {
    if (!checkpoint.saveNowAndThen(r)) stop.store(true);
  };
  batch::searchRemainingChunks(space, run, chunkOptions);
  if (terminal && !options.progress) std::fputs("\n", stderr);
  if (!checkpoint.failure().empty() || !checkpoint.save(run)) return {checkpoint.failure()};
  return {};
}

}  // namespace

bool lost() { return gLost; }

bool shareStart(int status, const std::string& targetText) {
  long long length = static_cast<long long>(targetText.size());
  if (!ok(MPI_Bcast(&status, 1, MPI_INT, 0, MPI_COMM_WORLD))) return false;
  if (status >= 0) return true;
  if (!ok(MPI_Bcast(&length, 1, MPI_LONG_LONG, 0, MPI_COMM_WORLD))) return false;
  std::vector<char> bytes(targetText.begin(), targetText.end());
  return ok(MPI_Bcast(bytes.data(), static_cast<int>(length), MPI_CHAR, 0, MPI_COMM_WORLD));
}

bool receiveStart(int& status, std::string& targetText) {
  long long length = 0;
  if (!ok(MPI_Bcast(&status, 1, MPI_INT, 0, MPI_COMM_WORLD))) return false;
  if (status >= 0) return true;
  if (!ok(MPI_Bcast(&length, 1, MPI_LONG_LONG, 0, MPI_COMM_WORLD))) return false;
  std::vector<char> bytes(static_cast<std::size_t>(length));
  if (!ok(MPI_Bcast(bytes.data(), static_cast<int>(length), MPI_CHAR, 0, MPI_COMM_WORLD))) return false;
  targetText.assign(bytes.begin(), bytes.end());
  return true;
}

// Rank 0 with others: it searches chunks on one thread of its own, as every other rank
// does, while this thread answers the others. An MPI probe that waits would spin on a
// core in most MPI libraries, the core the searching thread needs; so the answering
// thread looks for requests and sleeps a millisecond between looks, which leaves a
// request at most that long unanswered against a chunk's tenths of a second.
DispatchResult dispatch(const topology::SearchSpace& space, batch::PartialRun& run,
                        const batch::SynthesizeOptions& options, int ranks) {
  batch::CheckpointWriter checkpoint(options.checkpoint);
  if (ranks == 1) return searchHere(space, run, options, checkpoint);

  std::vector<int> todo;
  for (int i = run.chunkCount - 1; i >= 0; --i)
    if (!run.done[i]) todo.push_back(i);  // taken from the back: chunk order
  const bool terminal = isatty(STDERR_FILENO) != 0;
  topology::Progress progress;
  progress.chunkCount = run.chunkCount;
  progress.chunksDone = run.chunksDone();
  progress.candidates = run.result.counts.withinTolerance;
  const auto start = std::chrono::steady_clock::now();
  std::string failure;
  std::mutex mutex;  // todo, run, progress, checkpoint, failure
  std::atomic<bool> stop{false};

  auto takeChunk = [&] {
    if (!failure.empty() || todo.empty()) return -1;
    const int next = todo.back();
    todo.pop_back();
    return next;
  };
  auto finished = [&](topology::ChunkResult result) {
    progress.candidates += result.counts.withinTolerance;
    run.add(std::move(result));
    ++progress.chunksDone;
    progress.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!checkpoint.saveNowAndThen(run) && failure.empty()) failure = checkpoint.failure();
    if (options.progress || terminal) batch::showSynthesisProgress(progress, terminal, options.progress);
  };
  std::thread searcher([&] {
    for (;;) {
      int chunk;
      {
        std::lock_guard lock(mutex);
        chunk = takeChunk();
      }
      if (chunk < 0) return;
      topology::ChunkResult result = space.searchChunk(chunk, &stop);
      std::lock_guard lock(mutex);
      if (result.chunksDone == 0) return;  // stopped inside the chunk
      finished(std::move(result));
    }
  });
  auto lostRank = [&](int code) {
    stop.store(true);
    searcher.join();
    checkpoint.save(run);
    return DispatchResult{lostText(options, run, code)};
  };

  int working = ranks - 1;
  while (working > 0) {
    MPI_Status status;
    int waiting = 0;
    int code = MPI_Iprobe(MPI_ANY_SOURCE, kResultTag, MPI_COMM_WORLD, &waiting, &status);
    if (code == MPI_SUCCESS && !waiting) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    int length = 0;
    if (code == MPI_SUCCESS) code = MPI_Get_count(&status, MPI_CHAR, &length);
    std::vector<char> bytes(static_cast<std::size_t>(length));
    if (code == MPI_SUCCESS)
      code = MPI_Recv(bytes.data(), length, MPI_CHAR, status.MPI_SOURCE, kResultTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    if (!ok(code)) return lostRank(code);
    int next;
    {
      std::lock_guard lock(mutex);
      if (length > 0) {
        std::string error;
        auto result = batch::chunkResultFromText(std::string_view(bytes.data(), bytes.size()), error);
        if (!result) {
          if (failure.empty()) failure = "rank " + std::to_string(status.MPI_SOURCE) + " sent a damaged result: " + error;
        } else {
          finished(std::move(*result));
        }
      }
      next = takeChunk();
    }
    if (next < 0) --working;
    if (!ok(code = MPI_Send(&next, 1, MPI_INT, status.MPI_SOURCE, kWorkTag, MPI_COMM_WORLD))) return lostRank(code);
  }
  searcher.join();
  if (terminal && !options.progress) std::fputs("\n", stderr);
  if (failure.empty() && !checkpoint.save(run)) failure = checkpoint.failure();
  return {failure};
}

bool work(const topology::SearchSpace& space) {
  std::string result;
  for (;;) {
    if (!ok(MPI_Send(result.data(), static_cast<int>(result.size()), MPI_CHAR, 0, kResultTag, MPI_COMM_WORLD)))
      return false;
    int chunk = -1;
    if (!ok(MPI_Recv(&chunk, 1, MPI_INT, 0, kWorkTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE))) return false;
    if (chunk < 0) return true;
    result = batch::chunkResultText(space.searchChunk(chunk));
  }
}

}  // namespace cluster
