// vesk --convert, a scheme file from its binary form to JSON or back; the command line
// dispatches to it.
#pragma once

#include <string>
#include <vector>

namespace batch {

// vesk --convert IN OUT; args without "--convert". Returns the exit status: 0 converted,
// 1 bad arguments, IN unreadable or not a scheme file, or OUT not writable.
int runConvertCommand(const std::vector<std::string>& args);

}  // namespace batch
