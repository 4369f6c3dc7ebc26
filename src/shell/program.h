// The whole interactive run of vesk: start-up, the main menu and the way out.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "shell/state.h"

namespace shell {

// The interactive program on the given platform (window or script), with a fresh state;
// returns the exit status as runShell does.
int runProgram(platform::Platform& platform, const std::string& argv0, std::string_view startScheme = {});

// The run on `state` (tests look at it afterwards). Returns the exit status: 0 after the
// exit sequence (the "Выход" item, the window closed, SIGTERM or the end of a script),
// 1 when the start-up stops (resource file missing, extended memory refused).
// `startScheme`, the 560 bytes of a scheme file, is the scheme the run starts on instead
// of the one DATA/vesk.dat keeps; empty for that one.
int runShell(platform::Platform& p, const std::string& argv0, VeskState& state,
             std::string_view startScheme = {});

// The three boxes of the extended-memory checks, printed in text mode before the stop;
// they differ only in the blanks around "с", which tell the failed step.
enum class XmsFailure { NoDriver, BlockA, BlockB };
std::string_view xmsFailureLine(XmsFailure failure);

}  // namespace shell
