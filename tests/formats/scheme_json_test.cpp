// The JSON form of scheme files: every way a hand-written file can be wrong, the byte
// for byte round trip from the binary form (also for values a slot keeps without using
// them, and for reals of every kind), and the example schemes.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>

#include "common/cp866.h"
#include "scheme/scheme_files.h"
#include "formats/scheme_json.h"
#include "scheme/scheme_model.h"
#include "json_round_trip.h"
#include "support/scheme_fixture.h"
#include "support/scratch_directory.h"

using namespace formats;

using namespace scheme;

using namespace cp866::literals;
using test_support::setSlot;

namespace {

// The bytes of a scheme as the program saves it after a study: grid, derivation,
// hand-over.
std::string savedFile(SchemeEntry e, SchemeFileForm form = SchemeFileForm::User) {
  // e is a by-value copy, so whatever the derivation and the hand-over write into it stays out of
  // the caller's entry. The order matters: the topology is derived from the entry first, then
  // handed over, and only the finished pair is encoded.
  SchemeTopology t = initialSchemeTopology();
  buildTopology(e, t);
  handOverToStudy(e, t);
  return encodeSchemeFile(e, t, form);
}

// For texts that must be refused. The expectation is non-fatal, so an accepted text is reported
// with its source and the caller still gets a string to compare.
std::string jsonError(const std::string& text) {
  std::string error;
  const auto bytes = schemeFileFromJson(text, error);
  EXPECT_FALSE(bytes) << text;
  return error;
}

// Binary to JSON and back to binary. If the reader refuses the JSON, the failure is recorded with
// the text and an empty string is returned, so the caller's byte comparison fails too instead of
// reading an empty optional.
std::string viaJson(const std::string& bytes) {
  std::string error;
  const auto back = schemeFileFromJson(schemeJsonFromFile(bytes), error);
  EXPECT_TRUE(back) << error << "\n" << schemeJsonFromFile(bytes);
  return back.value_or("");
}

// The head goes in verbatim before "slots", so it must bring its own trailing comma: the head
// "entry": "teeth", gives an object with "entry" first and "slots" second.
std::string slotsDoc(const std::string& slots, const std::string& head = "") {
  return "{" + head + "\"slots\": [" + slots + "]}";
}

// Only the members, without braces or a trailing comma, so that a case can put text on either
// side.
const std::string kPlanetary = R"("firstLink": "O", "secondLink": "a", "carrier": "X")";

std::string readText(const std::string& path) {
  // Binary mode keeps line ends as they are on disk, which the byte comparisons need. A file that
  // cannot be opened reads as an empty string, so it shows up later as a text the reader refuses.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// The place in a message has a fixed form: faults of the whole file begin with "the document" or
// the key, faults of a slot with its index in the array, counted from 0. A fault in what a valid
// slot holds also names its number, counted from 1, so "slots[0] (slot 3)" is the first element
// describing slot 3. Unknown and repeated keys are reported by the index alone.
TEST(SchemeJson, ErrorsSayWhereAndWhat) {
  struct Case {
    std::string text;
    std::string message;
  };
  // An object left open on purpose: each case appends the remaining members, starting with a
  // comma, and the closing brace.
  const std::string p1 = R"({"slot": 1, )" + kPlanetary;
  // Line and column count from 1. The text {"slots": [ has 11 characters, so its missing rest is
  // reported at column 12. For a number too large for a real, the column is that of its first
  // character: in {"slots":[],"title":1e400} the digit 1 stands at 21. A repeated key is reported
  // before the type of its value, as the doubled numeric title shows.
  const Case cases[] = {
      {R"({"slots": [)", "parse error at line 1, column 12"},
      {"{\n  \"title\": \"a\",\n  \"slots\" []\n}", "parse error at line 3, column 11"},
      {"{\"title\": \"\xC3\x28\", \"slots\": []}", "parse error at line 1, column 13"},
      {"[]", "the document: must be an object, not an array"},
      {"{}", "the document: \"slots\" is missing"},
      {R"({"slots": [], "colour": 1})", "the document: unknown key \"colour\""},
      {R"({"slots": {}})", "slots: must be an array, not an object"},
      {R"({"title": 5, "slots": []})", "title: must be a string, not a number"},
      {R"({"title": ")" + std::string(57, 'a') + R"(", "slots": []})", "title: 57 characters, at most 56 fit"},
      {R"({"title": "café", "slots": []})", "title: the character 'é' has no code-page-866 form"},
      {R"({"entry": "z", "slots": []})", "entry: must be \"k\" or \"teeth\", not \"z\""},
      {R"({"mechanismNames": "xyz", "slots": []})", "mechanismNames: 3 characters, it must have 8"},
      {R"({"mechanismNames": "xyzxmpst", "slots": []})",
       "mechanismNames: the name \"x\" is given twice (characters 1 and 4): each mechanism needs its own"},
      {R"({"mechanismNames": "xyz mps ", "slots": []})",
       "mechanismNames: the name \" \" is given twice (characters 4 and 8): each mechanism needs its own"},
      {slotsDoc("5"), "slots[0]: a slot must be an object, not a number"},
      {slotsDoc(R"({"firstLink": "a"})"), "slots[0]: \"slot\" is missing"},
      {slotsDoc(R"({"slot": 9})"), "slots[0]: slot: 9 is outside 1..8"},
      {slotsDoc(R"({"slot": 0})"), "slots[0]: slot: 0 is outside 1..8"},
      {slotsDoc(R"({"slot": -3})"), "slots[0]: slot: -3 is outside 1..8"},
      {slotsDoc(R"({"slot": 1.5})"), "slots[0]: slot: must be a whole number, not a number with a fraction"},
      {slotsDoc(R"({"slot": "1"})"), "slots[0]: slot: must be a whole number, not a string"},
      {slotsDoc(R"({"slot": 2}, {"slot": 2})"), "slots[1]: slot 2 is given twice"},
      {slotsDoc(R"({"slot": 1, "eficiency": 0.97})"), "slots[0]: unknown key \"eficiency\""},
      {slotsDoc(p1 + R"(, "clutch": "1", "k": -2, "efficiency": 0.97})"),
       "slots[0] (slot 1): has both a carrier and a clutch"},
      {slotsDoc(R"({"slot": 1, "firstLink": "O", "secondLink": "a"})"),
       "slots[0] (slot 1): needs a \"carrier\" (planetary mechanism) or a \"clutch\" (clutch mechanism)"},
      {slotsDoc(R"({"slot": 1, "firstLink": "O", "carrier": "X", "k": -2, "efficiency": 0.97})"),
       "slots[0] (slot 1): \"secondLink\" is missing"},
      {slotsDoc(R"({"slot": 1, "firstLink": "Oa", "secondLink": "a", "carrier": "X", "k": -2, "efficiency": 0.97})"),
       "slots[0] (slot 1): firstLink: must be one letter, not \"Oa\""},
      {slotsDoc(R"({"slot": 1, "firstLink": "é", "secondLink": "a", "carrier": "X", "k": -2, "efficiency": 0.97})"),
       "slots[0] (slot 1): firstLink: the character 'é' has no code-page-866 form"},
      {slotsDoc(R"({"slot": 1, "firstLink": "O", "secondLink": "a", "carrier": " ", "k": -2, "efficiency": 0.97})"),
       "slots[0] (slot 1): carrier: must be a letter, not a blank"},
      {slotsDoc(R"({"slot": 1, "firstLink": 7, "secondLink": "a", "carrier": "X", "k": -2, "efficiency": 0.97})"),
       "slots[0] (slot 1): firstLink: must be a string, not a number"},
      {slotsDoc(R"({"slot": 3, "firstLink": "O", "secondLink": "a", "clutch": "C1"})"),
       "slots[0] (slot 3): clutch: must be one letter, not \"C1\""},
      {slotsDoc(p1 + R"(, "efficiency": 0.97})"), "slots[0] (slot 1): \"k\" is missing"},
      {slotsDoc(p1 + R"(, "k": "-2", "efficiency": 0.97})"), "slots[0] (slot 1): k: must be a number, not a string"},
      {slotsDoc(p1 + R"(, "k": 1e39, "efficiency": 0.97})"),
       "slots[0] (slot 1): k: 1e+39 is beyond the range of a single-precision real"},
      {slotsDoc(p1 + R"(, "k": -2})"), "slots[0] (slot 1): \"efficiency\" is missing"},
      {slotsDoc(p1 + R"(, "k": -2, "efficiency": null})"), "slots[0] (slot 1): efficiency: must be a number, not null"},
      {slotsDoc(p1 + R"(, "z2": 60, "efficiency": 0.97})", R"("entry": "teeth", )"),
       "slots[0] (slot 1): \"z1\" is missing (the scheme is entered by teeth: k = z2 / z1; a simple "
       "planetary gear has z2 negative, the ring's teeth)"},
      {slotsDoc(p1 + R"(, "z1": 40000, "z2": 60, "efficiency": 0.97})", R"("entry": "teeth", )"),
       "slots[0] (slot 1): z1: 40000 is outside -32768..32767 (k = z2 / z1; a simple planetary gear has z2 "
       "negative, the ring's teeth)"},
      {slotsDoc(p1 + R"(, "z1": 30.5, "z2": 60, "efficiency": 0.97})", R"("entry": "teeth", )"),
       "slots[0] (slot 1): z1: must be a whole number, not a number with a fraction (k = z2 / z1; a simple "
       "planetary gear has z2 negative, the ring's teeth)"},
      {slotsDoc(p1 + R"(, "k": -2, "k": -3, "efficiency": 0.97})"),
       "slots[0]: the key \"k\" is given twice in one object"},
      {R"({"slots": [], "title": 1, "title": 2})", "the document: the key \"title\" is given twice in one object"},
      // Numbers beyond any real stop the parser itself; the place is still given.
      {R"({"slots":[],"title":1e400})", "title: 1e400 is beyond the range of any real (line 1, column 21)"},
      {"{\"slots\": [\n  {\"slot\": 1},\n  {\"slot\": 2, \"k\": -1e999}]}",
       "slots[1]: k: -1e999 is beyond the range of any real (line 3, column 20)"},
      {"[1, [2, 1E+400]]", "[1][1]: 1E+400 is beyond the range of any real (line 1, column 9)"},
      {slotsDoc(R"({"slot": 123456789012345678901234567890})"),
       "slots[0]: slot: must be a whole number, not a number with a fraction"},
      // Control codes are never stored, and a message shows them escaped.
      {R"({"title": "a\u001b[2Jb", "slots": []})",
       "title: character 2 is the control code \\x1B, which a scheme file does not hold"},
      {R"({"title": "DEL\u007f", "slots": []})",
       "title: character 4 is the control code \\x7F, which a scheme file does not hold"},
      {R"({"mechanismNames": "xyz\tmpst", "slots": []})",
       "mechanismNames: character 4 is the control code \\x09, which a scheme file does not hold"},
      {slotsDoc(R"({"slot": 1, "firstLink": "\u0000", "secondLink": "a", "carrier": "X", "k": -2, "efficiency": 0.97})"),
       "slots[0] (slot 1): firstLink: character 1 is the control code \\x00, which a scheme file does not hold"},
      {R"({"slots": [], "\u001b[2J": 1})", "the document: unknown key \"\\x1B[2J\""},
      {R"({"slots": [], "\u009b": 1})", "the document: unknown key \"\\xC2\\x9B\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string error = jsonError(c.text);
    // Parse errors are compared only up to the position, leaving the wording after it open; other
    // messages must match in full. Searching backwards from position 0 can match only at the
    // start, which makes this a starts-with test.
    if (c.message.rfind("parse error", 0) == 0)
      EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    else
      EXPECT_EQ(error, c.message);
  }
}

TEST(SchemeJson, HandWrittenSchemeGivesTheSavedFile) {
  // The scheme screen's grid and the JSON text of the same gearbox give the same bytes.
  SchemeEntry e = initialSchemeEntry();
  // The four cells of a planetary slot are first link, second link, carrier and an unused clutch
  // cell.
  setSlot(e, 1, "OaX.");
  // A clutch slot leaves the first cell unused and holds the links the other way round: the second
  // cell is "secondLink" (a), the third is "firstLink" (b), the fourth the clutch. Swapping them
  // here or in the JSON text below would break the byte comparison.
  setSlot(e, 2, ".ab1");
  setSlot(e, 4, "abX.");
  e.parameterK[1] = -2.0f;
  // The JSON gives no k for the clutch, so the reader itself has to arrive at the 1 that the saved
  // file holds.
  e.parameterK[2] = 1.0f;
  e.parameterK[4] = 2.75f;
  e.efficiency[1] = 0.97f;
  e.efficiency[4] = 0.965f;
  // The slots are listed as 4, 1, 2 to show that "slot" and not the position in the array decides
  // where the values go. The title is the initial one, since e keeps it unchanged.
  const std::string text = R"({
    "title": "расчет Без имени",
    "slots": [
      {"slot": 4, "firstLink": "a", "secondLink": "b", "carrier": "X", "k": 2.75, "efficiency": 0.965},
      {"slot": 1, "firstLink": "O", "secondLink": "a", "carrier": "X", "k": -2, "efficiency": 0.97},
      {"slot": 2, "firstLink": "b", "secondLink": "a", "clutch": "1"}
    ]})";
  std::string error;
  const auto bytes = schemeFileFromJson(text, error);
  ASSERT_TRUE(bytes) << error;
  // The whole file is compared, so what the derivation and the hand-over leave in it must come out
  // of the reader as well, not just the typed values.
  EXPECT_EQ(*bytes, savedFile(e));
  // Without a title the program's initial one; "entry" is k unless it says teeth.
  const auto bare = schemeFileFromJson(R"({"slots": []})", error);
  ASSERT_TRUE(bare) << error;
  // The title stands at the start of the file, so the first TITLE_LENGTH bytes are enough.
  EXPECT_EQ(bare->substr(0, TITLE_LENGTH), savedFile(initialSchemeEntry()).substr(0, TITLE_LENGTH));
}

TEST(SchemeJson, RoundTripKeepsEveryStoredValue) {
  SchemeEntry e = initialSchemeEntry();
  setSlot(e, 1, "OaX.");
  setSlot(e, 2, ".ab1");
  // Each cell holds one byte. The literal converts to code page 866, where these three letters
  // take one byte each; as UTF-8 they would take two each and overrun the four cells.
  setSlot(e, 5, std::string("абв."_cp));  // Cyrillic links
  e.parameterK[1] = 0.1f;
  // The smallest positive single-precision value, and below it the most negative finite one: the
  // decimal text must bring back both ends of the range exactly.
  e.efficiency[1] = std::numeric_limits<float>::denorm_min();
  e.parameterK[5] = -std::numeric_limits<float>::max();
  // This is the same float as 0.965f: both decimals round to 16190013 / 2^24, so the bytes must
  // survive whichever spelling the writer picks.
  e.efficiency[5] = 0.96499997f;
  e.teethZ1[1] = 17;  // tooth numbers kept from an earlier entry by teeth
  e.teethZ2[1] = -32768;
  e.parameterK[2] = 0.0f;  // a clutch slot read back before its next check
  e.efficiency[2] = 0.5f;
  e.efficiency[7] = 0.97f;  // an emptied slot keeps its efficiency
  // Negative zero equals zero in a float comparison and differs only in its sign bit, so it takes
  // the byte comparison below to notice a lost sign.
  e.parameterK[8] = -0.0f;
  e.teethZ2[8] = 3;
  // Quotation marks and a backslash must be escaped in JSON and come back unescaped.
  const char* title = "Схема \"с кавычками\" \\ и чертой";
  const std::string cpTitle = *cp866::fromUtf8(title);
  // The title counts from 1, the string from 0, hence the shift.
  for (std::size_t i = 0; i < cpTitle.size(); ++i) e.title[static_cast<long>(i) + 1] = cpTitle[i];
  SchemeTopology t = initialSchemeTopology();
  buildTopology(e, t);
  handOverToStudy(e, t);
  e.parameterK[2] = 0.0f;  // after the derivation, which makes it 1
  // Set again after the derivation so that the negative zero is what gets encoded, whatever the
  // earlier steps left in the slot.
  e.parameterK[8] = -0.0f;
  // viaJson is not told the form. The JSON itself has to carry it: "mechanismNames" is written for
  // Current and left out for User, as checked below.
  for (SchemeFileForm form : {SchemeFileForm::User, SchemeFileForm::Current}) {
    const std::string bytes = encodeSchemeFile(e, t, form);
    EXPECT_EQ(viaJson(bytes), bytes);
  }
  const std::string json = schemeJsonFromFile(encodeSchemeFile(e, t, SchemeFileForm::Current));
  EXPECT_NE(json.find("\"mechanismNames\": \"xyzkmpst\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"k\": 0.1,"), std::string::npos) << json;  // shortest, not 0.10000000149
  // A slot without links is written as its number and the values it still keeps, with no link,
  // carrier or clutch keys.
  EXPECT_NE(json.find("{\"slot\": 7, \"efficiency\": 0.97}"), std::string::npos) << json;
  EXPECT_EQ(schemeJsonFromFile(encodeSchemeFile(e, t, SchemeFileForm::User)).find("mechanismNames"),
            std::string::npos);
}

TEST(SchemeJson, TeethEntry) {
  SchemeEntry e = initialSchemeEntry();
  e.entryByTeeth = 1;
  setSlot(e, 1, "OaX.");
  setSlot(e, 2, "abX.");
  e.teethZ1[1] = 30;
  e.teethZ2[1] = -70;
  // k is exactly the quotient of the tooth numbers in single precision, so the JSON can do without
  // it.
  e.parameterK[1] = -70.0f / 30.0f;
  e.efficiency[1] = 0.97f;
  e.teethZ1[2] = 0;  // Z1 = 0 leaves k as it was
  e.teethZ2[2] = 50;
  e.parameterK[2] = 2.5f;
  e.efficiency[2] = 0.96f;
  const std::string bytes = savedFile(e);
  EXPECT_EQ(viaJson(bytes), bytes);
  const std::string json = schemeJsonFromFile(bytes);
  EXPECT_NE(json.find("\"entry\": \"teeth\""), std::string::npos);
  // No "k" stands between the carrier and the teeth: the reader gets it back from -70 / 30.
  EXPECT_NE(json.find(R"("carrier": "X", "z1": 30, "z2": -70, "efficiency": 0.97})"), std::string::npos) << json;
  // With z1 = 0 there is no quotient to recompute, so k is written out beside the teeth; without
  // it the 2.5 would be lost.
  EXPECT_NE(json.find(R"("k": 2.5, "z1": 0, "z2": 50,)"), std::string::npos) << json;

  // k = z2 / z1: the ring's teeth negative make a simple planetary gear; a positive z2 is
  // taken as it stands, as the screens take it.
  for (const auto& [z2, k] : {std::pair{-75, -2.5f}, std::pair{75, 2.5f}}) {
    const std::string text = R"({"entry": "teeth", "slots": [{"slot": 1, "firstLink": "s", "secondLink": "a", )"
                             R"("carrier": "X", "z1": 30, "z2": )" + std::to_string(z2) + R"(, "efficiency": 0.97}]})";
    std::string error;
    const auto file = schemeFileFromJson(text, error);
    ASSERT_TRUE(file) << error;
    // Decoding into a fresh entry shows what the file really holds. The text has no
    // "mechanismNames", so the file is in the User form.
    SchemeEntry read = initialSchemeEntry();
    SchemeTopology t = initialSchemeTopology();
    decodeSchemeFile(*file, SchemeFileForm::User, read, t);
    // Exact comparison is fine here: 75 / 30 = 2.5 has an exact binary form.
    EXPECT_EQ(read.parameterK[1], k) << z2;
  }
}

// The generator has a fixed seed, so every run draws the same 300 schemes and a failing round can
// be repeated by its number.
TEST(SchemeJson, RandomSavedSchemesComeBackByteForByte) {
  // Schemes as the program saves them, with any letters, kinds and real bit patterns.
  std::mt19937 random(20240613);
  auto letter = [&] {
    const char pool[] = "OXabcdefsCk";
    // sizeof counts the closing zero as well: 12 for 11 letters. Subtracting 1 keeps the index
    // within 0..10, so no zero byte becomes a link name.
    return pool[random() % (sizeof pool - 1)];
  };
  auto anyReal = [&] {
    float f;
    // Random bits reach subnormals and both zeros too. Infinities and NaN are drawn again because
    // JSON has no number for them.
    do f = std::bit_cast<float>(static_cast<std::uint32_t>(random())); while (!std::isfinite(f));
    // One draw in three gives a short decimal instead, from -1.000 to 0.999 in steps of 0.001,
    // like the values people type.
    return random() % 3 == 0 ? static_cast<float>(static_cast<int>(random() % 2000) - 1000) / 1000.0f : f;
  };
  for (int round = 0; round < 300; ++round) {
    SchemeEntry e = initialSchemeEntry();
    e.entryByTeeth = static_cast<std::int16_t>(random() % 2);
    for (int s = 1; s <= MAX_SLOTS; ++s) {
      // 0 is an empty slot, 1 a planetary mechanism, 2 a clutch. The cells follow the kind: three
      // letters and a dot, or a dot, two letters and a clutch character.
      const int kind = static_cast<int>(random() % 3);
      const char cells[5] = {kind == 1 ? letter() : '.', kind ? letter() : '.', kind ? letter() : '.',
                             kind == 2 ? "12ab"[random() % 4] : '.', 0};
      setSlot(e, s, cells);
      // The numbers are filled in for every kind, so empty and clutch slots also carry values they
      // do not use.
      e.parameterK[s] = anyReal();
      e.efficiency[s] = anyReal();
      // The cast keeps the low 16 bits, so negative tooth numbers are as likely as positive ones.
      e.teethZ1[s] = static_cast<std::int16_t>(random());
      e.teethZ2[s] = static_cast<std::int16_t>(random());
    }
    SchemeTopology t = initialSchemeTopology();
    buildTopology(e, t);
    handOverToStudy(e, t);
    const std::string bytes = encodeSchemeFile(e, t, round % 2 ? SchemeFileForm::Current : SchemeFileForm::User);
    ASSERT_EQ(viaJson(bytes), bytes) << "round " << round << "\n" << schemeJsonFromFile(bytes);
  }
}

// Stricter than equal values: an example must match the writer's output character for character,
// in key order, spacing and number spelling. A change to the writer's layout therefore means
// writing the examples anew.
TEST(SchemeJson, ExamplesAreTheirOwnJsonForm) {
  for (const char* name : {"simpson3", "ravigneaux4", "lepelletier6"}) {
    SCOPED_TRACE(name);
    const std::string text = readText(std::string(EXAMPLES_DIR) + "/" + name + ".json");
    std::string error;
    const auto bytes = schemeFileFromJson(text, error);
    ASSERT_TRUE(bytes) << error;
    EXPECT_EQ(schemeJsonFromFile(*bytes), text);
    EXPECT_EQ(viaJson(*bytes), *bytes);
  }
}

TEST(SchemeJson, ReadingEitherForm) {
  const test_support::ScratchDirectory scratch("vesk_scheme_json");
  const std::filesystem::path dir = scratch.path();
  auto write = [&](const std::string& name, const std::string& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is handed to the reader.
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  };
  const std::string bytes = savedFile(initialSchemeEntry());
  std::string error;
  EXPECT_EQ(readSchemeFileAnyForm(write("a.dat", bytes), error), bytes) << error;
  // The ending selects the JSON reader regardless of case.
  EXPECT_EQ(readSchemeFileAnyForm(write("a.JSON", schemeJsonFromFile(bytes)), error), bytes) << error;

  // One byte short and one byte long: a binary file must have exactly 560 bytes.
  EXPECT_FALSE(readSchemeFileAnyForm(write("short.dat", bytes.substr(1)), error));
  EXPECT_NE(error.find("559 bytes, a scheme file has 560"), std::string::npos) << error;
  EXPECT_FALSE(readSchemeFileAnyForm(write("long.dat", bytes + "x"), error));
  EXPECT_NE(error.find("more than 560 bytes"), std::string::npos) << error;
  // A JSON text under another name is taken for a binary file, and the message says why.
  EXPECT_FALSE(readSchemeFileAnyForm(write("json.txt", schemeJsonFromFile(bytes)), error));
  EXPECT_NE(error.find("must end in .json"), std::string::npos) << error;
  // Trailing blanks are valid JSON, so size is the only fault: 13 characters of text plus 65536
  // blanks. Cut to 65536 characters below, the same text is accepted, which makes the limit
  // inclusive.
  const std::string big = "{\"slots\": []}" + std::string(MAX_SCHEME_JSON_BYTES, ' ');
  EXPECT_FALSE(readSchemeFileAnyForm(write("big.json", big), error));
  EXPECT_NE(error.find("more than 65536 bytes, the most a JSON scheme file may hold"), std::string::npos) << error;
  EXPECT_TRUE(readSchemeFileAnyForm(write("fits.json", big.substr(0, MAX_SCHEME_JSON_BYTES)), error)) << error;
  EXPECT_FALSE(readSchemeFileAnyForm(write("bad.json", "{\"slots\": [{\"slot\": 9}]}"), error));
  // The same error string has served the calls above, so the exact match also shows that a new
  // message replaces the old one. The path is put in front of the located message.
  EXPECT_EQ(error, (dir / "bad.json").string() + ": slots[0]: slot: 9 is outside 1..8");
  EXPECT_FALSE(readSchemeFileAnyForm((dir / "missing.json").string(), error));
  EXPECT_NE(error.find("cannot read"), std::string::npos);
  EXPECT_FALSE(readSchemeFileAnyForm(dir.string(), error));  // a directory
}

TEST(SchemeJson, FuzzSeedsAndExamplesKeepTheirValuesThroughTheBinaryForm) {
  // The seeds of the JSON fuzz run: the error_ ones are refused, the others read and come
  // back through the binary form as they were written.
  int seeds = 0;
  for (const auto& file : std::filesystem::directory_iterator(JSON_FUZZ_SEEDS)) {
    const std::string name = file.path().filename().string();
    SCOPED_TRACE(name);
    const auto r = test_support::checkJsonRoundTrip(readText(file.path().string()));
    // The file name states the expectation: a seed counts as readable unless its name starts with
    // "error_". A new seed must be named accordingly.
    EXPECT_EQ(r.read, name.rfind("error_", 0) != 0) << r.error;
    // Required of refused seeds as well, since a fault can also concern the message of a refusal.
    EXPECT_EQ(r.fault, "");
    ++seeds;
  }
  // Guards against an empty or wrong folder, where the loop would check nothing and the test would
  // still pass.
  EXPECT_GE(seeds, 6);
  // Only the fault is looked at here; that these files are accepted at all is asserted in
  // ExamplesAreTheirOwnJsonForm.
  for (const char* name : {"simpson3", "ravigneaux4", "lepelletier6"})
    EXPECT_EQ(test_support::checkJsonRoundTrip(readText(std::string(EXAMPLES_DIR) + "/" + name + ".json")).fault, "");
}
