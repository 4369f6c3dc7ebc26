// The interactive program. Until the shell is built this runs the toolkit
// demonstration.
#include "platform/platform.h"
#include "screen/demo.h"
#include "shell/commands.h"

int runProgram(platform::Platform& platform, const std::string& /*argv0*/) {
  return runToolkitDemo(platform);
}
