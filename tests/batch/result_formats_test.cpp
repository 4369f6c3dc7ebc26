// The machine-readable results of a study: the JSON document parsed back and held
// against the analysis values, the special values as nulls with their reasons, the CSV
// header and rows, and vesk --report --format run as the real executable.
#include <gtest/gtest.h>

#include <bit>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/power_flow.h"
#include "batch/result_formats.h"
#include "common/cp866.h"
#include "platform/files.h"
#include "study_fixture.h"
#include "support/command_run.h"

using namespace scheme;
using namespace analysis;

using namespace study_test;
using batch::CsvStyle;
using batch::StudyResults;
using batch::studyResultsCsv;
using batch::studyResultsJson;
using Json = nlohmann::json;

namespace {

// The members are filled by position, so this list has to keep the order of StudyResults.
StudyResults valuesOf(const Study& s) { return {s.scheme.entry, s.scheme.topology, s.results, s.report}; }

// Equal as single-precision values, bit for bit.
void expectReal(const Json& v, float expected, const std::string& what) {
  // Reading a null as a number would throw, hence the fatal check first. It leaves only this
  // helper, and the calling test goes on with its next value.
  ASSERT_TRUE(v.is_number()) << what << ": " << v.dump();
  // The number is narrowed to float before the bits are compared, so the printed text needs enough
  // digits to give the same float back. Comparing bits also tells 0.0 from -0.0, which == would
  // not.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(v.get<double>())), std::bit_cast<std::uint32_t>(expected))
      << what << ": " << v.dump() << " against " << expected;
}

// The labels lie in one flat array, eight bytes to a mode and two CP866 bytes to an element, which
// leaves room for four elements. Both mode and e count from 1: mode 2, element 2 starts at 8 * 1 +
// 2 * 1 = 10. The conversion to UTF-8 makes the label comparable with the JSON text.
std::string label(const std::array<char, 8 * MAX_ANALYSED_MODES>& labels, int mode, int e) {
  return cp866::toUtf8(std::string_view(labels.data() + 8 * (mode - 1) + 2 * (e - 1), 2));
}

// Simpson turned round with k = 2 and -1: the ratio of Tb C1 has a zero denominator, the
// set X C1 holds the output, and the planet of y (|k| = 1) has no speed.
Study specialStudy() {
  const Scheme turned = schemeOf({{"saO.", 2.0f}, {"sOb.", -1.0f}, ".aX1", ".sX2"});
  // The sets are not given in display order. Tb C1 comes first here but is shown last, as mode 4,
  // because its ratio is undefined, so the tests must count modes by the sorted order.
  return studyOfSets(turned, {{'b', '1'}, {'1', '2'}, {'b', '2'}, {'X', '1'}});
}

// A newline at the end of the text adds no empty line, so the number of lines is the header plus
// the rows.
std::vector<std::string> csvLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The list starts with one empty cell, so n separators outside quotes give n + 1 cells, and an
// empty line gives one. Quotes switch the splitting off and on but stay in the cell: "a;b";c
// parted at ; gives "a;b" with its quotes, and c. A doubled quote switches twice and so changes
// nothing.
std::vector<std::string> cells(const std::string& line, char separator = ',') {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (c == separator && !quoted) out.emplace_back();
    else out.back().push_back(c);
  }
  return out;
}

std::string quote(const std::string& s) { return test_support::shellQuoted(s); }

test_support::CommandRun report(const std::string& arguments) {
  return test_support::runCommand(quote(VESK_EXECUTABLE) + " --report " + arguments);
}

}  // namespace

