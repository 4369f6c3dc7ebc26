// vesk --report, the batch study of a scheme file; the command line (command_line.cpp) dispatches to it.
#pragma once

#include <string>
#include <vector>

namespace batch {

// vesk --report SCHEME [--elements LETTERS] [--out FILE] [--power]; args without "--report".
// Returns the exit status (see the help text of report_command.cpp).
int runReportCommand(const std::vector<std::string>& args);

}  // namespace batch
