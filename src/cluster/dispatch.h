// The messages of an MPI run of the topology search, between rank 0 and the others.
//
//   rank 0 -> all:  the start (an exit status, or -1 and the normalised target)
//   rank r -> 0:    a request for work, carrying the result of r's last chunk (none at first)
//   rank 0 -> r:    the next chunk to search, or -1: no more
//
// Chunks go out one at a time, in the order of the space, to whichever rank asks first,
// so a slow chunk holds up only its own rank and the last ranks wait at most one chunk.
#pragma once

#include <string>

#include "batch/synthesis_cluster.h"
#include "batch/synthesize_command.h"

namespace cluster {

// Rank 0 sends the start to every rank; the others receive it. false when MPI failed.
bool shareStart(int status, const std::string& targetText);
bool receiveStart(int& status, std::string& targetText);

struct DispatchResult {
  std::string error;  // empty when every chunk of the run was searched
};

// Rank 0: the chunks `run` lacks, handed out to ranks 1..ranks-1 and searched on one
// thread of rank 0 too (on all the threads of the options when it is alone), merged into
// `run` as they come back, with the progress and the checkpoint of the options.
DispatchResult dispatch(const topology::SearchSpace& space, batch::PartialRun& run,
                        const batch::SynthesizeOptions& options, int ranks);

// Every other rank: asks for chunks and returns their results until told to stop.
// false when the exchange with rank 0 failed.
bool work(const topology::SearchSpace& space);

// An MPI call failed: a rank (or the link to it) was lost.
bool lost();

}  // namespace cluster
