// vesk --report: the batch study of a scheme file.
#include <cstdio>

#include "shell/commands.h"

int runReportCommand(const std::vector<std::string>& /*args*/) {
  std::fputs("vesk: --report is not available yet\n", stderr);
  return 1;
}
