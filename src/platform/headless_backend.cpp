// The headless machine: input comes from a script, time is virtual, pictures go to PNG
// files. The whole script is read and checked before the run starts, so a run never
// stops half-way on a typing error; then each idle wait of the program hands in the
// events of the next script line, and a used-up script asks the program to close, as
// the window's close button would.
//
// Script lines (UTF-8; blank lines and lines whose first word starts with # are skipped):
//   move X Y            pointer to (X, Y), 0..639 and 0..479, kept inside the ranges
//   down left|right     press a button;   up left|right   release it
//   click X Y           move, press and release the left button; rclick X Y the right
//   key NAME            Enter Esc Tab Backspace Del Up Down Left Right Home End PgUp PgDn
//                       F8 F10
//   type TEXT           each character of TEXT (the rest of the line after one blank)
//   wait TICKS          virtual time passes (18.2 ticks a second)
//   snap NAME           the screen, without the pointer, as DIR/NAME.png
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "common/cp866.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace platform {

namespace {

struct NamedKey {
  const char* name;
  KeyPress key;
};
constexpr NamedKey kKeys[] = {
    {"Enter", {key::SCAN_ENTER, key::CHAR_ENTER}},
    {"Esc", {key::SCAN_ESC, key::CHAR_ESC}},
    {"Tab", {key::SCAN_TAB, key::CHAR_TAB}},
    {"Backspace", {key::SCAN_BACKSPACE, key::CHAR_BACKSPACE}},
    {"Del", {key::SCAN_DEL, 0}},
    {"Up", {key::SCAN_UP, 0}},
    {"Down", {key::SCAN_DOWN, 0}},
    {"Left", {key::SCAN_LEFT, 0}},
    {"Right", {key::SCAN_RIGHT, 0}},
    {"Home", {key::SCAN_HOME, 0}},
    {"End", {key::SCAN_END, 0}},
    {"PgUp", {key::SCAN_PGUP, 0}},
    {"PgDn", {key::SCAN_PGDN, 0}},
    {"F8", {key::SCAN_F8, 0}},
    {"F10", {key::SCAN_F10, 0}},
};

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

bool number(std::string_view w, int low, int high, int& out) {
  int v = 0;
  auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  if (ec != std::errc() || end != w.data() + w.size() || v < low || v > high) return false;
  out = v;
  return true;
}

InputEvent move(int x, int y) {
  InputEvent e;
  e.kind = InputEvent::Kind::MouseMove;
  e.x = x;
  e.y = y;
  return e;
}

InputEvent button(bool down, MouseButton b) {
  InputEvent e;
  e.kind = down ? InputEvent::Kind::MouseDown : InputEvent::Kind::MouseUp;
  e.button = b;
  return e;
}

InputEvent keyEvent(KeyPress k) {
  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  e.key = k;
  return e;
}

// One script line as its events; false with the reason when the line is not understood.
bool parseLine(std::string_view line, std::vector<InputEvent>& out, std::string& why) {
  auto w = words(line);
  if (w.empty() || w[0].front() == '#') return true;
  std::string_view cmd = w[0];
  if (cmd == "type") {
    // The text is the rest of the line after "type" and one blank, blanks included.
    std::size_t at = line.find("type") + 4;
    if (at >= line.size() || (line[at] != ' ' && line[at] != '\t') || at + 1 >= line.size()) {
      why = "type needs a text";
      return false;
    }
    auto text = cp866::fromUtf8(line.substr(at + 1));
    if (!text) {
      why = "text has no code-page-866 form";
      return false;
    }
    for (char c : *text) out.push_back(keyEvent(KeyPress{0, static_cast<std::uint8_t>(c)}));
    return true;
  }
  if (cmd == "move" || cmd == "click" || cmd == "rclick") {
    int x = 0, y = 0;
    if (w.size() != 3 || !number(w[1], 0, SCREEN_WIDTH - 1, x) ||
        !number(w[2], 0, SCREEN_HEIGHT - 1, y)) {
      why = std::string(cmd) + " needs X 0..639 and Y 0..479";
      return false;
    }
    out.push_back(move(x, y));
    if (cmd != "move") {
      MouseButton b = cmd == "click" ? MouseButton::Left : MouseButton::Right;
      out.push_back(button(true, b));
      out.push_back(button(false, b));
    }
    return true;
  }
  if (cmd == "down" || cmd == "up") {
    if (w.size() != 2 || (w[1] != "left" && w[1] != "right")) {
      why = std::string(cmd) + " needs left or right";
      return false;
    }
    out.push_back(button(cmd == "down", w[1] == "left" ? MouseButton::Left : MouseButton::Right));
    return true;
  }
  if (cmd == "key") {
    if (w.size() == 2)
      for (const auto& k : kKeys)
        if (w[1] == k.name) {
          out.push_back(keyEvent(k.key));
          return true;
        }
    why = "unknown key";
    return false;
  }
  if (cmd == "wait") {
    int t = 0;
    if (w.size() != 2 || !number(w[1], 0, 1000000, t)) {
      why = "wait needs a number of ticks";
      return false;
    }
    InputEvent e;
    e.kind = InputEvent::Kind::Wait;
    e.ticks = t;
    out.push_back(e);
    return true;
  }
  if (cmd == "snap") {
    if (w.size() != 2 || !isPlainFileName(w[1])) {
      why = "snap needs a plain file name";
      return false;
    }
    InputEvent e;
    e.kind = InputEvent::Kind::Snapshot;
    e.name = std::string(w[1]);
    out.push_back(e);
    return true;
  }
  why = "unknown command";
  return false;
}

class HeadlessPlatform final : public Platform {
 public:
  explicit HeadlessPlatform(std::vector<std::vector<InputEvent>> lines)
      : Platform(ExtendedMemory::fromEnvironment()), lines_(std::move(lines)) {}

