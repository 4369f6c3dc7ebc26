// vesk --sequences, vesk --chart and vesk --report --power run as the real executable on
// scheme files written by the tests.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/files.h"
#include "scheme/scheme_files.h"
#include "study_fixture.h"
#include "support/command_run.h"

using namespace scheme;
using namespace analysis;

using namespace study_test;
using test_support::CommandRun;

namespace {

std::string quote(const std::string& s) { return test_support::shellQuoted(s); }

// The arguments reach runCommand as one command line, so a path in them must already be quoted by
// the caller. Only the path of the executable is quoted here.
CommandRun vesk(const std::string& arguments) {
  return test_support::runCommand(quote(VESK_EXECUTABLE) + " " + arguments);
}

// The path comes back unquoted, and callers quote it before it goes into a command. Directory and
// name are joined as they are, so scratchDirectory() has to end in a slash. A failed write is
// recorded as a failure but does not stop the test.
std::string writeScheme(const Scheme& s, const std::string& name) {
  const std::string path = test_support::scratchDirectory() + name;
  EXPECT_TRUE(platform::writeFileAtomic(path, encodeSchemeFile(s.entry, s.topology, SchemeFileForm::User)));
  return path;
}

// The space before the name keeps a short name from matching the tail of a longer one: "d" must
// not find the end of id="...". The value begins name.size() + 3 characters after that space,
// which for d skips the four characters of ' d="'. A missing attribute gives an empty string,
// which the callers then fail to match or parse.
std::string attribute(const std::string& element, const std::string& name) {
  const std::size_t at = element.find(" " + name + "=\"");
  if (at == std::string::npos) return {};
  const std::size_t from = at + name.size() + 3;
  return element.substr(from, element.find('"', from) - from);
}

// The legend swatches of a chart drawn by cairo: filled rectangles of 18 x 8 pixels, each
// a path "M x0 y0 L x1 y0 L x1 y1 L x0 y1 Z" whose style names its fill colour.
std::vector<std::string> legendColours(const std::string& svg) {
  std::vector<std::string> colours;
  // Each element is cut just before its first '>', so style and d are looked up in this path alone
  // and never in the next one.
  for (std::size_t at = svg.find("<path "); at != std::string::npos; at = svg.find("<path ", at + 1)) {
    const std::string element = svg.substr(at, svg.find('>', at) - at);
    const std::string style = attribute(element, "style");
    const std::size_t fill = style.find("fill:rgb(");
    std::istringstream d(attribute(element, "d"));
    std::string m, l1, l2;
    double x0 = 0, y0 = 0, x1 = 0, y1a = 0, x2 = 0, y1 = 0;
    // The stream needs blanks between letters and numbers, as in "M 10 20 L 28 20". Three corners
    // are enough to tell width and height. A path with fewer points fails the extraction and is
    // passed over.
    if (fill == std::string::npos || !(d >> m >> x0 >> y0 >> l1 >> x1 >> y1a >> l2 >> x2 >> y1) || m != "M")
      continue;
    // The size is compared with a tolerance because it comes from a subtraction of decimal
    // coordinates, while y1a and y0 are the same number written twice and may be compared exactly.
    // The colour is kept from "rgb(" up to and including the bracket: "fill:rgb(10%,20%,30%)"
    // gives "rgb(10%,20%,30%)", ready to be put after "stroke:" by a caller.
    if (std::abs(x1 - x0 - 18.0) < 1e-6 && std::abs(y1 - y0 - 8.0) < 1e-6 && y1a == y0)
      colours.push_back(style.substr(fill + 5, style.find(')', fill) - fill - 4));
  }
  return colours;
}

}  // namespace

