// vesk's one command line, run as the real executable: the same voice for every fault
// of every command, --help and --version, --opt=value and --, and standard output
// checked to the end (a full device is a failure, never a silent success).
#include <gtest/gtest.h>

#include <string>

#include "batch/arguments.h"
#include "batch/command_line.h"
#include "support/command_run.h"
#include "support/scratch_directory.h"

namespace {

using test_support::CommandRun;

// The shell quotes are already part of these two constants, so they can be joined straight into a
// command line. Where a message is expected to show the path, the quotes have to be cut off again.
const std::string kSimpson = test_support::shellQuoted(std::string(EXAMPLES_DIR) + "/simpson3.json");
const std::string kLepelletier = test_support::shellQuoted(std::string(EXAMPLES_DIR) + "/lepelletier6.json");

CommandRun vesk(const std::string& arguments) {
  return test_support::runCommand(test_support::shellQuoted(VESK_EXECUTABLE) + " " + arguments);
}

// Builds the full text of a usage fault: the fault, then where to find help. For "--report" the
// second line is "try 'vesk --report --help'"; for an empty command it is "try 'vesk --help'",
// with no doubled blank.
std::string usageError(const std::string& line, const std::string& command) {
  return "vesk: " + line + "\ntry 'vesk " + (command.empty() ? "" : command + " ") + "--help'\n";
}

// The empty entry is vesk without a batch command, which has to answer in the same way as the
// others. A new command has to be added here to come under the tests that loop over this list.
const char* const kCommands[] = {"",       "--report", "--sequences", "--chart", "--planarity",
                                 "--convert", "--block", "--extra-ratios"};

}  // namespace

TEST(CommandLine, EveryCommandRefusesAnUnknownOptionInOneLine) {
  // The std::string copy is what lets + join the command with a literal; two char pointers could
  // not be added.
  for (const std::string command : kCommands) {
    SCOPED_TRACE(command);
    const CommandRun r = vesk(command + " --bogus");
    EXPECT_EQ(r.status, 1);
    // Equality, not a search: one fault line and the hint, with no usage text poured out after
    // them.
    EXPECT_EQ(r.err, usageError("--bogus: unknown option", command));
    EXPECT_EQ(r.out, "");
  }
}

TEST(CommandLine, EveryCommandHasItsHelpAndTheProgramItsVersion) {
  for (const std::string command : kCommands) {
    SCOPED_TRACE(command);
    // The leading blank separates the option from the command before it.
    for (const char* help : {" --help", " -h"}) {
      const CommandRun r = vesk(command + help);
      EXPECT_EQ(r.status, 0) << r.err;
      // rfind with position 0 can match only at the very start, so this means "begins with". It
      // also shows that each command prints its own help and not the general one.
      EXPECT_EQ(r.out.rfind("usage: vesk " + command, 0), 0u) << r.out;
      EXPECT_NE(r.out.find("Exit status"), std::string::npos) << r.out;
    }
  }
  const CommandRun r = vesk("--version");
  EXPECT_EQ(r.status, 0);
  const std::string start = std::string("vesk ") + VESK_VERSION + " (";
  EXPECT_EQ(r.out.substr(0, start.size()), start);
  // The ending " build)\n" is 8 characters long. Asking for more than start.size() + 7 makes sure
  // that it lies wholly after the opening bracket and does not share characters with the start.
  EXPECT_TRUE(r.out.size() > start.size() + 7 && r.out.ends_with(" build)\n")) << r.out;
}

