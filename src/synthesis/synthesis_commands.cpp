// vesk --block and vesk --extra-ratios: the arguments are read and checked here, the
// tools' own checks and results come from two_dof_block.h and additional_ratios.h. The
// tools' messages go to standard error with status 2, argument errors with status 1.
#include "synthesis/synthesis_commands.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "common/numfmt.h"
#include "common/cp866.h"
#include "screen/input.h"
#include "synthesis/additional_ratios.h"
#include "synthesis/two_dof_block.h"

namespace {

using synthesis::TextLine;

// Runs the two synthesis calculations from command-line strings. Each command looks for a help
// request, turns the strings into letters and numbers, fills the tool's input structure, calls the
// calculation and prints its screen lines as text. Results are written after the last check has
// passed, so a failed run leaves standard output empty. The helpers that report an error also
// return the exit status, which the commands hand straight back.
constexpr const char* kBlockHelp =
    "usage: vesk --block I1 II1 C1 K1 I2 II2 C2 K2\n"
    "\n"
    "The two-DOF block without a screen. Two planetary mechanisms are given by the\n"
    "letters of their I link, II link and carrier and their parameter k; together they\n"
    "must have four distinct links, three in each. Prints, in UTF-8, the lines of the\n"
    "results screen: the four mechanisms of the block in canonical form (k <= -1), rows\n"
    "II link, carrier, I link and k; then, after a blank line, the input grid as it\n"
    "stands after the calculation: the two given mechanisms in canonical form, rows\n"
    "II link, carrier, I link and k.\n"
    "\n"
    "A letter is one character (code page 866; a Cyrillic letter with a Latin look-alike\n"
    "is taken as the Latin one, as on the screen); K is a number such as -3.5.\n"
    "\n"
    "Exit status: 0 the block was calculated; 1 bad arguments; 2 the tool refused the\n"
    "mechanisms (its message on standard error: wrong number of distinct links, a\n"
    "mechanism with repeated links, k within 0.01 of 1 or of 0, or own links that always\n"
    "turn at one speed).\n";

// The limits 2 and 8 are plain text here and in the count error further down; a change of
// MIN_MODES or MAX_MODES must be carried into both.
constexpr const char* kRatiosHelp =
    "usage: vesk --extra-ratios R1,R2,...,Rn --clutch-link J\n"
    "\n"
    "The additional ratios of a two-degree-of-freedom gearbox without a screen. R1..Rn\n"
    "(n from 2 to 8) are the ratios of its modes through the input clutch C'; they are\n"
    "sorted into decreasing order first, as the tool does, and mode k (brake Tk) is the\n"
    "k-th of them. J (1..n) is the mode whose braked link the added clutch C\" couples\n"
    "with the drive. Prints, in UTF-8, the lines of the results screen: the 2n labelled\n"
    "ratios in decreasing order, the first n in the left column.\n"
    "\n"
    "Exit status: 0 the ratios were printed; 1 bad arguments (also n outside 2..8 or J\n"
    "outside 1..n); 2 the tool refused the data (its message on standard error: a ratio\n"
    "within 0.01 of 1, or mode J's ratio within 0.01 of 0).\n";

int usageError(const char* command, const std::string& error, const char* help) {
  std::fprintf(stderr, "vesk %s: %s\n\n%s", command, error.c_str(), help);
  return 1;
}

// The arguments were well formed here, so the tool's message is printed without the usage text.
int refused(const std::vector<TextLine>& message) {
  std::fputs(synthesis::linesAsText(message).c_str(), stderr);
  return 2;
}

// A help request counts at any position, even among arguments that would otherwise be refused.
bool isHelp(const std::vector<std::string>& args) {
  for (const auto& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

// One character of the letter field: not blank, not a control code.
std::optional<char> readLetter(const std::string& arg) {
  const std::optional<std::string> cp = cp866::fromUtf8(arg);
  // The length is checked after the conversion: a Cyrillic letter takes two bytes in UTF-8 but one
  // in code page 866.
  if (!cp || cp->size() != 1) return std::nullopt;
  // Unsigned, because Cyrillic codes lie above 0x7F and as negative chars would fail the test
  // against the blank.
  const auto ch = static_cast<std::uint8_t>((*cp)[0]);
  if (ch <= ' ' || ch == 0x7F) return std::nullopt;
  return static_cast<char>(screen::latinLookAlike(ch));
}

std::optional<float> readReal(const std::string& arg) {
  const std::optional<float> v = numfmt::parseFreeReal(arg);
  // A NaN would slip through the later nearness tests, since each comparison with it is false.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

}  // namespace

int runBlockCommand(const std::vector<std::string>& args) {
  if (isHelp(args)) {
    std::fputs(kBlockHelp, stdout);
    return 0;
  }
  if (args.size() != 8)
    return usageError("--block", "eight arguments expected, " + std::to_string(args.size()) + " given",
                      kBlockHelp);
  synthesis::TwoDofBlockSet set = synthesis::initialTwoDofBlockSet();
  synthesis::BlockGrid grid;
  for (int i = 1; i <= synthesis::GIVEN_MECHANISMS; ++i) {
    // Four arguments per mechanism: the second one starts at index 4, its letters are args[4..6]
    // and its k is args[7].
    const std::size_t at = static_cast<std::size_t>(4 * (i - 1));
    for (int m = 1; m <= synthesis::MECHANISM_MEMBERS; ++m) {
      const std::string& arg = args[at + static_cast<std::size_t>(m - 1)];
      const std::optional<char> letter = readLetter(arg);
      if (!letter) return usageError("--block", "'" + arg + "' is not one link letter", kBlockHelp);
      grid.gridLetters[i][m] = *letter;
    }
    const std::optional<float> k = readReal(args[at + 3]);
    if (!k) return usageError("--block", "'" + args[at + 3] + "' is not a number", kBlockHelp);
    grid.currentParameters[i] = *k;
  }
  const synthesis::BlockOutcome outcome = synthesis::calculateTwoDofBlock(grid, set);
  // A refused calculation may already have stored the new letters in set, so set must not be
  // printed in that case.
  if (!outcome.calculated) return refused(outcome.message);
  std::fputs(synthesis::linesAsText(synthesis::blockResultLines(set)).c_str(), stdout);
  std::fputs("\n", stdout);
  // The grid is rebuilt from set because the calculation leaves `grid` as typed. Given A B C with
  // k = -0.5, set holds B A C with k = -2.
  std::fputs(synthesis::linesAsText(synthesis::blockGridLines(synthesis::gridFromSet(set))).c_str(), stdout);
  return 0;
}

int runExtraRatiosCommand(const std::vector<std::string>& args) {
  if (isHelp(args)) {
    std::fputs(kRatiosHelp, stdout);
    return 0;
  }
  std::optional<std::string> list, link;
  for (std::size_t a = 0; a < args.size(); ++a) {
    const std::string& arg = args[a];
    // The value is consumed together with its option, and a repeated option replaces the earlier
    // value. As the last argument, without a value, it falls through to the usage error. A list
    // such as -3,2.2 is accepted, since just a double dash marks an option.
    if (arg == "--clutch-link" && a + 1 < args.size()) link = args[++a];
    else if (arg.starts_with("--clutch-link=")) link = arg.substr(14);
    else if (!arg.starts_with("--") && !list) list = arg;
    else return usageError("--extra-ratios", "unexpected argument '" + arg + "'", kRatiosHelp);
  }
  if (!list) return usageError("--extra-ratios", "the ratios are missing", kRatiosHelp);
  if (!link) return usageError("--extra-ratios", "--clutch-link J is missing", kRatiosHelp);

  synthesis::AdditionalRatioInput input;
  std::vector<float> ratios;
  // Splits at the commas. For "2.2,1.41" the first item ends at 3 and the next starts at 4; a
  // trailing comma yields one more, empty item, which goes to readReal like the others.
  for (std::size_t from = 0;;) {
    const std::size_t comma = list->find(',', from);
    const std::string item = list->substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    const std::optional<float> v = readReal(item);
    if (!v) return usageError("--extra-ratios", "'" + item + "' is not a ratio", kRatiosHelp);
    ratios.push_back(*v);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  // Must come before the copy into modeRatios, which has room for MAX_MODES values.
  if (ratios.size() < synthesis::MIN_MODES || ratios.size() > synthesis::MAX_MODES)
    return usageError("--extra-ratios", "2 to 8 ratios expected, " + std::to_string(ratios.size()) + " given",
                      kRatiosHelp);
  const std::optional<long long> j = numfmt::parseFreeInt(*link);
  // Compared as long long, so an oversized J is refused before it is narrowed to 16 bits below.
  if (!j || *j < 1 || *j > static_cast<long long>(ratios.size()))
    return usageError("--extra-ratios", "J must be a mode number 1.." + std::to_string(ratios.size()),
                      kRatiosHelp);
  // Keeps the divisor i(j) - 1 of the evaluation away from zero, whichever mode J names.
  for (float v : ratios)
    if (!synthesis::ratioFarFromOne(v)) return refused(synthesis::ratioNearOneMessage());

  input.modeCount = static_cast<std::int16_t>(ratios.size());
  for (std::size_t k = 0; k < ratios.size(); ++k) input.modeRatios[static_cast<long>(k) + 1] = ratios[k];
  // J refers to the sorted order: for 0.667,2.2,1.41 mode 2 is 1.41, not the second value typed.
  synthesis::sortModeRatios(input.modeRatios, input.modeCount);
  input.clutchLinkMode = static_cast<std::int16_t>(*j);
  const synthesis::RatioEvaluation evaluation = synthesis::evaluateAdditionalRatios(input);
  // An empty message is the sign of success.
  if (!evaluation.message.empty()) return refused(evaluation.message);
  std::fputs(synthesis::linesAsText(synthesis::ratioResultLines(evaluation.results)).c_str(), stdout);
  return 0;
}