TEST(SequencesCommand, SimpsonChainAsTextAndJson) {
  const std::string scheme = quote(writeScheme(simpsonThreeSpeed(), "simpson.dat"));
  const CommandRun text = vesk("--sequences " + scheme);
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("передач в наибольшей последовательности 3, таких последовательностей 1"), std::string::npos)
      << text.out;
  // The range is the product of the steps between neighbouring gears: 2.5 / 1.5 = 1.6667 and 1.5 /
  // 1.0 = 1.5 give 2.5.
  EXPECT_NE(text.out.find("Последовательность 1: диапазон 2.5000, неравномерность 0.0527"), std::string::npos)
      << text.out;
  // The 1.6667 in the row of gear 2 is the step from the gear before it, 2.5 / 1.5. The JSON below
  // counts the other way: ratioStep of the same gear is the step to the gear after it.
  EXPECT_NE(text.out.find("       2    TsC1          1.5000      1.6667"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("задний ход из 1-й передачи: TbC2 (-2.0000)"), std::string::npos) << text.out;

  const CommandRun json = vesk("--sequences " + scheme + " --format json --top 3");
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json doc = nlohmann::json::parse(json.out);
  EXPECT_EQ(doc["longest"], 3);
  // --top 3 is an upper limit: with a single longest sequence the list holds one entry. The size
  // is asserted before the first entry is indexed.
  ASSERT_EQ(doc["sequences"].size(), 1u);
  const auto& gears = doc["sequences"][0]["gears"];
  ASSERT_EQ(gears.size(), 3u);
  EXPECT_EQ(gears[0]["engaged"], nlohmann::json::parse(R"(["Tb", "C1"])"));
  EXPECT_EQ(gears[1]["ratioStep"], 1.5);  // 1.5 / 1.0, in the shortest form
  // No gear follows the last one, so its step is null and the reason field says why.
  EXPECT_TRUE(gears[2]["ratioStep"].is_null());
  EXPECT_EQ(gears[2]["ratioStepReason"], "last-mode");
  EXPECT_EQ(doc["sequences"][0]["reverse"][0]["engaged"], nlohmann::json::parse(R"(["Tb", "C2"])"));

  // Each gear is a mode of --report --format json under the same names, its ratio the
  // same number as written there.
  const CommandRun report = vesk("--report " + scheme + " --format json");
  ASSERT_EQ(report.status, 0) << report.err;
  const nlohmann::json modes = nlohmann::json::parse(report.out)["modes"];
  for (const auto& gear : gears) {
    bool found = false;
    // Nothing is assumed about where a gear stands among the modes, so all of them are searched.
    // Both the elements and the ratio have to agree within one and the same mode.
    for (const auto& mode : modes) found = found || (mode["engaged"] == gear["engaged"] && mode["ratio"] == gear["ratio"]);
    EXPECT_TRUE(found) << gear.dump();
  }
}

