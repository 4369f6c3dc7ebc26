// The entry points that main() dispatches to. Each lives with its subsystem.
#pragma once

#include <string>
#include <vector>

namespace platform {
class Platform;
}

// The interactive program on the given platform (window or script); returns the exit
// status.
int runProgram(platform::Platform& platform, const std::string& argv0);

// vesk --report SCHEME [--elements LETTERS] [--out FILE]; args without "--report".
int runReportCommand(const std::vector<std::string>& args);

// vesk --planarity SCHEME [--elements LETTERS]; args without "--planarity".
int runPlanarityCommand(const std::vector<std::string>& args);