TEST(CommandLine, MalformedLinesNameTheArgumentAndTheReason) {
  // The command field is the one expected in the help hint, not always the one typed: for "--trace
  // t.txt --report ..." it is empty, as the line began as one for the interactive program. The
  // large numbers are chosen to look valid once wrapped: 4294967616 is 2^32 + 320, 4294967297 is
  // 2^32 + 1, and 18446744073709552000 is 2^64 + 384, so a reader that cut them to 32 or 64 bits
  // would accept 320, 1 and 384.
  const struct {
    std::string arguments;
    std::string command;
    std::string line;
  } cases[] = {
      {"--sequences " + kSimpson + " --top 1e1", "--sequences", "--top: '1e1' is not a whole number"},
      {"--sequences " + kSimpson + " --top=101", "--sequences", "--top: 101 is not in 1..100"},
      {"--sequences " + kSimpson + " --top", "--sequences", "--top: needs a value"},
      {"--report " + kSimpson + " --elements a --elements b", "--report", "--elements: given more than once"},
      {"--report " + kSimpson + " " + kSimpson, "--report", kSimpson.substr(1, kSimpson.size() - 2) +
                                                                   ": a second scheme file"},
      {"--report --format=xml " + kSimpson, "--report", "--format: 'xml' is none of text, json, csv"},
      {"--report", "--report", "SCHEME: no scheme file given"},
      {"--chart " + kSimpson + " --size 960x100 --out c.svg", "--chart", "--size: height 100 is not in 320..4096"},
      // Numbers beyond the type they are read into are refused for their range, never wrapped.
      {"--chart " + kSimpson + " --size 4294967616x400 --out c.svg", "--chart",
       "--size: width 4294967616 is not in 320..4096"},
      {"--chart " + kSimpson + " --size 400x18446744073709552000 --out c.svg", "--chart",
       "--size: height 18446744073709552000 is not in 320..4096"},
      {"--sequences " + kSimpson + " --top 4294967297", "--sequences", "--top: 4294967297 is not in 1..100"},
      {"--extra-ratios 2.2,0.5 --clutch-link 4294967297", "--extra-ratios", "--clutch-link: 4294967297 is not in 1..2"},
      // The user's control codes are shown, not sent to the terminal.
      {"--sequences " + kSimpson + " --top " + test_support::shellQuoted("\x1b[2J"), "--sequences",
       "--top: '\\x1B[2J' is not a whole number"},
      {test_support::shellQuoted("--bo\x7fgus"), "", "--bo\\x7Fgus: unknown option"},
      {"--convert a.dat", "--convert", "OUT: missing"},
      {"a.json report", "", "report: unexpected argument"},
      {"--trace t.txt --report " + kSimpson, "", "--report: a batch command must be the first argument"},
      {"--snap-dir .", "", "--snap-dir: goes with --script"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CommandRun r = vesk(c.arguments);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, usageError(c.line, c.command));
  }
}

TEST(CommandLine, ValuesAfterEqualsAndArgumentsAfterTheMark) {
  // The reference run puts the scheme first and the values after blanks. The second run turns both
  // around, so equal output shows that neither order nor spelling matters.
  const CommandRun spaced = vesk("--report " + kLepelletier + " --elements 'h b c C1 C2 C3' --format json");
  ASSERT_EQ(spaced.status, 0) << spaced.err;
  const CommandRun joined = vesk("--report --format=json --elements='h b c C1 C2 C3' -- " + kLepelletier);
  EXPECT_EQ(joined.status, 0) << joined.err;
  EXPECT_EQ(joined.out, spaced.out);

  // After -- a file whose name starts with a dash is a file, and so is -.5 a number.
  test_support::ScratchDirectory scratch("vesk_command_line");
  const std::string dashed = scratch.prefix() + "-simpson.json";
  ASSERT_TRUE(test_support::writeFile(dashed, test_support::readFile(std::string(EXAMPLES_DIR) + "/simpson3.json")));
  // The shell changes into the directory first because the argument itself has to start with the
  // dash; with a path in front of it the name would not look like an option.
  const CommandRun file = test_support::runCommand("cd " + test_support::shellQuoted(scratch.prefix()) + " && " +
                                                   test_support::shellQuoted(VESK_EXECUTABLE) +
                                                   " --report -- -simpson.json");
  EXPECT_EQ(file.status, 0) << file.err;
  EXPECT_EQ(file.out, vesk("--report " + kSimpson).out);
  // The same numbers with and without the mark. A plain -3 or -2 is taken as a number even without
  // it, as the --block line of the full-device test shows, but -.5 is refused as an option unless
  // -- comes before it.
  EXPECT_EQ(vesk("--block -- a b c -.5 a b d -3").status, 0);
  EXPECT_EQ(vesk("--block a b c -.5 a b d -3").err, usageError("-.5: unknown option", "--block"));
}

TEST(CommandLine, AFullStandardOutputFailsTheCommand) {
  // The commands here print their result on standard output. --chart and --convert, which are
  // given a file to write, are left out.
  const std::string commands[] = {
      "--report " + kSimpson,
      "--report " + kSimpson + " --power",
      "--report " + kSimpson + " --format json",
      "--report " + kSimpson + " --format csv",
      "--sequences " + kSimpson,
      "--sequences " + kSimpson + " --format json",
      "--planarity " + kSimpson,
      "--block a b c -2 a b d -3",
      "--extra-ratios 2.2,0.5 --clutch-link 1",
      "--help",
      "--report --help",
      "--version",
  };
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const std::string run = test_support::shellQuoted(VESK_EXECUTABLE) + " " + command;
    // The run into /dev/null has to succeed first; otherwise a status of 1 below could come from a
    // bad command line and not from the device.
    ASSERT_EQ(test_support::runCommand("{ " + run + " > /dev/null; }").status, 0);
    // On Linux every write to /dev/full fails with "no space left on device". Short output may sit
    // in a buffer until the end, so the program has to check its last flush too, even for a line
    // as short as --version. The braces keep the redirection with vesk inside one shell group.
    const CommandRun r = test_support::runCommand("{ " + run + " > /dev/full; }");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vesk: standard output: No space left on device\n");
  }
}

