// The machine-readable results: the table of fields and its two writers.
//
// A new figure is one row of kFields and, when it needs one, a value function above it;
// both writers take every row as it comes, so the JSON keys and the CSV columns stay the
// same list.
#include "batch/result_formats.h"

#include <nlohmann/json.hpp>

#include "analysis/analysis_records.h"
#include "analysis/power_flow.h"
#include "common/cp866.h"
#include "common/numfmt.h"

using namespace scheme;
using namespace analysis;

namespace batch {

namespace {

using Json = nlohmann::ordered_json;

// One datum of a field: a real, a whole number, a yes or no (in `whole`), a text
// (UTF-8), or nothing and why.
struct Datum {
  enum class Kind { Real, Whole, Flag, Text, Missing };
  Kind kind = Kind::Missing;
  float real = 0.0f;
  long whole = 0;
  std::string text;  // the text, or the reason of a missing datum
};

Datum realDatum(float x) { return {Datum::Kind::Real, x, 0, {}}; }
Datum wholeDatum(long n) { return {Datum::Kind::Whole, 0.0f, n, {}}; }
Datum flagDatum(bool yes) { return {Datum::Kind::Flag, 0.0f, yes ? 1 : 0, {}}; }
Datum textDatum(std::string s) { return {Datum::Kind::Text, 0.0f, 0, std::move(s)}; }
Datum missing(const char* reason) { return {Datum::Kind::Missing, 0.0f, 0, reason}; }

// Why a number is missing: the texts the report prints in its place, or a blank cell.
constexpr const char* UNDEFINED_RATIO = "undefined-ratio";  // the denominator is zero
constexpr const char* STOP_OF_X = "stop-of-x";              // " Stop X ": the output stands
constexpr const char* NOT_COMPUTED = "not-computed";        // the ratio was undefined
constexpr const char* NO_PLANET_SPEED_REASON = "no-planet-speed";  // |k| = 1
constexpr const char* LAST_MODE = "last-mode";              // no next mode for a step
constexpr const char* NO_STEP = "no-step";                  // signs differ, a zero, or 1
constexpr const char* NO_TERMS = "no-terms";
constexpr const char* TOO_LONG = "too-long";                // more than 490 characters

// Whose values a field holds: one datum, or one datum per member.
enum class Members { One, Elements, Mechanisms, Planetary, Engaged };
// A mode field has a value for every mode; a study field one for the whole study (JSON
// writes it once, CSV in every row).
enum class Scope { Mode, Study };

struct Field {
  const char* name;
  Scope scope;
  Members members;
  Datum (*value)(const StudyResults& s, int mode, int member);  // member from 1
};

std::string utf8(std::string_view cp866Text) { return cp866::toUtf8(cp866Text); }

std::string trimmed(std::string_view cp866Text) {
  while (!cp866Text.empty() && cp866Text.back() == BLANK) cp866Text.remove_suffix(1);
  return utf8(cp866Text);
}

std::string engagedLabel(const StudyResults& s, int mode, int e) {
  return trimmed({s.results.records.engagedLabels.data() + 8 * (mode - 1) + 2 * (e - 1), 2});
}

std::string elementLabel(const StudyResults& s, int element) {
  if (element < 1 || element > ELEMENT_LABEL_PLACES) return {};
  return trimmed({s.results.records.elementLabels.data() + 2 * (element - 1), 2});
}

bool undefined(const StudyResults& s, int mode) { return ratioUndefined(s.results.modeRatio[mode]); }

// ---- the values -----------------------------------------------------------------------

Datum modeNumber(const StudyResults&, int mode, int) { return wholeDatum(mode); }

Datum engaged(const StudyResults& s, int mode, int e) { return textDatum(engagedLabel(s, mode, e)); }

Datum ratio(const StudyResults& s, int mode, int) {
  const float r = s.results.modeRatio[mode];
  if (ratioUndefined(r)) return missing(UNDEFINED_RATIO);
  if (r == 0.0f) return missing(STOP_OF_X);
  return realDatum(r);
}

// The step to the next mode of the list, as the report's main table works it out: an
// undefined ratio is a marker, not a ratio, so no step leads to it or from it.
Datum ratioStep(const StudyResults& s, int mode, int) {
  if (mode >= s.results.analysedModeCount) return missing(LAST_MODE);
  if (undefined(s, mode) || undefined(s, mode + 1)) return missing(UNDEFINED_RATIO);
  const float r1 = s.results.modeRatio[mode], r2 = s.results.modeRatio[mode + 1];
  float step = 0.0f;
  if (r1 > 0.0f && r2 > 0.0f) step = r1 / r2;
  if (r1 < 0.0f && r2 < 0.0f) step = r2 / r1;
  if (step == 0.0f || step == 1.0f) return missing(NO_STEP);
  return realDatum(step);
}

Datum efficiency(const StudyResults& s, int mode, int) { return realDatum(s.results.modeEfficiency[mode]); }

Datum formula(const StudyResults& s, int mode, int) {
  const int length = s.results.expressionLength[mode];
  if (length == -2) return missing(TOO_LONG);
  if (length <= 0) return missing(NO_TERMS);
  const auto& text = s.results.records.expressions[mode];
  const auto used = static_cast<std::size_t>(length) < text.size() ? static_cast<std::size_t>(length) : text.size();
  return textDatum(trimmed({text.data(), used}));
}

Datum speed(const StudyResults& s, int mode, int element) {
  if (undefined(s, mode)) return missing(NOT_COMPUTED);
  return realDatum(s.results.records.speeds[mode].w[element]);
}

Datum mechanismTorque(const StudyResults& s, int mode, int p) {
  if (undefined(s, mode)) return missing(NOT_COMPUTED);
  return realDatum(s.results.records.torques[mode][p]);
}

Datum supportTorque(const StudyResults& s, int mode, int e) {
  if (undefined(s, mode)) return missing(NOT_COMPUTED);
  return realDatum(s.results.supportTorque[mode][e]);
}

Datum planetSpeed(const StudyResults& s, int mode, int j) {
  if (undefined(s, mode)) return missing(NOT_COMPUTED);
  const float v = s.results.planetSpeed[mode][j];
  if (v == NO_PLANET_SPEED) return missing(NO_PLANET_SPEED_REASON);
  return realDatum(v);
}

Datum parkingElement(const StudyResults& s, int, int e) {
  const ParkingRecommendation& park = s.results.records.parking;
  if (park.candidate == 0) return missing(NOT_COMPUTED);
  return textDatum(elementLabel(s, park.elements[e]));
}

Datum parkingSum(const StudyResults& s, int, int) { return realDatum(s.results.records.parking.bestSum); }
Datum speedSquareSum(const StudyResults& s, int, int) { return realDatum(s.results.records.parking.totalSum); }

// ---- the power flow (input power 1, analysis/power_flow.h) ---------------------------

constexpr const char* NO_POWER = "no-power";  // the output stands or the ratio is undefined

const ModePowerFlow& powerFlow(const StudyResults& s, int mode) { return s.results.records.powerFlows[mode]; }

Datum memberPower(const StudyResults& s, int mode, int p, int member) {
  const ModePowerFlow& flow = powerFlow(s, mode);
  if (!flow.transmits) return missing(NO_POWER);
  return realDatum(flow.mechanisms[p].power[member]);
}
Datum powerOfI(const StudyResults& s, int mode, int p) { return memberPower(s, mode, p, 1); }
Datum powerOfII(const StudyResults& s, int mode, int p) { return memberPower(s, mode, p, 2); }
Datum powerOfIII(const StudyResults& s, int mode, int p) { return memberPower(s, mode, p, 3); }

Datum meshingPower(const StudyResults& s, int mode, int j) {
  const ModePowerFlow& flow = powerFlow(s, mode);
  if (!flow.transmits) return missing(NO_POWER);
  return realDatum(flow.mechanisms[s.topology.planetaryMechanisms[j]].meshing);
}

Datum circulatingPower(const StudyResults& s, int mode, int) {
  const ModePowerFlow& flow = powerFlow(s, mode);
  return flow.transmits ? realDatum(flow.circulating) : missing(NO_POWER);
}

// Whether the largest member power exceeds the input power (beyond CIRCULATION_TOLERANCE).
Datum powerCirculates(const StudyResults& s, int mode, int) {
  const ModePowerFlow& flow = powerFlow(s, mode);
  return flow.transmits ? flagDatum(flow.circulates) : missing(NO_POWER);
}

Datum efficiencyEstimate(const StudyResults& s, int mode, int) {
  const ModePowerFlow& flow = powerFlow(s, mode);
  return flow.transmits ? realDatum(flow.estimatedEfficiency) : missing(NO_POWER);
}

// Everything that is written, in order.
constexpr Field kFields[] = {
    {"mode", Scope::Mode, Members::One, modeNumber},
    {"engaged", Scope::Mode, Members::Engaged, engaged},
    {"ratio", Scope::Mode, Members::One, ratio},
    {"ratioStep", Scope::Mode, Members::One, ratioStep},
    {"efficiency", Scope::Mode, Members::One, efficiency},
    {"formula", Scope::Mode, Members::One, formula},
    {"speeds", Scope::Mode, Members::Elements, speed},
    {"mechanismTorques", Scope::Mode, Members::Mechanisms, mechanismTorque},
    {"supportTorques", Scope::Mode, Members::Engaged, supportTorque},
    {"planetSpeeds", Scope::Mode, Members::Planetary, planetSpeed},
    {"memberPowersI", Scope::Mode, Members::Mechanisms, powerOfI},
    {"memberPowersII", Scope::Mode, Members::Mechanisms, powerOfII},
    {"memberPowersIII", Scope::Mode, Members::Mechanisms, powerOfIII},
    {"meshingPowers", Scope::Mode, Members::Planetary, meshingPower},
    {"circulatingPower", Scope::Mode, Members::One, circulatingPower},
    {"circulates", Scope::Mode, Members::One, powerCirculates},
    {"efficiencyEstimate", Scope::Mode, Members::One, efficiencyEstimate},
    {"recommendedParking", Scope::Study, Members::Engaged, parkingElement},
    {"parkingSpeedSquares", Scope::Study, Members::One, parkingSum},
    {"forwardSpeedSquares", Scope::Study, Members::One, speedSquareSum},
};

// ---- members --------------------------------------------------------------------------

int memberCount(const StudyResults& s, Members members) {
  switch (members) {
    case Members::One: return 1;
    case Members::Elements: return s.topology.elementCount;
    case Members::Mechanisms: return s.topology.mechanismCount;
    case Members::Planetary: return s.topology.planetaryCount;
    case Members::Engaged: return s.topology.engagedPerMode;
  }
  return 0;
}

// A link by its letter, a clutch as "C" and its letter.
std::string elementName(const SchemeTopology& t, int element) {
  const char letter = t.elementLetters[element];
  return (element > t.linkCount ? "C" : "") + utf8({&letter, 1});
}

std::string memberKey(const StudyResults& s, Members members, int m) {
  const SchemeTopology& t = s.topology;
  switch (members) {
    case Members::Elements: return elementName(t, m);
    case Members::Mechanisms: {
      const char name = mechanismName(t, m);
      return utf8({&name, 1});
    }
    case Members::Planetary: {
      const char name = mechanismName(t, t.planetaryMechanisms[m]);
      return utf8({&name, 1});
    }
    case Members::One:
    case Members::Engaged: break;
  }
  return std::to_string(m);
}

// ---- JSON ---------------------------------------------------------------------------

// The document is written as it goes, in the layout of nlohmann's dump(2): nlohmann's
// own serializer writes every scalar (numbers, string escapes), the braces, keys,
// commas and indents are written here. No tree of values is built.
class JsonStream {
 public:
  explicit JsonStream(std::string& out)
      : out_(out), serializer_(nlohmann::detail::output_adapter<char, std::string>(out), ' ') {}

