// vesk --planarity, the batch planarity verdict of a scheme file; the command line
// dispatches to it.
#pragma once

#include <string>
#include <vector>

namespace batch {

// vesk --planarity SCHEME [--elements LETTERS]; args without "--planarity". Returns the
// exit status (see the help text of planarity_command.cpp).
int runPlanarityCommand(const std::vector<std::string>& args);

}  // namespace batch