TEST(ResultFormats, JsonHoldsTheAnalysisValues) {
  // The two ordinary schemes differ in their elements and sets, and the third brings in the zero
  // ratio, the undefined ratio and the planet without a speed, so that the null branches below are
  // reached too.
  const Study studies[] = {studyOf(simpsonThreeSpeed()), studyOf(lepelletierSixSpeed(), "h b c C1 C2 C3"),
                           specialStudy()};
  for (const Study& s : studies) {
    ASSERT_EQ(s.outcome, AnalysisOutcome::Done);
    const Json doc = Json::parse(studyResultsJson(valuesOf(s)));
    const SchemeTopology& t = s.scheme.topology;
    const AnalysisRecords& rec = s.results.records;
    ASSERT_EQ(doc["modes"].size(), static_cast<std::size_t>(s.results.analysedModeCount));
    ASSERT_EQ(doc["elements"].size(), static_cast<std::size_t>(t.elementCount));
    // The analysis arrays count from 1 and the JSON arrays from 0, hence the i - 1, e - 1 and j -
    // 1 in the lookups.
    for (int i = 1; i <= s.results.analysedModeCount; ++i) {
      SCOPED_TRACE("mode " + std::to_string(i));
      const Json& m = doc["modes"][static_cast<std::size_t>(i - 1)];
      EXPECT_EQ(m["mode"], i);
      expectReal(m["efficiency"], s.results.modeEfficiency[i], "efficiency");
      for (int e = 1; e <= t.engagedPerMode; ++e) EXPECT_EQ(m["engaged"][e - 1], label(rec.engagedLabels, i, e));
      const float r = s.results.modeRatio[i];
      // A ratio of zero and an undefined one are both written as null, and only the reason tells
      // them apart.
      if (r == 0.0f || ratioUndefined(r)) {
        EXPECT_TRUE(m["ratio"].is_null());
        EXPECT_EQ(m["ratioReason"], r == 0.0f ? "stop-of-x" : "undefined-ratio");
      } else {
        expectReal(m["ratio"], r, "ratio");
      }
      // Only an undefined ratio leaves the mode without speeds and torques. A mode with ratio 0
      // goes on to the checks below, because its figures are still computed.
      if (ratioUndefined(r)) {
        for (const char* field : {"speeds", "mechanismTorques", "supportTorques", "planetSpeeds"}) {
          EXPECT_TRUE(m[field].is_null()) << field;
          EXPECT_EQ(m[std::string(field) + "Reason"], "not-computed") << field;
        }
        continue;
      }
      // Speeds are keyed by element name, and the name is taken from the document's own list. That
      // list therefore has to follow the element numbering of the topology, or a speed would be
      // held against the wrong element.
      for (int j = 1; j <= t.elementCount; ++j)
        expectReal(m["speeds"][doc["elements"][static_cast<std::size_t>(j - 1)].get<std::string>()],
                   rec.speeds[i].w[j], "speed " + std::to_string(j));
      for (int p = 1; p <= t.mechanismCount; ++p)
        expectReal(m["mechanismTorques"][doc["mechanisms"][static_cast<std::size_t>(p - 1)].get<std::string>()],
                   rec.torques[i][p], "torque " + std::to_string(p));
      for (int e = 1; e <= t.engagedPerMode; ++e)
        expectReal(m["supportTorques"][e - 1], s.results.supportTorque[i][e], "support " + std::to_string(e));
      // Planet speeds exist only for planetary sets. planetaryMechanisms turns the running number
      // of a set into its mechanism number, from which the one-letter key comes.
      for (int j = 1; j <= t.planetaryCount; ++j) {
        const char name = mechanismName(t, t.planetaryMechanisms[j]);
        const Json& v = m["planetSpeeds"][std::string(1, name)];
        // A single planet without a speed is null inside the object, and its reason stands under
        // the same key. In a mode with an undefined ratio, by contrast, the whole object is null
        // and the reason is a plain text.
        if (s.results.planetSpeed[i][j] == NO_PLANET_SPEED) {
          EXPECT_TRUE(v.is_null());
          EXPECT_EQ(m["planetSpeedsReason"][std::string(1, name)], "no-planet-speed");
        } else {
          expectReal(v, s.results.planetSpeed[i][j], "planet speed");
        }
      }
      // The formula is the one the report prints for the mode.
      const std::string formula = m["formula"];
      // At most the first 40 characters of the formula are looked for, so a report line that
      // continues differently after them still counts as a match.
      bool printed = false;
      for (const auto& line : s.lines) printed = printed || line.find(formula.substr(0, 40)) != std::string::npos;
      EXPECT_TRUE(printed) << formula;
    }
    expectReal(doc["parkingSpeedSquares"], s.results.records.parking.bestSum, "parking");
    expectReal(doc["forwardSpeedSquares"], s.results.records.parking.totalSum, "sum of squares");
    ASSERT_EQ(doc["recommendedParking"].size(), static_cast<std::size_t>(t.engagedPerMode));
  }
}

