// The topology search cut across processes and time: shard files, checkpoints and the
// messages of the MPI driver all carry the same thing, a partial run.
//
// A partial run is the target (every field, defaults filled in), the slice of the chunks
// it covers, which of those chunks are finished, and the merge of their results. Because
// topology::merge is associative and orders by the candidates' total order, partial runs
// of disjoint chunks merge into the one-process answer, byte for byte once written out.
// Doubles are written so that reading them back gives the very same bits.
//
//   run a slice or continue a checkpoint -> PartialRun -> partialRunText -> safe save
//   shard files -> readPartialRun -> mergePartialRuns -> the output of one whole run
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "topology/search.h"

namespace batch {

// Chunk c belongs to slice I of N when c % N == I - 1: interleaved, so every slice gets
// its share of the cheap and the costly parts of the structure order.
struct Slice {
  int index = 1;  // 1..count
  int count = 1;
  bool holds(int chunk) const { return chunk % count == index - 1; }
  int size(int chunkCount) const;  // chunks of the slice among chunkCount
  friend bool operator==(const Slice&, const Slice&) = default;
};

// "I/N" with 1 <= I <= N; nullopt otherwise.
std::optional<Slice> sliceFromText(std::string_view text);

struct PartialRun {
  topology::Target target;
  int chunkCount = 0;
  Slice slice;
  std::vector<char> done;        // per chunk of the whole space
  topology::ChunkResult result;  // the merge of the finished chunks

  int chunksDone() const;
  bool sliceComplete() const;  // every chunk of the slice finished
  void add(topology::ChunkResult chunk);
};

// A fresh partial run of the slice: nothing finished yet.
PartialRun startPartialRun(const topology::Target& target, int chunkCount, Slice slice);

// The target written with every field, in one fixed order, and a digest of that text with
// the program's version: a checkpoint is only continued by the same search.
std::string normalisedTarget(const topology::Target& target);
std::string targetDigest(const topology::Target& target);
const char* programVersion();

// The ChunkResult as JSON text and back (the messages between the ranks).
std::string chunkResultText(const topology::ChunkResult& result);
std::optional<topology::ChunkResult> chunkResultFromText(std::string_view text, std::string& error);

// The file form of a partial run (shard files and checkpoints alike).
std::string partialRunText(const PartialRun& run);
std::optional<PartialRun> partialRunFromText(std::string_view text, std::string& error);
// readFile + partialRunFromText; the error names the file.
std::optional<PartialRun> readPartialRun(const std::string& path, std::string& error);
// The checkpoint at `path` continued for this target and slice: nullopt with `error`
// set when it belongs to another target, program version, space or slice, or cannot
// be read; a fresh run when no file is there yet.
std::optional<PartialRun> continuePartialRun(const std::string& path, const topology::Target& target,
                                             int chunkCount, Slice slice, std::string& error);

// The runs of disjoint chunks of one target joined; nullopt with `error` set when they
// belong to different targets, overlap, or leave chunks of the space out.
std::optional<PartialRun> mergePartialRuns(std::vector<PartialRun> runs, std::string& error);

// What a one-process run would report for the finished chunks (the structure counts of
// the whole space even when the first chunk is not among them).
topology::RunResult runResultOf(const PartialRun& run, const topology::SearchSpace& space);

struct ChunkRunOptions {
  int threads = 0;  // 0: every core
  std::function<void(const topology::Progress&)> progress;
  // Called after each finished chunk, with the run updated, from one thread at a time.
  std::function<void(const PartialRun&)> finished;
  const std::atomic<bool>* stop = nullptr;
};

// Searches, on threads, the chunks of run.slice that run has not finished, adding each
// result to run as it comes. Stops early (the chunks in progress are dropped) on *stop.
void searchRemainingChunks(const topology::SearchSpace& space, PartialRun& run, const ChunkRunOptions& options);

// Keeps a partial run in its checkpoint file through the one safe save, so the file on
// the disk is always a whole checkpoint, the last one or the one before. Between saves
// passes twenty times the last save's own time, so that saving (a large checkpoint, a
// slow disk) takes at most a twentieth of the run while a small one is kept after every
// chunk.
class CheckpointWriter {
 public:
  explicit CheckpointWriter(std::string path) : path_(std::move(path)) {}
  // Saves when the pause is over; false when a save failed (failure() says why).
  bool saveNowAndThen(const PartialRun& run);
  // Saves now (nothing without a path); false when it failed.
  bool save(const PartialRun& run);
  const std::string& failure() const { return failure_; }

 private:
  std::string path_;
  std::string failure_;
  std::chrono::steady_clock::time_point next_{};
};

}  // namespace batch
