// The scheme check as the scheme screen runs it: evaluateScheme, then the message
// windows over the screen (one per replaced efficiency, or the fault window), each
// waiting for a key or a click and putting back the screen under it. The window of a
// scheme file that does not read is one of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "scheme/check_scheme.h"
#include "scheme/scheme_model.h"

namespace entry {

// Called after each efficiency window with the slot whose efficiency was replaced, so
// the scheme screen can show the new value in its grid at once.
using EfficiencyShown = void (*)(void* context, std::int16_t slot);

// Returns the fault code (0 = the scheme is usable). The grid rows are not drawn here:
// after a 0 the scheme screen redraws them from the normalised entry.
std::int16_t checkScheme(platform::Platform& p, scheme::SchemeEntry& entry, scheme::SchemeTopology& topology,
                         EfficiencyShown onEfficiencyShown = nullptr, void* context = nullptr);

// The two windows alone, for the screens and tests that have the lines already.
void showSchemeFault(platform::Platform& p, const scheme::SchemeCheckResult& result);
void showEfficiencyReplacement(platform::Platform& p, const scheme::EfficiencyReplacement& replacement);

// The most characters of a line and lines of text the unreadable-file window holds.
inline constexpr int FILE_FAULT_WIDTH = 34;
inline constexpr int FILE_FAULT_LINES = 8;

// A message broken into lines of at most `width` characters, at blanks where it can be
// and inside a word longer than a line; at most `maxLines`, the last cut with "..." when
// the text goes on.
std::vector<std::string> wrapMessage(std::string_view text, int width, int maxLines);

// The window that says a scheme file did not read: "Схема не считана:" and the reader's
// message (UTF-8: its place in the file and the reason), wrapped.
void showUnreadableScheme(platform::Platform& p, std::string_view utf8Message);

}  // namespace entry