  void beginObject() { open('{', true); }
  void beginArray() { open('[', false); }
  void end() {
    const Level level = levels_.back();
    levels_.pop_back();
    if (!level.empty) {
      out_ += '\n';
      indent();
    }
    out_ += level.object ? '}' : ']';
  }
  void key(const std::string& name) {
    newMember();
    scalar(Json(name));
    out_ += ": ";
    afterKey_ = true;
  }
  void value(const Json& scalarValue) {
    beforeValue();
    scalar(scalarValue);
  }

 private:
  struct Level {
    bool object;
    bool empty;
  };
  void open(char bracket, bool object) {
    beforeValue();
    out_ += bracket;
    levels_.push_back({object, true});
  }
  void beforeValue() {
    if (afterKey_) afterKey_ = false;
    else if (!levels_.empty()) newMember();
  }
  void newMember() {
    out_ += levels_.back().empty ? "\n" : ",\n";
    levels_.back().empty = false;
    indent();
  }
  void indent() { out_.append(2 * levels_.size(), ' '); }
  void scalar(const Json& v) { serializer_.dump(v, true, false, 2, 0); }

  std::string& out_;
  nlohmann::detail::serializer<Json> serializer_;
  std::vector<Level> levels_;
  bool afterKey_ = false;
};

Json datumJson(const Datum& d) {
  switch (d.kind) {
    case Datum::Kind::Real: return Json(numfmt::shortestRealAsDouble(d.real));
    case Datum::Kind::Whole: return Json(d.whole);
    case Datum::Kind::Flag: return Json(d.whole != 0);
    case Datum::Kind::Text: return Json(d.text);
    case Datum::Kind::Missing: break;
  }
  return Json();
}

// Keys in the order first given; a key given again takes the later value in its first
// place, as an ordered JSON object does (two mechanisms may bear one name).
template <typename T>
void putKeyed(std::vector<std::pair<std::string, T>>& into, std::string key, T value) {
  for (auto& entry : into)
    if (entry.first == key) {
      entry.second = std::move(value);
      return;
    }
  into.emplace_back(std::move(key), std::move(value));
}

// The field under its name and, when data are missing, their reasons under
// name + "Reason": one reason for the whole field when every member lacks its datum for
// the same reason, otherwise one per member that lacks it.
void putField(JsonStream& into, const Field& field, const StudyResults& s, int mode) {
  const std::string reasonKey = std::string(field.name) + "Reason";
  if (field.members == Members::One) {
    const Datum d = field.value(s, mode, 1);
    into.key(field.name);
    into.value(datumJson(d));
    if (d.kind == Datum::Kind::Missing) {
      into.key(reasonKey);
      into.value(Json(d.text));
    }
    return;
  }
  const int count = memberCount(s, field.members);
  std::vector<Datum> data;
  for (int m = 1; m <= count; ++m) data.push_back(field.value(s, mode, m));
  bool allMissing = count > 0;
  for (const Datum& d : data)
    allMissing = allMissing && d.kind == Datum::Kind::Missing && d.text == data.front().text;
  into.key(field.name);
  if (allMissing) {
    into.value(Json());
    into.key(reasonKey);
    into.value(Json(data.front().text));
    return;
  }
  std::vector<std::pair<std::string, std::string>> reasons;
  if (field.members == Members::Engaged) {
    into.beginArray();
    for (int m = 1; m <= count; ++m) {
      const Datum& d = data[static_cast<std::size_t>(m - 1)];
      into.value(datumJson(d));
      if (d.kind == Datum::Kind::Missing) putKeyed(reasons, memberKey(s, field.members, m), d.text);
    }
    into.end();
  } else {
    std::vector<std::pair<std::string, const Datum*>> values;
    for (int m = 1; m <= count; ++m) {
      const Datum& d = data[static_cast<std::size_t>(m - 1)];
      const std::string key = memberKey(s, field.members, m);
      putKeyed(values, key, &d);
      if (d.kind == Datum::Kind::Missing) putKeyed(reasons, key, d.text);
    }
    into.beginObject();
    for (const auto& [key, d] : values) {
      into.key(key);
      into.value(datumJson(*d));
    }
    into.end();
  }
  if (reasons.empty()) return;
  into.key(reasonKey);
  into.beginObject();
  for (const auto& [key, reason] : reasons) {
    into.key(key);
    into.value(Json(reason));
  }
  into.end();
}

// ---- CSV ----------------------------------------------------------------------------

std::string csvCell(const std::string& text, CsvStyle style) {
  const char special[] = {style.separator, '"', '\r', '\n', '\0'};
  const bool quote = text.find_first_of(special) != std::string::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? "\"\"" : std::string(1, c);
  return out + "\"";
}

std::string csvDatum(const Datum& d, CsvStyle style) {
  switch (d.kind) {
    case Datum::Kind::Real: {
      std::string number = numfmt::shortestReal(d.real);
      if (style.decimalComma)
        if (const auto point = number.find('.'); point != std::string::npos) number[point] = ',';
      return number;
    }
    case Datum::Kind::Whole:
    case Datum::Kind::Flag: return std::to_string(d.whole);  // 1 or 0 for a flag: a number in every locale
    case Datum::Kind::Text: return csvCell(d.text, style);
    case Datum::Kind::Missing: break;
  }
  return {};
}

void csvRow(std::string& out, const std::vector<std::string>& cells, CsvStyle style) {
  for (std::size_t c = 0; c < cells.size(); ++c) {
    if (c > 0) out += style.separator;
    out += cells[c];
  }
  out += '\n';
}

}  // namespace

std::optional<ResultFormat> resultFormatNamed(std::string_view name) {
  if (name == "text") return ResultFormat::Text;
  if (name == "json") return ResultFormat::Json;
  if (name == "csv") return ResultFormat::Csv;
  return std::nullopt;
}

std::string studyResultsJson(const StudyResults& s) {
  std::string out;
  JsonStream doc(out);
  doc.beginObject();
  std::string title(s.entry.title.begin(), s.entry.title.end());
  doc.key("title");
  doc.value(Json(trimmed(title)));
  doc.key("elements");
  doc.beginArray();
  for (int j = 1; j <= s.topology.elementCount; ++j) doc.value(Json(elementName(s.topology, j)));
  doc.end();
  doc.key("mechanisms");
  doc.beginArray();
  for (int p = 1; p <= s.topology.mechanismCount; ++p) doc.value(Json(memberKey(s, Members::Mechanisms, p)));
  doc.end();
  for (const Field& field : kFields)
    if (field.scope == Scope::Study) putField(doc, field, s, 0);
  doc.key("modes");
  doc.beginArray();
  for (int i = 1; i <= s.results.analysedModeCount; ++i) {
    doc.beginObject();
    for (const Field& field : kFields)
      if (field.scope == Scope::Mode) putField(doc, field, s, i);
    doc.end();
  }
  doc.end();
  doc.end();
  return out + "\n";
}

std::string studyResultsCsv(const StudyResults& s, CsvStyle style) {
  std::vector<std::string> header;
  for (const Field& field : kFields) {
    if (field.members == Members::One) {
      header.push_back(field.name);
      continue;
    }
    for (int m = 1; m <= memberCount(s, field.members); ++m)
      header.push_back(csvCell(std::string(field.name) + "." + memberKey(s, field.members, m), style));
  }
  std::string out;
  csvRow(out, header, style);
  for (int i = 1; i <= s.results.analysedModeCount; ++i) {
    std::vector<std::string> cells;
    for (const Field& field : kFields)
      for (int m = 1; m <= memberCount(s, field.members); ++m)
        cells.push_back(csvDatum(field.value(s, field.scope == Scope::Mode ? i : 0, m), style));
    csvRow(out, cells, style);
  }
  return out;
}

}  // namespace batch
