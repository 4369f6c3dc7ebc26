// Screen lines turned into the text a batch command prints.
#include "synthesis/text_line.h"

#include <algorithm>

#include "common/cp866.h"

namespace synthesis {

// Finds the leftmost column first, so indents keep the lines' relative places without the screen
// margin. Rows are ignored: lines come out in list order.
std::string linesAsText(const std::vector<TextLine>& lines) {
  int left = 0;
  if (!lines.empty())
    left = std::min_element(lines.begin(), lines.end(),
                            [](const TextLine& a, const TextLine& b) { return a.column < b.column; })
               ->column;
  std::string out;
  for (const TextLine& line : lines) {
    std::string text = std::string(static_cast<std::size_t>(line.column - left), ' ') + line.text;
    // For an all-blank line npos + 1 wraps to 0 and the whole text goes.
    text.erase(text.find_last_not_of(' ') + 1);
    out += cp866::toUtf8(text) + "\n";
  }
  return out;
}

}  // namespace synthesis