TEST(ProgramLine, TheInteractiveProgramsOptions) {
  // Both objects are reused for all the calls below, so readProgramLine has to clear what an
  // earlier call left in them.
  batch::ProgramLine line;
  batch::UsageError error;
  ASSERT_TRUE(batch::readProgramLine({"--script", "s.txt", "--trace=t.txt", "--snap-dir", "d"}, line, error))
      << error.reason;
  EXPECT_EQ(line.options.scriptPath, "s.txt");
  EXPECT_EQ(line.options.tracePath, "t.txt");
  EXPECT_EQ(line.options.snapshotDir, "d");
  EXPECT_TRUE(line.options.headless());
  EXPECT_EQ(line.schemePath, "");
  // An empty line is valid. It follows a call that set a script, so headless() being false shows
  // that the old options are gone.
  ASSERT_TRUE(batch::readProgramLine({}, line, error));
  EXPECT_FALSE(line.options.headless());
  EXPECT_FALSE(line.help || line.version);
  // The scheme to start on, before or after the options, or after -- when it looks like one.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"g.json"}, {"--script", "s.txt", "g.json"}, {"g.json", "--trace", "t"}}) {
    ASSERT_TRUE(batch::readProgramLine(args, line, error)) << error.reason;
    EXPECT_EQ(line.schemePath, "g.json");
  }
  ASSERT_TRUE(batch::readProgramLine({"--", "-g.json"}, line, error)) << error.reason;
  EXPECT_EQ(line.schemePath, "-g.json");

  // The argument and the reason come back in separate fields. An empty value after = counts as a
  // missing one, and an empty file name is reported under SCHEME, since there is no text to name
  // it by.
  const struct {
    std::vector<std::string> args;
    std::string argument, reason;
  } wrong[] = {
      {{"--script"}, "--script", "needs a value"},
      {{"--trace="}, "--trace", "needs a value"},
      {{"--snap-dir", "d"}, "--snap-dir", "goes with --script"},
      {{"--script", "s.txt", "x", "y"}, "y", "unexpected argument"},
      {{""}, "SCHEME", "needs a file name"},
      {{"g.json", "--report"}, "--report", "a batch command must be the first argument"},
      {{"--script", "a", "--script", "b"}, "--script", "given more than once"},
  };
  for (const auto& c : wrong) {
    EXPECT_FALSE(batch::readProgramLine(c.args, line, error)) << c.argument;
    // Joined into one text so that a failure shows both halves at once.
    EXPECT_EQ(error.argument + ": " + error.reason, c.argument + ": " + c.reason);
  }
}

TEST(WholeNumberIn, TakesOnlyWholeNumbersInTheRange) {
  const struct {
    const char* text;
    // 0 can stand for a refusal because the range tested is 1..100, so no accepted value is 0.
    long long value;  // 0: refused
    const char* reason;
  } cases[] = {
      {"5", 5, ""},          {"+7", 7, ""},          {"100", 100, ""},
      {"1e1", 0, "'1e1' is not a whole number"},     {"2.0", 0, "'2.0' is not a whole number"},
      {"", 0, "'' is not a whole number"},           {" 3", 0, "' 3' is not a whole number"},
      {"0", 0, "0 is not in 1..100"},                {"101", 0, "101 is not in 1..100"},
      {"-4", 0, "-4 is not in 1..100"},              {"99999999999999999999", 0, "99999999999999999999 is not in 1..100"},
      {"4294967297", 0, "4294967297 is not in 1..100"},  {"-9223372036854775809", 0, "-9223372036854775809 is not in 1..100"},
  };
  for (const auto& c : cases) {
    std::string reason;
    // The text is judged in two steps: first whether it is a whole number at all, then whether it
    // is in range. So twenty nines, too large for a long long, are refused for the range and not
    // as malformed, and so is the number one below the smallest long long. A leading + is
    // accepted, a leading blank is not.
    const auto v = batch::wholeNumberIn(c.text, 1, 100, reason);
    EXPECT_EQ(v.value_or(0), c.value) << c.text;
    // The reason is compared only for refused text; what it holds after a success is left open.
    EXPECT_EQ(v ? std::string() : reason, c.reason) << c.text;
  }
}