TEST(ResultFormats, SpecialValuesByHand) {
  const Study s = specialStudy();
  const Json doc = Json::parse(studyResultsJson(valuesOf(s)));
  // Display order: 1.0 (C1 C2), 0 (TX C1), -1.0 (Tb C2: 1 / k2), undefined (Tb C1).
  const Json& modes = doc["modes"];
  ASSERT_EQ(modes.size(), 4u);
  EXPECT_EQ(modes[0]["ratio"], 1.0);
  EXPECT_EQ(modes[0]["ratioStepReason"], "no-step");  // 1.0 then a stopped output
  EXPECT_EQ(modes[1]["engaged"], Json::parse(R"(["TX", "C1"])"));
  EXPECT_EQ(modes[1]["ratioReason"], "stop-of-x");
  EXPECT_EQ(modes[1]["supportTorques"], Json::parse("[1.0, 0.0]"));  // the brake on X takes the unit load
  EXPECT_EQ(modes[2]["ratio"], -1.0);
  EXPECT_TRUE(modes[2]["ratioStep"].is_null());  // into the undefined ratio: the report leaves it blank
  EXPECT_EQ(modes[2]["ratioStepReason"], "undefined-ratio");
  EXPECT_EQ(modes[3]["ratioReason"], "undefined-ratio");
  // The last mode gets this reason although its own ratio is undefined as well: having no mode
  // after it comes first.
  EXPECT_EQ(modes[3]["ratioStepReason"], "last-mode");
  // The efficiency stays a number, 0, even where the ratio is null.
  EXPECT_EQ(modes[3]["efficiency"], 0.0);
  EXPECT_TRUE(modes[2]["planetSpeeds"]["x"].is_number());
  EXPECT_TRUE(modes[2]["planetSpeeds"]["y"].is_null());
  // Only planets without a speed are listed among the reasons, so x, which has one, must not
  // appear.
  EXPECT_EQ(modes[2]["planetSpeedsReason"], Json::parse(R"({"y": "no-planet-speed"})"));

  // In CSV the same places are empty cells.
  const std::vector<std::string> lines = csvLines(studyResultsCsv(valuesOf(s)));
  ASSERT_EQ(lines.size(), 5u);
  const std::vector<std::string> header = cells(lines[0]);
  // Columns are looked up by name, so these checks survive a change in their order. An unknown
  // name is recorded as a failure and falls back to column 0, which keeps the indexing valid.
  auto column = [&](const std::string& name) {
    for (std::size_t c = 0; c < header.size(); ++c)
      if (header[c] == name) return c;
    ADD_FAILURE() << name;
    return std::size_t{0};
  };
  EXPECT_EQ(cells(lines[2])[column("ratio")], "");
  EXPECT_EQ(cells(lines[4])[column("ratio")], "");
  EXPECT_EQ(cells(lines[4])[column("speeds.a")], "");
  EXPECT_EQ(cells(lines[3])[column("planetSpeeds.y")], "");
  // A whole number is written without a decimal part: -1, not -1.0.
  EXPECT_EQ(cells(lines[3])[column("ratio")], "-1");
  EXPECT_EQ(cells(lines[3])[column("ratioStep")], "");
}