TEST(SequencesCommand, BadLinesAndSchemesWithoutForwardGears) {
  const std::string scheme = quote(writeScheme(simpsonThreeSpeed(), "simpson.dat"));
  // The statuses fall into groups: 0 for help, 1 for a bad command line or a scheme file that is
  // not there, 2 for an element name that does not fit the scheme, 3 for a valid request without a
  // result. The message is looked for anywhere in the error output. An empty one is found in any
  // text, so the --help row checks the status alone.
  const struct {
    std::string arguments;
    int status;
    const char* message;
  } cases[] = {
      {"--help", 0, ""},
      {"", 1, "vesk: SCHEME: no scheme file given\ntry 'vesk --sequences --help'\n"},
      {scheme + " --top 0", 1, "--top"},
      {scheme + " --format xml", 1, "--format"},
      {scheme + " --colour red", 1, "--colour"},
      {quote(test_support::scratchDirectory() + "missing.dat"), 1, "missing.dat"},
      {scheme + " --elements 'b q'", 2, "q"},
      {scheme + " --elements 'b C2'", 3, "no mode has a positive ratio"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CommandRun r = vesk("--sequences " + c.arguments);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST(ChartCommand, SvgOfTheStatedSizeWithOneLegendEntryPerElement) {
  const Scheme lepelletier = lepelletierSixSpeed();
  const std::string out = test_support::scratchDirectory() + "lepelletier.svg";
  const CommandRun r =
      vesk("--chart " + quote(writeScheme(lepelletier, "lep.dat")) + " --elements 'h b c C1 C2 C3' --out " + quote(out));
  ASSERT_EQ(r.status, 0) << r.err;
  // Status 0 alone does not prove that a picture was written, so the file itself is read back. The
  // result must be checked before it is dereferenced below.
  const auto svg = platform::readWholeFile(out);
  ASSERT_TRUE(svg);
  EXPECT_EQ(svg->rfind("<?xml", 0), 0u);
  EXPECT_NE(svg->find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
  // No --size is given in this command, so 960 by 720 is what the chart takes by default.
  EXPECT_NE(svg->find("width=\"960px\" height=\"720px\""), std::string::npos) << svg->substr(0, 400);
  EXPECT_NE(svg->find("</svg>"), std::string::npos);
  const std::vector<std::string> colours = legendColours(*svg);
  const auto& t = lepelletier.topology;
  // This has to be fatal: the loop at the end indexes colours by element and would run past the
  // end of a shorter list. That loop also relies on the legend listing the elements first and the
  // planetary sets after them.
  ASSERT_EQ(static_cast<int>(colours.size()), t.elementCount + t.planetaryCount);
  // A set drops duplicates, so equal counts mean that no two legend entries share a colour, not
  // even an element and a planetary set.
  EXPECT_EQ(static_cast<int>(std::set<std::string>(colours.begin(), colours.end()).size()),
            t.elementCount + t.planetaryCount);
  // Each element's colour also strokes its line.
  for (int e = 0; e < t.elementCount; ++e)
    EXPECT_NE(svg->find("stroke:" + colours[static_cast<std::size_t>(e)]), std::string::npos) << colours[e];
}

// What a drawn chart puts where, read back from its SVG: cairo writes every glyph as a
// <use> at its origin, the plot frames as closed black-stroked rectangles, the legend
// swatches as filled rectangles and each series as one stroked path.
struct ChartPicture {
  // x0, y0 is the starting point of the path and x1, y1 the opposite corner, stored unsorted.
  // inside() and overlap() need x0 < x1 and y0 < y1, that is, rectangles drawn from the top left
  // corner.
  struct Rect {
    double x0, y0, x1, y1;
  };
  // Only origins are kept, not the extent of the glyphs, so checks made with them are checks of
  // points.
  std::vector<std::pair<double, double>> glyphs;
  std::vector<Rect> frames, swatches;
  std::vector<std::string> seriesPaths;  // the d of each thick stroked path
  // Stays -1 when no dashed path is found, which the test tells from a real position by asking for
  // a value above 0.
  double separatorX = -1;                 // the dashed rule before the reverse gears
};

ChartPicture readChart(const std::string& svg) {
  ChartPicture p;
  // The scan starts at the drawing itself, since cairo puts the glyph outlines, which are paths
  // too, in definitions ahead of it. Without this id both searches find nothing, and the picture
  // stays empty.
  const std::size_t surface = svg.find("id=\"surface1\"");
  for (std::size_t at = svg.find("<use ", surface); at != std::string::npos; at = svg.find("<use ", at + 1)) {
    const std::string element = svg.substr(at, svg.find('>', at) - at);
    p.glyphs.emplace_back(std::stod(attribute(element, "x")), std::stod(attribute(element, "y")));
  }
  for (std::size_t at = svg.find("<path ", surface); at != std::string::npos; at = svg.find("<path ", at + 1)) {
    const std::string element = svg.substr(at, svg.find('>', at) - at);
    const std::string style = attribute(element, "style"), d = attribute(element, "d");
    std::istringstream in(d);
    std::string m, l1, l2, l3;
    double x0 = 0, y0 = 0, x1 = 0, y1a = 0, x2 = 0, y1 = 0, x3 = 0, y3 = 0;
    // A rectangle must have its four corners in the order x0 y0, x1 y0, x1 y1, x0 y1. A shorter
    // path fails the extraction, but the coordinates read before that remain: the dashed rule, a
    // line of two points, still yields its x0 below.
    const bool rect = static_cast<bool>(in >> m >> x0 >> y0 >> l1 >> x1 >> y1a >> l2 >> x2 >> y1 >> l3 >> x3 >> y3) &&
                      m == "M" && y1a == y0 && x2 == x1 && x3 == x0 && y3 == y1;
    // The order of the branches matters. Rectangles are sorted out first, then the dashed rule, so
    // that neither can be taken for a series. The last branch knows a series only by what it is
    // not: an unfilled stroke in none of the colours of grid, zero line and frame. A change of
    // those colours in the chart has to be repeated here.
    if (rect && style.find("fill:none") != std::string::npos && style.find("stroke:rgb(0%,0%,0%)") != std::string::npos)
      p.frames.push_back({x0, y0, x1, y1});
    else if (rect && style.find("fill:rgb(") != std::string::npos)
      p.swatches.push_back({x0, y0, x1, y1});
    else if (style.find("stroke-dasharray") != std::string::npos)
      p.separatorX = x0;
    else if (style.find("fill:none") != std::string::npos && style.find("stroke:rgb(") != std::string::npos &&
             style.find("stroke:rgb(85%,85%,85%)") == std::string::npos &&
             style.find("stroke:rgb(30%,30%,30%)") == std::string::npos &&
             style.find("stroke:rgb(0%,0%,0%)") == std::string::npos)
      p.seriesPaths.push_back(d);  // not a grid line, the zero line or a frame
  }
  return p;
}

// The comparisons are strict, so a point on the border does not count as inside.
bool inside(const ChartPicture::Rect& r, double x, double y) { return x > r.x0 && x < r.x1 && y > r.y0 && y < r.y1; }

// Two rectangles overlap when their extents do on both axes. Touching edges do not count: for
// 0..18 and 18..36 the test 18 < 18 is false.
bool overlap(const ChartPicture::Rect& a, const ChartPicture::Rect& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

TEST(ChartCommand, TextAndLegendsStayOffThePlotsAtEverySize) {
  const std::string scheme = quote(writeScheme(lepelletierSixSpeed(), "lep.dat"));
  for (const auto& [w, h] : {std::pair{400, 320}, std::pair{960, 720}, std::pair{1920, 1080}}) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    SCOPED_TRACE(size);
    const std::string out = test_support::scratchDirectory() + "chart" + size + ".svg";
    const CommandRun r = vesk("--chart " + scheme + " --elements 'h b c C1 C2 C3' --size " + size + " --out " + quote(out));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto svg = platform::readWholeFile(out);
    ASSERT_TRUE(svg);
    const ChartPicture p = readChart(*svg);
    // These counts keep the loops below from passing on an empty picture: without frames or glyphs
    // there would be nothing to compare.
    ASSERT_EQ(p.frames.size(), 2u);
    ASSERT_GT(p.glyphs.size(), 100u);
    for (const auto& [x, y] : p.glyphs) {
      // An origin is the left end of a glyph's baseline, so room is needed to its right and above
      // it. At 400 x 320, x may reach 396 and y must be greater than 4, while y = 320 still
      // passes.
      ASSERT_TRUE(x >= 0 && x <= w - 4 && y > 4 && y <= h) << x << "," << y;  // nothing clipped, the title neither
      for (const auto& f : p.frames) ASSERT_FALSE(inside(f, x, y)) << x << "," << y;
    }
    for (std::size_t i = 0; i < p.swatches.size(); ++i) {
      for (const auto& f : p.frames) EXPECT_FALSE(overlap(f, p.swatches[i]));
      // Starting from i + 1 takes each pair once and never compares a swatch with itself.
      for (std::size_t j = i + 1; j < p.swatches.size(); ++j) EXPECT_FALSE(overlap(p.swatches[i], p.swatches[j]));
    }
    // The forward gears are joined, the reverse gear (ThTcC2, last) stands apart: no
    // segment of a series crosses the rule before it.
    ASSERT_GT(p.separatorX, 0);
    ASSERT_FALSE(p.seriesPaths.empty());
    for (const std::string& d : p.seriesPaths) {
      std::istringstream in(d);
      std::string op;
      double x = 0, y = 0, last = -1;
      // The path is read as triples of letter, x and y. M moves without drawing, so only the ends
      // of an L segment have to lie on the same side of the rule. With the rule at 300, a line
      // from 250 to 280 passes and one from 280 to 320 fails.
      while (in >> op >> x >> y) {
        if (op == "L") {
          ASSERT_EQ(last < p.separatorX, x < p.separatorX) << d;
        }
        last = x;
      }
    }
  }
}

TEST(ChartCommand, PngOfTheStatedSize) {
  const std::string out = test_support::scratchDirectory() + "simpson.png";
  const CommandRun r =
      vesk("--chart " + quote(writeScheme(simpsonThreeSpeed(), "simpson.dat")) + " --size 640x480 --out " + quote(out));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto png = platform::readWholeFile(out);
  ASSERT_TRUE(png);
  // The bytes read below end at offset 23: 8 of signature, 4 of chunk length, 4 of chunk name, 4
  // of width and 4 of height.
  ASSERT_GT(png->size(), 24u);
  EXPECT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png->substr(12, 4), "IHDR");
  // PNG stores its numbers with the high byte first: 640 is 00 00 02 80, so 2 * 256 + 128. The
  // casts matter where char is signed, since 0x80 would otherwise be widened to -128 and spoil the
  // higher bits.
  const auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>((*png)[at]) << 24) | (static_cast<unsigned char>((*png)[at + 1]) << 16) |
           (static_cast<unsigned char>((*png)[at + 2]) << 8) | static_cast<unsigned char>((*png)[at + 3]);
  };
  EXPECT_EQ(be32(16), 640u);
  EXPECT_EQ(be32(20), 480u);
}

TEST(ChartCommand, BadLines) {
  const std::string scheme = quote(writeScheme(simpsonThreeSpeed(), "simpson.dat"));
  const std::string dir = test_support::scratchDirectory();
  // Unlike --sequences, this command cannot do without --out, and the ending of that name has to
  // be .svg or .png. The unwritable directory is tried with both endings, so a failed write must
  // be reported for either format.
  const struct {
    std::string arguments;
    int status;
    const char* message;
  } cases[] = {
      {"--help", 0, ""},
      {scheme, 1, "--out"},
      {scheme + " --out " + quote(dir + "chart.pdf"), 1, ".svg or .png"},
      {scheme + " --size 100x100 --out " + quote(dir + "c.svg"), 1, "--size"},
      {scheme + " --size big --out " + quote(dir + "c.svg"), 1, "--size"},
      {scheme + " --out " + quote(dir + "no/such/dir/c.svg"), 1, "cannot write"},
      {scheme + " --out " + quote(dir + "no/such/dir/c.png"), 1, "cannot write"},
      {scheme + " --elements 'b z' --out " + quote(dir + "c.svg"), 2, "z"},
      {quote(writeScheme(fourSetEightSpeed(), "four.dat")) + " --out " + quote(dir + "c.svg"), 3, "31 modes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CommandRun r = vesk("--chart " + c.arguments);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST(ChartCommand, TheExecutableDoesNotNeedTheDrawingLibrary) {
  const CommandRun r = test_support::runCommand("readelf -d " + quote(VESK_EXECUTABLE));
  ASSERT_EQ(r.status, 0) << r.err;
  // The dynamic section names the libraries loaded at start as NEEDED entries. Finding at least
  // one shows that the list was really printed; on an empty output the three checks for absent
  // names would pass for nothing.
  EXPECT_NE(r.out.find("NEEDED"), std::string::npos);
  EXPECT_EQ(r.out.find("cairo"), std::string::npos);
  EXPECT_EQ(r.out.find("libX11"), std::string::npos);
  EXPECT_EQ(r.out.find("fontconfig"), std::string::npos);
}

TEST(ReportCommand, PowerTableFollowsTheReport) {
  const std::string scheme = quote(writeScheme(simpsonThreeSpeed(), "simpson.dat"));
  const CommandRun plain = vesk("--report " + scheme);
  const CommandRun power = vesk("--report " + scheme + " --power");
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(power.status, 0) << power.err;
  // rfind with position 0 matches only at the very start. The check is fatal because the substr
  // below takes everything after the plain report to be the power table.
  ASSERT_EQ(power.out.rfind(plain.out, 0), 0u) << "the report itself is unchanged";
  const std::string table = power.out.substr(plain.out.size());
  EXPECT_EQ(table.rfind("\nПотоки мощности: мощность на входе O равна 1", 0), 0u) << table;
  EXPECT_NE(table.find("Режим  1  TaC2  i =    3.0000"), std::string::npos) << table;
}
