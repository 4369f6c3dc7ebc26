// vesk --planarity: the planarity verdict of a scheme file.
#include <cstdio>

#include "shell/commands.h"

int runPlanarityCommand(const std::vector<std::string>& /*args*/) {
  std::fputs("vesk: --planarity is not available yet\n", stderr);
  return 1;
}
