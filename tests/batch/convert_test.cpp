// vesk --convert run as the real executable, and the batch front ends fed JSON schemes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "scheme/scheme_files.h"
#include "study_fixture.h"
#include "support/command_run.h"
#include "support/scratch_directory.h"

using namespace scheme;
using namespace analysis;

using namespace study_test;

namespace {

using test_support::CommandRun;

std::string quote(const std::string& s) { return test_support::shellQuoted(s); }
// All tests using this share one directory, so each needs file names of its own. The name is
// joined without a slash, unlike in example().
std::string scratch(const std::string& name) { return test_support::scratchDirectory() + name; }
std::string example(const std::string& name) { return std::string(EXAMPLES_DIR) + "/" + name; }

CommandRun vesk(const std::string& arguments) {
  return test_support::runCommand(quote(VESK_EXECUTABLE) + " " + arguments);
}

CommandRun convert(const std::string& in, const std::string& out) {
  return vesk("--convert " + quote(in) + " " + quote(out));
}

// A file that cannot be read gives the same empty text as an empty one, so the tests assert that
// the file was written before they compare contents.
std::string contents(const std::string& path) { return platform::readWholeFile(path).value_or(""); }

}  // namespace

TEST(ConvertCommand, BinaryJsonBinaryIsByteIdentical) {
  struct Case {
    const char* name;
    Scheme (*make)();
  };
  // The schemes run from three speeds to a chain with five degrees of freedom, and each goes
  // through both file forms, ten round trips in all.
  const Case cases[] = {{"simpson", simpsonThreeSpeed},     {"ravigneaux", ravigneauxFourSpeed},
                        {"lepelletier", lepelletierSixSpeed}, {"four_set", fourSetEightSpeed},
                        {"five_dof", fiveDofChain}};
  for (const Case& c : cases)
    for (SchemeFileForm form : {SchemeFileForm::User, SchemeFileForm::Current}) {
      // The form is part of the name, so the two round trips of a scheme do not overwrite each
      // other's files.
      const std::string base = scratch(std::string(c.name) + (form == SchemeFileForm::User ? "_user" : "_current"));
      SCOPED_TRACE(base);
      const Scheme s = c.make();
      // These bytes are the reference. They are kept in memory, so the last comparison does not
      // depend on what the conversions do to the files.
      const std::string bytes = encodeSchemeFile(s.entry, s.topology, form);
      ASSERT_TRUE(platform::writeFileAtomic(base + ".dat", bytes));
      CommandRun r = convert(base + ".dat", base + ".json");
      ASSERT_EQ(r.status, 0) << r.err;
      // A scheme whose records agree with its slots converts without a note; the test with stale
      // records below covers the other case.
      EXPECT_EQ(r.err, "");
      r = convert(base + ".json", base + ".back.dat");
      ASSERT_EQ(r.status, 0) << r.err;
      // Since both forms have to come back byte for byte, the JSON must keep enough to rebuild the
      // one it came from.
      EXPECT_EQ(contents(base + ".back.dat"), bytes);
    }
}

TEST(ConvertCommand, ExamplesComeBackAsTheyAreWritten) {
  for (const char* name : {"simpson3", "ravigneaux4", "lepelletier6"}) {
    SCOPED_TRACE(name);
    const std::string dat = scratch(std::string(name) + ".dat"), json = scratch(std::string(name) + ".json");
    ASSERT_EQ(convert(example(std::string(name) + ".json"), dat).status, 0);
    EXPECT_EQ(contents(dat).size(), static_cast<std::size_t>(SCHEME_FILE_BYTES));
    ASSERT_EQ(convert(dat, json).status, 0);
    // The text is compared exactly, so the examples have to stay in the converter's own layout: a
    // change of spacing or key order by hand fails here even if the scheme means the same.
    EXPECT_EQ(contents(json), contents(example(std::string(name) + ".json")));
  }
}

TEST(ConvertCommand, RecordsThatDisagreeWithTheSlotsAreNamed) {
  // Saved after an efficiency was changed and before the next study: record 7 still
  // holds the efficiency the study was handed.
  Scheme s = simpsonThreeSpeed();
  // Only the entry is changed; the topology, encoded beside it, was made with the old efficiency.
  // This is what puts the slots and record 7 at odds.
  s.entry.efficiency[1] = 0.9f;
  const std::string dat = scratch("stale.dat"), json = scratch("stale.json"), back = scratch("stale.back.dat");
  ASSERT_TRUE(platform::writeFileAtomic(dat, encodeSchemeFile(s.entry, s.topology, SchemeFileForm::User)));
  CommandRun r = convert(dat, json);
  // The disagreement is a note and not a fault: the JSON is still written and the status is 0.
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("note: records 7 (efficiencies by mechanism) of"), std::string::npos) << r.err;
  ASSERT_EQ(convert(json, back).status, 0);
  const std::string before = contents(dat), after = contents(back);
  ASSERT_EQ(after.size(), before.size());
  // Record n starts at byte 56 * (n - 1), so record 7 covers bytes 336 to 391. It has to differ,
  // because on the way back it is rebuilt from the slots with 0.9, and every other record has to
  // be untouched.
  for (int n = 1; n <= SCHEME_RECORD_COUNT; ++n)
    EXPECT_EQ(before.compare(56 * (n - 1), 56, after, 56 * (n - 1), 56) == 0, n != 7) << "record " << n;
}