TEST(ResultFormats, PowerFiguresAreThoseOfThePowerFlow) {
  const Study studies[] = {studyOf(lepelletierSixSpeed(), "h b c C1 C2 C3"), specialStudy()};
  for (const Study& s : studies) {
    const Json doc = Json::parse(studyResultsJson(valuesOf(s)));
    const SchemeTopology& t = s.scheme.topology;
    // Modes that transmit nothing are checked for nulls only. The count makes sure that each study
    // has at least one mode whose figures were really compared.
    int transmitting = 0;
    for (int i = 1; i <= s.results.analysedModeCount; ++i) {
      SCOPED_TRACE("mode " + std::to_string(i));
      const Json& m = doc["modes"][static_cast<std::size_t>(i - 1)];
      // The power flow is worked out again from the engaged elements and the ratio, and the
      // document has to carry the same floats.
      const ModePowerFlow f = modePowerFlow(t, s.results.modeEngaged[i], s.results.modeRatio[i]);
      // Without transmitted power all seven fields are null, each with its own reason, and there
      // are no figures left to compare.
      if (!f.transmits) {
        for (const char* field : {"memberPowersI", "memberPowersII", "memberPowersIII", "meshingPowers",
                                  "circulatingPower", "circulates", "efficiencyEstimate"}) {
          EXPECT_TRUE(m[field].is_null()) << field;
          EXPECT_EQ(m[std::string(field) + "Reason"], "no-power") << field;
        }
        continue;
      }
      ++transmitting;
      const char* members[] = {"memberPowersI", "memberPowersII", "memberPowersIII"};
      // Every mechanism has powers on its three members, with power[1] to power[3] going to the
      // fields I, II and III.
      for (int p = 1; p <= t.mechanismCount; ++p)
        for (int j = 1; j <= 3; ++j)
          expectReal(m[members[j - 1]][std::string(1, mechanismName(t, p))], f.mechanisms[p].power[j],
                     std::string(members[j - 1]) + " " + std::to_string(p));
      // Meshing power is given for planetary sets alone, so p comes from planetaryMechanisms and
      // not from a count over all mechanisms.
      for (int j = 1; j <= t.planetaryCount; ++j) {
        const int p = t.planetaryMechanisms[j];
        expectReal(m["meshingPowers"][std::string(1, mechanismName(t, p))], f.mechanisms[p].meshing, "meshing");
      }
      expectReal(m["circulatingPower"], f.circulating, "circulating");
      EXPECT_EQ(m["circulates"], f.circulates);
      EXPECT_TRUE(m["circulates"].is_boolean());
      expectReal(m["efficiencyEstimate"], f.estimatedEfficiency, "estimate");
    }
    EXPECT_GT(transmitting, 0);
  }
}

TEST(ResultFormats, CsvHeaderAndRows) {
  const Study s = studyOf(simpsonThreeSpeed());
  const std::vector<std::string> lines = csvLines(studyResultsCsv(valuesOf(s)));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(s.results.analysedModeCount) + 1);
  // The groups follow the scheme: two engaged elements per mode, seven elements, four mechanisms x
  // y z k and two planetary sets x y. With the single columns that makes 43. Here the order of the
  // columns is fixed too, since the line is compared as a whole.
  EXPECT_EQ(lines[0],
            "mode,engaged.1,engaged.2,ratio,ratioStep,efficiency,formula,speeds.O,speeds.X,speeds.s,speeds.a,"
            "speeds.b,speeds.C1,speeds.C2,mechanismTorques.x,mechanismTorques.y,mechanismTorques.z,"
            "mechanismTorques.k,supportTorques.1,supportTorques.2,planetSpeeds.x,planetSpeeds.y,"
            "memberPowersI.x,memberPowersI.y,memberPowersI.z,memberPowersI.k,memberPowersII.x,"
            "memberPowersII.y,memberPowersII.z,memberPowersII.k,memberPowersIII.x,memberPowersIII.y,"
            "memberPowersIII.z,memberPowersIII.k,meshingPowers.x,meshingPowers.y,circulatingPower,"
            "circulates,efficiencyEstimate,recommendedParking.1,recommendedParking.2,parkingSpeedSquares,forwardSpeedSquares");
  // cells() does not split inside quotes, so a formula holding a comma still counts as one cell.
  for (const auto& line : lines) EXPECT_EQ(cells(line).size(), cells(lines[0]).size()) << line;
  // The first row is the first mode, its reals as they read back.
  const std::vector<std::string> first = cells(lines[1]);
  EXPECT_EQ(first[0], "1");
  // Column 3 is the ratio, after mode and the two engaged elements, and column 5 the efficiency.
  // The comparison is exact, so the text must read back as the very same float.
  EXPECT_EQ(std::stof(first[3]), s.results.modeRatio[1]);
  EXPECT_EQ(std::stof(first[5]), s.results.modeEfficiency[1]);
}

