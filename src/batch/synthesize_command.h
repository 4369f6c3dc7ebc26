// vesk --synthesize TARGET.json: the ranked schemes that realise a ratio table.
//
// The command line and the output are shared with the cluster driver
// (vesk-synthesize-mpi), which runs the same search over many processes: both parse
// with parseSynthesizeOptions and write with writeSynthesisResult, so the two give the
// same bytes for the same target.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "topology/search.h"

namespace batch {

struct SynthesizeOptions {
  std::string targetPath;
  std::string outDir;
  std::string format = "text";
  std::size_t top = 10;
  topology::RankKey rank = topology::RankKey::Error;
  int threads = 0;
  bool progress = false;
  std::string shard;       // "I/N": search that slice of the chunks only
  std::string outShard;    // where the slice's partial run goes
  std::string checkpoint;  // the partial run kept while searching, continued when there
  std::vector<std::string> merge;  // partial runs to join instead of searching
};

// Parses the arguments; `command` names the program in messages and --help. nullopt to
// go on; otherwise the exit status (help shown, or a fault reported).
std::optional<int> parseSynthesizeOptions(const std::vector<std::string>& args, const char* command,
                                          SynthesizeOptions& options);

// Reads the target file: nullopt, after a message, with the exit status in `status`.
std::optional<topology::Target> loadSynthesisTarget(const std::string& path, const char* command, int& status);

// Makes the --out folder when asked for one; false after a message.
bool prepareSynthesisOutput(const SynthesizeOptions& options, const char* command);

// The scheme files and summary.json of --out, then the table or the JSON document on
// standard output: 0, or 1 after a message when something was not written.
int writeSynthesisResult(const SynthesizeOptions& options, const char* command, const topology::Target& target,
                         const topology::RunResult& run);

// One progress report on standard error: a line rewritten in place on a terminal, a
// JSON line with --progress.
void showSynthesisProgress(const topology::Progress& progress, bool terminal, bool jsonLines);

int runSynthesizeCommand(const std::vector<std::string>& args);

}  // namespace batch
