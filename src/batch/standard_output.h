// Standard output of the batch commands, checked: what a command prints is only done
// once it has reached its file, so a full disk or a closed pipe is an error of the
// command (status 1 with the reason), never a silent success.
#pragma once

#include <string_view>

namespace batch {

// Writes text to standard output. A failure stays recorded for finishStandardOutput.
void writeStandardOutput(std::string_view text);

// Flushes standard output. When anything written since the start has not reached it,
// prints "vesk: standard output: REASON" on standard error and returns 1; otherwise
// returns `status`.
int finishStandardOutput(int status = 0);

}  // namespace batch