TEST(ResultFormats, CsvForSpreadsheetsOfEveryLocale) {
  // The same rows in every style: cells parted by the separator, reals with the decimal
  // mark asked for, a text holding the separator quoted.
  const Study s = studyOf(simpsonThreeSpeed());
  const std::vector<std::string> plain = csvLines(studyResultsCsv(valuesOf(s)));
  // A decimal comma together with a comma as separator is left out: the command refuses that pair,
  // as the next test checks.
  const struct {
    CsvStyle style;
    const char* ratio;  // of the second mode, 2.5
  } cases[] = {{{',', false}, "2.5"}, {{';', true}, "2,5"}, {{';', false}, "2.5"}, {{'\t', true}, "2,5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.style.separator) + (c.style.decimalComma ? " decimal comma" : ""));
    const std::vector<std::string> lines = csvLines(studyResultsCsv(valuesOf(s), c.style));
    ASSERT_EQ(lines.size(), plain.size());
    const std::vector<std::string> header = cells(lines[0], c.style.separator);
    EXPECT_EQ(header, cells(plain[0]));
    for (std::size_t row = 1; row < lines.size(); ++row) {
      const std::vector<std::string> got = cells(lines[row], c.style.separator), want = cells(plain[row]);
      ASSERT_EQ(got.size(), want.size()) << lines[row];
      for (std::size_t col = 0; col < got.size(); ++col) {
        std::string expected = want[col];
        // A cell with a point counts as a real, except the formula, which has to stay the same in
        // every style. With a decimal comma 2.5 becomes 2,5, while -1 has no mark to replace and
        // is expected unchanged.
        const bool real = header[col] != "formula" && expected.find('.') != std::string::npos;
        if (real && c.style.decimalComma) expected[expected.find('.')] = ',';
        EXPECT_EQ(got[col], expected) << header[col];
      }
    }
    EXPECT_EQ(cells(lines[2], c.style.separator)[3], c.ratio);
  }
}

TEST(ResultFormats, ReportCommandFormats) {
  const std::string scheme = quote(std::string(EXAMPLES_DIR) + "/simpson3.json");
  // The example file has to describe the same scheme as simpsonThreeSpeed(). Whoever changes one
  // must change the other, or the comparisons below fail.
  const Study s = studyOf(simpsonThreeSpeed());
  test_support::CommandRun r = report(scheme + " --format json");
  ASSERT_EQ(r.status, 0) << r.err;
  const Json printed = Json::parse(r.out);
  // Only the modes are compared with the study; the title is checked by itself on the next line.
  EXPECT_EQ(printed["modes"], Json::parse(studyResultsJson(valuesOf(s)))["modes"]);
  EXPECT_EQ(printed["title"], "Симпсон: три передачи, k = -2, -2");

  const std::string out = test_support::scratchDirectory() + "simpson.csv";
  r = report(scheme + " --format=csv --out " + quote(out));
  ASSERT_EQ(r.status, 0) << r.err;
  // --out does not silence the standard output: the same text goes to both places. A file that
  // cannot be read becomes an empty string and so fails the comparison.
  EXPECT_EQ(r.out, studyResultsCsv(valuesOf(s)));
  EXPECT_EQ(platform::readWholeFile(out).value_or(""), r.out);
  EXPECT_EQ(report(scheme + " --format text").out, report(scheme).out);

  // A value left out, an unknown value and the option given twice are all refused with status 1.
  for (const char* bad : {" --format", " --format xml", " --format json --format csv"}) {
    r = report(scheme + bad);
    EXPECT_EQ(r.status, 1) << bad;
    EXPECT_NE(r.err.find("--format"), std::string::npos) << r.err;
  }

  // CSV for a spreadsheet with decimal commas, and the lines that cannot make one.
  r = report(scheme + " --format csv --csv-separator ';' --decimal-comma");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, studyResultsCsv(valuesOf(s), {';', true}));
  r = report(scheme + " --format=csv --csv-separator=tab");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, studyResultsCsv(valuesOf(s), {'\t', false}));
  // Each of these options asks for something that the rest of the line does not allow. The
  // characters ; and | stand in single quotes because the shell would otherwise end the command or
  // start a pipe there.
  const struct {
    const char* arguments;
    const char* message;
  } bad[] = {
      {" --format csv --decimal-comma", "vesk: --decimal-comma: needs --csv-separator ; or tab"},
      {" --format csv --csv-separator '|'", "vesk: --csv-separator: '|' is none of , ; tab"},
      {" --format json --csv-separator ';'", "vesk: --csv-separator: goes with --format csv"},
      {" --decimal-comma", "vesk: --decimal-comma: goes with --format csv"},
  };
  for (const auto& c : bad) {
    r = report(scheme + c.arguments);
    EXPECT_EQ(r.status, 1) << c.arguments;
    // The error output must begin with the message, so nothing may be printed ahead of it, though
    // more may follow.
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
  }
}