TEST(ConvertCommand, ArgumentsAndFiles) {
  const std::string dat = scratch("args.dat");
  ASSERT_EQ(convert(example("simpson3.json"), dat).status, 0);
  CommandRun r = vesk("--convert --help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("vesk --convert IN OUT"), std::string::npos);
  // No files, one file, three files and an unknown option: the command takes exactly IN and OUT.
  EXPECT_EQ(vesk("--convert").status, 1);
  EXPECT_EQ(vesk("--convert " + quote(dat)).status, 1);
  EXPECT_EQ(vesk("--convert " + quote(dat) + " a.json b.json").status, 1);
  EXPECT_EQ(vesk("--convert --bogus " + quote(dat) + " a.json").status, 1);
  // Converting between two binary files is refused, not treated as a copy.
  r = convert(dat, scratch("other.dat"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("both binary"), std::string::npos) << r.err;
  r = convert(scratch("missing.dat"), scratch("missing.json"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("missing.dat"), std::string::npos) << r.err;
  r = convert(dat, scratch("no/such/dir/out.json"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
  const std::string broken = scratch("broken.json");
  ASSERT_TRUE(platform::writeFileAtomic(broken, "{\n  \"slots\": [\n    {\"slot\": 1,}\n  ]\n}\n"));
  r = convert(broken, scratch("broken.dat"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("broken.json: parse error at line 3, column 16"), std::string::npos) << r.err;
  // The input has to be parsed before the output is opened, so a broken file leaves no empty or
  // partial one behind.
  EXPECT_FALSE(platform::fileExists(scratch("broken.dat")));
}

TEST(ConvertCommand, NeverWritesThroughALinkOntoItsInput) {
  const test_support::ScratchDirectory dir("vesk_convert_link");
  const std::string dat = dir.prefix() + "s.dat", json = dir.prefix() + "s.json";
  ASSERT_EQ(convert(example("simpson3.json"), dat).status, 0);
  ASSERT_EQ(convert(dat, json).status, 0);
  const std::string datBytes = contents(dat), jsonText = contents(json);
  // The extensions are crossed on purpose: s.dat to link.json looks like an ordinary conversion by
  // name, yet the link leads back to s.dat. Its relative target is resolved from the directory of
  // the link itself.
  std::filesystem::create_symlink("s.dat", dir.path() / "link.json");
  std::filesystem::create_symlink("s.json", dir.path() / "link.dat");
  for (const auto& [in, out] : {std::pair{dat, dir.prefix() + "link.json"}, std::pair{json, dir.prefix() + "link.dat"}}) {
    SCOPED_TRACE(out);
    const CommandRun r = convert(in, out);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vesk: " + out + ": names IN itself\ntry 'vesk --convert --help'\n");
  }
  // The refusal alone would not show that nothing was written first, so both files are compared
  // with the contents read before the runs.
  EXPECT_EQ(contents(dat), datBytes);
  EXPECT_EQ(contents(json), jsonText);
}

TEST(ConvertCommand, MessagesShowControlCodesAndNeverAbort) {
  const test_support::ScratchDirectory dir("vesk_convert_messages");
  struct Case {
    const char* file;
    const char* text;
    const char* message;  // after "FILE: "
  } cases[] = {
      {"key.json", R"({"slots": [], "\u001b[2J": 1})", "the document: unknown key \"\\x1B[2J\""},
      {"del.json", R"({"slots": [], "title": "a\u007f"})",
       "title: character 2 is the control code \\x7F, which a scheme file does not hold"},
      {"big.json", R"({"slots":[],"title":1e400})", "title: 1e400 is beyond the range of any real (line 1, column 21)"},
      {"esc\x1b.json", R"({"slots": 1})", "slots: must be an array, not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir.prefix() + c.file;
    ASSERT_TRUE(platform::writeFileAtomic(path, c.text));
    for (const char* command : {"--convert", "--report"}) {
      // The third character tells the commands apart, 'c' for --convert and 'r' for --report, and
      // only --convert is given an output path.
      const CommandRun r = vesk(std::string(command) + " " + quote(path) + (command[2] == 'c' ? " " + quote(path + ".dat") : ""));
      EXPECT_EQ(r.status, 1) << command;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << command << ": " << r.err;
      // The message also repeats the path, so this covers a raw escape from the file name as well
      // as one from the contents.
      EXPECT_EQ(r.err.find_first_of("\x1b\x7f"), std::string::npos) << command << ": " << r.err;
    }
  }
}

TEST(ConvertCommand, BatchFrontEndsReadEitherForm) {
  const std::string dat = scratch("lep.dat");
  ASSERT_EQ(convert(example("lepelletier6.json"), dat).status, 0);
  for (const char* command : {"--report", "--planarity"}) {
    SCOPED_TRACE(command);
    const std::string elements = " --elements 'h b c C1 C2 C3'";
    const CommandRun fromJson = vesk(std::string(command) + " " + quote(example("lepelletier6.json")) + elements);
    const CommandRun fromBinary = vesk(std::string(command) + " " + quote(dat) + elements);
    ASSERT_EQ(fromJson.status, 0) << fromJson.err;
    EXPECT_EQ(fromJson.out, fromBinary.out);
    EXPECT_EQ(fromJson.err, fromBinary.err);
    // Two empty outputs would be equal as well, so the report has to hold something.
    EXPECT_NE(fromJson.out, "");
  }
  const std::string bad = scratch("bad_slot.json");
  ASSERT_TRUE(platform::writeFileAtomic(bad, R"({"slots": [{"slot": 1}, {"slot": 1}]})"));
  for (const char* command : {"--report", "--planarity"}) {
    const CommandRun r = vesk(std::string(command) + " " + quote(bad));
    EXPECT_EQ(r.status, 1);
    // The two numbers count differently: slots[1] is the second array element, counted from 0, and
    // slot 1 is the number written in it.
    EXPECT_NE(r.err.find("bad_slot.json: slots[1]: slot 1 is given twice"), std::string::npos) << r.err;
  }
}
