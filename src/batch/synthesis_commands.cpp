// vesk --block and vesk --extra-ratios: the arguments are read and checked here, the
// tools' own checks and results come from two_dof_block.h and additional_ratios.h. The
// tools' messages go to standard error with status 2, argument errors with status 1.
// An argument error names the argument by its place in the usage (K1, R2).
#include "batch/synthesis_commands.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "batch/arguments.h"
#include "batch/standard_output.h"
#include "common/cp866.h"
#include "common/numfmt.h"
#include "screen/input.h"
#include "synthesis/additional_ratios.h"
#include "synthesis/two_dof_block.h"

namespace batch {

namespace {

using synthesis::TextLine;

// The exit statuses and limits quoted in this text are enforced elsewhere: status 2 is what
// refused returns, and the eight places are counted in runBlockCommand. A change to either has to
// be carried over here by hand.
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
    "Exit status: 0 the block was calculated; 1 bad arguments or standard output not\n"
    "written; 2 the tool refused the mechanisms (its message on standard error: wrong\n"
    "number of distinct links, a mechanism with repeated links, k within 0.01 of 1 or of\n"
    "0, or own links that always turn at one speed).\n";

// The range 2..8 stands here as text, again as text in the message of runExtraRatiosCommand, and
// as MIN_MODES and MAX_MODES in its test, so the three must be changed together.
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
    "outside 1..n) or standard output not written; 2 the tool refused the data (its message on standard error: a ratio\n"
    "within 0.01 of 1, or mode J's ratio within 0.01 of 0).\n";

// Both commands return this value directly, and they call it before anything has gone to standard
// output, so a refused run leaves no partial result there.
int refused(const std::vector<TextLine>& message) {
  std::fputs(synthesis::linesAsText(message).c_str(), stderr);
  return 2;
}

// Indexed exactly like the positional words, so one index finds both an argument and its name: for
// the second mechanism the offset is 4, its letters are 4 to 6 and its parameter is 7, K2.
constexpr const char* kBlockPlaces[] = {"I1", "II1", "C1", "K1", "I2", "II2", "C2", "K2"};

// One character of the letter field: not blank, not a control code.
std::optional<char> readLetter(const std::string& arg) {
  // The length is tested after the conversion, because a Cyrillic letter takes two bytes in UTF-8
  // but a single one in code page 866.
  const std::optional<std::string> cp = cp866::fromUtf8(arg);
  if (!cp || cp->size() != 1) return std::nullopt;
  // Made unsigned before the comparison: where char is signed, a byte from 0x80 up would be
  // negative and fall under the blank test below.
  const auto ch = static_cast<std::uint8_t>((*cp)[0]);
  if (ch <= ' ' || ch == 0x7F) return std::nullopt;
  return static_cast<char>(screen::latinLookAlike(ch));
}

// An infinity or a NaN counts as no number here, so the calculations behind both commands receive
// finite values only.
std::optional<float> readReal(const std::string& arg) {
  const std::optional<float> v = numfmt::parseFreeReal(arg);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

}  // namespace

// The words fill a grid, calculateTwoDofBlock works from that grid and leaves its results in the
// set, and everything printed is then read from the set.
int runBlockCommand(const std::vector<std::string>& args) {
  ArgumentReader reader;
  UsageError error;
  if (!reader.read(args, error)) return reportUsageError("--block", error);
  if (reader.help()) {
    writeStandardOutput(kBlockHelp);
    return finishStandardOutput();
  }
  const std::vector<std::string>& words = reader.positionals();
  // The loop below indexes the words without a bounds check and relies on this exact count.
  if (words.size() != 8)
    return reportUsageError("--block", {"--block", "eight arguments expected, " + std::to_string(words.size()) + " given"});
  synthesis::TwoDofBlockSet set = synthesis::initialTwoDofBlockSet();
  synthesis::BlockGrid grid;
  for (int i = 1; i <= synthesis::GIVEN_MECHANISMS; ++i) {
    const std::size_t at = static_cast<std::size_t>(4 * (i - 1));
    for (int m = 1; m <= synthesis::MECHANISM_MEMBERS; ++m) {
      const std::size_t place = at + static_cast<std::size_t>(m - 1);
      const std::optional<char> letter = readLetter(words[place]);
      if (!letter) return reportUsageError("--block", {kBlockPlaces[place], "'" + words[place] + "' is not one link letter"});
      // The grid counts mechanisms and members from 1, while the words count from 0, hence the
      // subtractions in the offsets above.
      grid.gridLetters[i][m] = *letter;
    }
    const std::optional<float> k = readReal(words[at + 3]);
    if (!k) return reportUsageError("--block", {kBlockPlaces[at + 3], "'" + words[at + 3] + "' is not a number"});
    grid.currentParameters[i] = *k;
  }
  const synthesis::BlockOutcome outcome = synthesis::calculateTwoDofBlock(grid, set);
  if (!outcome.calculated) return refused(outcome.message);
  writeStandardOutput(synthesis::linesAsText(synthesis::blockResultLines(set)));
  writeStandardOutput("\n");
  // Taken back from the set and not from the grid that was typed in, since the calculation may
  // have brought the mechanisms into another, canonical form.
  writeStandardOutput(synthesis::linesAsText(synthesis::blockGridLines(synthesis::gridFromSet(set))));
  return finishStandardOutput();
}

// The argument checks all come before the tool's own: the list, its length, then J. With the
// ratios 1,2 and J = 5 the command therefore complains about J, not about the ratio that equals 1.
int runExtraRatiosCommand(const std::vector<std::string>& args) {
  ArgumentReader reader;
  reader.option("--clutch-link");
  UsageError error;
  if (!reader.read(args, error)) return reportUsageError("--extra-ratios", error);
  if (reader.help()) {
    writeStandardOutput(kRatiosHelp);
    return finishStandardOutput();
  }
  const std::vector<std::string>& words = reader.positionals();
  if (words.empty()) return reportUsageError("--extra-ratios", {"R1,R2,...,Rn", "the ratios are missing"});
  // A list typed with blanks ends up here: 3.5, 2.1 arrives as two words, and the second one is
  // named in the error.
  if (words.size() > 1) return reportUsageError("--extra-ratios", {words[1], "unexpected argument"});
  if (!reader.has("--clutch-link")) return reportUsageError("--extra-ratios", {"--clutch-link", "J is missing"});
  const std::string& list = words.front();

  synthesis::AdditionalRatioInput input;
  std::vector<float> ratios;
  // The loop ends at the item with no comma after it. For 3.5,2.1 the first comma is at 3, which
  // gives the item 3.5 and moves from to 4; the next search finds none, so 2.1 is the last item.
  // Nothing between two commas still makes an item, an empty one, which goes to readReal like the
  // others.
  for (std::size_t from = 0;;) {
    const std::size_t comma = list.find(',', from);
    const std::string item = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    const std::optional<float> v = readReal(item);
    // The ratios read so far have all been stored, so their count plus one is the place of the bad
    // item as the user counts it.
    if (!v) return reportUsageError("--extra-ratios", {"R" + std::to_string(ratios.size() + 1), "'" + item + "' is not a ratio"});
    ratios.push_back(*v);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  // Has to precede the reading of J, whose upper limit is this count, and the copy into
  // input.modeRatios.
  if (ratios.size() < synthesis::MIN_MODES || ratios.size() > synthesis::MAX_MODES)
    return reportUsageError("--extra-ratios",
                            {"R1,R2,...,Rn", "2 to 8 ratios expected, " + std::to_string(ratios.size()) + " given"});
  std::string reason;
  const std::optional<long long> j =
      wholeNumberIn(reader.value("--clutch-link"), 1, static_cast<long long>(ratios.size()), reason);
  if (!j) return reportUsageError("--extra-ratios", {"--clutch-link", reason});
  // Tested on every ratio as typed, before sorting; the message is the tool's own and does not say
  // which ratio was at fault.
  for (float v : ratios)
    if (!synthesis::ratioFarFromOne(v)) return refused(synthesis::ratioNearOneMessage());

  input.modeCount = static_cast<std::int16_t>(ratios.size());
  // modeRatios is filled from index 1, so ratios[0] becomes mode 1 until the sort.
  for (std::size_t k = 0; k < ratios.size(); ++k) input.modeRatios[static_cast<long>(k) + 1] = ratios[k];
  // J is not translated, because it counts modes in the sorted order. With 1.4,3.5,2.1 and J = 1
  // the clutch link belongs to 3.5, the largest ratio, and not to the first one typed.
  synthesis::sortModeRatios(input.modeRatios, input.modeCount);
  input.clutchLinkMode = static_cast<std::int16_t>(*j);
  const synthesis::RatioEvaluation evaluation = synthesis::evaluateAdditionalRatios(input);
  // A message that is not empty means refusal, and the results are then left unprinted.
  if (!evaluation.message.empty()) return refused(evaluation.message);
  writeStandardOutput(synthesis::linesAsText(synthesis::ratioResultLines(evaluation.results)));
  return finishStandardOutput();
}

}  // namespace batch
