// The two tools on screen, run headless as the real program from the service submenu:
// one scripted session each, its trace from the tool's window opening to its closing
// checked against a golden file, and the screen under the tool given back at the end.
// A difference leaves the new trace beside the golden one as *.actual.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/command_run.h"

namespace {

namespace fs = std::filesystem;

std::string clickAt(int x, int y) {
  return "move " + std::to_string(x) + " " + std::to_string(y) + "\ndown left\nup left\n";
}

const std::string kToService = clickAt(320, 240) + "wait 2\n" + clickAt(50, 140);
const std::string kLeave = clickAt(50, 270) + clickAt(50, 80);

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the script in a directory of its own; the trace lines from the first opening of
// the tool's window (x 200 to the right edge, all rows) to its closing.
std::string toolTrace(const std::string& name, const std::string& script) {
  const fs::path dir = fs::path(test_support::scratchDirectory()) / name;
  fs::create_directories(dir);
  std::ofstream(dir / "run.script") << script;
  const auto run = test_support::runCommand(
      "cd " + test_support::shellQuoted(dir.string()) + " && " + test_support::shellQuoted(VESK_EXECUTABLE) +
      " --script run.script --snap-dir . --trace run.trace");
  EXPECT_EQ(run.status, 0) << run.err;
  // The commentary pager opens the same rectangle inside the tool, and nothing after the
  // tool does: the tool's part runs from the first opening to the last closing.
  const std::string trace = readFile(dir / "run.trace");
  const std::string open = "window open col=25 row=0 w=55 h=480\n", close = "window close col=25 row=0 w=55 h=480\n";
  const std::size_t first = trace.find(open), last = trace.rfind(close);
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(last, std::string::npos);
  const std::string part =
      first == std::string::npos || last == std::string::npos ? trace : trace.substr(first, last + close.size() - first);
  // The screen before the tool opened and after it closed.
  EXPECT_EQ(readFile(dir / "before.png"), readFile(dir / "after.png")) << "the screen under the tool";
  EXPECT_FALSE(readFile(dir / "before.png").empty());
  return part;
}

void expectGolden(const std::string& actual, const std::string& name) {
  const std::string path = std::string(VESK_SERVICE_TEST_DIR) + "/golden/" + name;
  const std::string expected = readFile(path);
  if (actual != expected) {
    std::ofstream(path + ".actual", std::ios::binary) << actual;
    ADD_FAILURE() << "the trace differs from " << path << "; the new one is in " << path << ".actual";
  }
}

// Eight deletes and the new text: a fixed field typed afresh.
std::string retype(const std::string& text) {
  std::string keys;
  for (int i = 0; i < 8; ++i) keys += "key Del\n";
  return keys + "type " + text + "\nkey Enter\n";
}

// The initial set calculated; k1 typed as -0.5 and calculated again (shown as -2.000 on
// swapped links); a blank refused in a letter cell, then a letter that leaves three
// distinct links (the message); the commentary; out, and in again to the kept set.
TEST(SynthesisScreens, GoldenRunOfTheBlockTool) {
  const std::string calculate = clickAt(380, 280);
  const std::string script = kToService + "snap before\n" + clickAt(50, 300) + "move 450 170\nmove 450 230\n" +
                             calculate + "key Enter\n" + clickAt(380, 230) + retype("-0.5") + calculate +
                             "key Enter\n" + clickAt(450, 150) + "key Del\nkey Enter\ntype #\nkey Enter\n" +
                             calculate + "key Enter\n" + clickAt(470, 280) + "key PgDn\nkey Esc\n" +
                             clickAt(300, 280) + "snap after\n" + clickAt(50, 300) + clickAt(300, 280) + kLeave;
  const std::string trace = toolTrace("block", script);
  EXPECT_NE(trace.find("\"  -3.500    -2.000    -1.077    -2.250  \""), std::string::npos);
  EXPECT_NE(trace.find("\"Введено 3 различных  звеньев\""), std::string::npos);
  expectGolden(trace, "block_run.trace");
}

// Results of the initial data; eight modes; the ratios of both passes with 1.005
// refused and 0.99 taken; the clutch link set to mode 5, whose ratio is 0 after the
// sorting (the message, asked again), and then to 2; results; the commentary; out, and
// in again for the results of the kept data.
TEST(SynthesisScreens, GoldenRunOfTheRatioTool) {
  const std::string item[] = {"", clickAt(228, 132), clickAt(228, 156), clickAt(228, 180),
                              clickAt(228, 204), clickAt(228, 228), clickAt(228, 252)};
  std::string firstPass;
  for (int i = 0; i < 32; ++i) firstPass += "key Del\n";
  const std::string script =
      kToService + "snap before\n" + clickAt(50, 335) + item[1] + "key Enter\n" + item[2] +
      "key Del\ntype 8\nkey Enter\n" + item[4] + firstPass + "type 1.005   2.5\nkey Enter\nkey Enter\n" +
      firstPass + "type  3.0     0.99    2.0    1.5\nkey Enter\n" + firstPass +
      "type   0.0    -1.0    -2.0    -4.0\nkey Enter\n" + item[3] + "key Del\ntype 5\nkey Enter\nkey Enter\n" +
      "key Del\ntype 2\nkey Enter\n" + item[1] + "key Enter\n" + item[6] + "key Esc\n" + item[5] +
      "snap after\n" + clickAt(50, 335) + item[1] + "key Enter\n" + item[5] + kLeave;
  const std::string trace = toolTrace("ratios", script);
  EXPECT_NE(trace.find("\"Передаточные отношения режимов должны\""), std::string::npos);
  EXPECT_NE(trace.find("\"звеном 5, торможением которого реализу-\""), std::string::npos);
  EXPECT_NE(trace.find("\"Передаточные отношения режимов 5 - 8\""), std::string::npos);
  expectGolden(trace, "ratios_run.trace");
}

}  // namespace
