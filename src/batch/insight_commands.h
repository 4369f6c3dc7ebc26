// The batch front ends of the studies beyond the result report: shift sequences and the
// speed chart. the command line dispatches to them; args are the words after the command word.
#pragma once

#include <string>
#include <vector>

namespace batch {

// vesk --sequences SCHEME [--elements LETTERS] [--top K] [--format text|json]
int runSequencesCommand(const std::vector<std::string>& args);

// vesk --chart SCHEME [--elements LETTERS] [--size WxH] --out FILE.svg|FILE.png
int runChartCommand(const std::vector<std::string>& args);

}  // namespace batch