  using Platform::setSnapshotDirectory;
  using Platform::setTraceSink;

 protected:
  void waitForInput() override {
    if (frameChanged()) present();
    clockMs_ += kIdlePollMs;
    // Each event acts only once the program has settled into waiting (it has polled and
    // found nothing several times), so it meets the screen the previous one led to, as
    // a person would: the press of a `click` is seen before its release, whichever
    // query the program makes first. Typed keys are given a further chance to be read,
    // so a click after a `type` line does not overtake the text; a program that reads
    // no keys only delays the script a little.
    ++idlePolls_;
    if (idlePolls_ < kSettlePolls) return;
    if (pendingKeys() > 0 && idlePolls_ < kSettlePolls + 100) return;
    idlePolls_ = 0;
    if (next_ < lines_.size()) {
      pushEvent(lines_[next_][nextInLine_]);
      if (++nextInLine_ == lines_[next_].size()) {
        nextInLine_ = 0;
        ++next_;
      }
      return;
    }
    // The script is used up: ask the program to close. One that will not close after
    // many requests would otherwise wait for ever.
    if (++closeRequests_ > 1000) {
      std::fprintf(stderr, "vesk: the program did not close at the end of the script\n");
      std::fflush(nullptr);
      std::_Exit(3);
    }
    InputEvent e;
    e.kind = InputEvent::Kind::Close;
    pushEvent(e);
  }

  void present() override { framePresented(); }

  std::uint32_t nowTicks() const override {
    return static_cast<std::uint32_t>(static_cast<double>(clockMs_) * TICKS_PER_SECOND / 1000.0);
  }

  void sleepTicks(int ticks) override {
    clockMs_ += static_cast<long long>(ticks * 1000.0 / TICKS_PER_SECOND + 0.5);
  }

 private:
  std::vector<std::vector<InputEvent>> lines_;
  std::size_t next_ = 0;        // line
  std::size_t nextInLine_ = 0;  // event within it
  static constexpr int kSettlePolls = 20;
  static constexpr int kIdlePollMs = 10;  // virtual time an idle poll takes
  int idlePolls_ = 0;
  int closeRequests_ = 0;
  long long clockMs_ = 0;
};

// Checks the whole script; the events of each line, or false with the first fault.
bool parseScript(std::string_view text, std::vector<std::vector<InputEvent>>& lines,
                 std::string& error) {
  lines.clear();
  int number = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    std::vector<InputEvent> events;
    std::string why;
    if (!parseLine(line, events, why)) {
      error = "script line " + std::to_string(number) + ": " + why + ": " + std::string(line);
      return false;
    }
    if (!events.empty()) lines.push_back(std::move(events));
    if (end == text.size()) break;
    pos = end + 1;
  }
  return true;
}

}  // namespace

std::unique_ptr<Platform> createHeadless(std::string_view scriptText, std::string& error,
                                         std::string snapshotDir,
                                         std::function<void(std::string_view)> traceSink) {
  std::vector<std::vector<InputEvent>> lines;
  if (!parseScript(scriptText, lines, error)) return nullptr;
  auto p = std::make_unique<HeadlessPlatform>(std::move(lines));
  p->setSnapshotDirectory(snapshotDir.empty() ? "." : std::move(snapshotDir));
  if (traceSink) p->setTraceSink(std::move(traceSink));
  return p;
}

}  // namespace platform
