// A text of a synthesis screen with its place: what the screens draw with drawText13
// and what the batch commands print, from the same lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace synthesis {

struct TextLine {
  TextLine(int c, int r, std::string_view t) : column(c), row(r), text(t) {}
  int column = 0;    // byte column
  int row = 0;       // 13-pixel text row
  std::string text;  // code page 866
};

// The lines as UTF-8 text lines, each indented by its column less the smallest column
// among them, trailing blanks removed; one "\n" after each.
std::string linesAsText(const std::vector<TextLine>& lines);

}  // namespace synthesis
