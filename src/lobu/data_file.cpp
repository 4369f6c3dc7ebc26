// A JSON data file of lobu read through the parser's event interface, so that every
// fault, a number beyond double range included, comes back with its place instead of an
// exception; then its fields one by one, the dialogue's checks and the search's
// obstacles. Also the outcome of a search as JSON.
#include "lobu/data_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "common/cp866.h"
#include "lobu/report.h"

namespace lobu {

using namespace cp866::literals;
using Json = nlohmann::json;

// This text is matched by hand to knownField, kRealFields and kRackFields. A field added to one of
// them must be added to the others too, or it is refused as unknown or never read.
const char* const kDataFileFields =
    "  \"controlExample\": true   the control example, and no other field; or all of:\n"
    "  \"name\"                   text, at most 40 characters of code page 866\n"
    "  \"NRAD\"                   row number, a whole number (only shown)\n"
    "  \"M\"                      module (mm)\n"
    "  \"K\"                      row parameter, -6.0 to -1.2\n"
    "  \"DELK\"                   admissible deviation of K, at most 0.5\n"
    "  \"DF1MIN\"                 least root diameter of the sun (mm)\n"
    "  \"DF2MAX\"                 greatest size of the ring (mm)\n"
    "  \"DF4MIN\"                 least root diameter of the planet (mm)\n"
    "  \"AKX\"                    planet shift / sun shift (taken as its absolute value)\n"
    "  \"DELTA\"                  least room between planet tips, mm (absolute value)\n"
    "  \"standardRack\": true     EMIN 1.2 and the rack 20, 1.0, 0.25; or all of:\n"
    "  \"EMIN\"                   least contact ratio\n"
    "  \"ALFA\", \"HA\", \"CF\"       rack angle (degrees), addendum and clearance coefficients\n";

namespace {

// Printable ASCII as it is, every other byte as \xNN: bytes of the file quoted in a
// message never reach the terminal raw.
std::string escaped(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    // Through unsigned char, a byte such as 0xD0 gives the indexes 13 and 0, hence \xD0. As a
    // signed char it would be negative and index before the table.
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x20 && b < 0x7f) {
      out += ch;
    } else {
      out += "\\x";
      out += hex[b >> 4];
      out += hex[b & 15];
    }
  }
  return out;
}

// One value of the top-level object: a scalar as it was read, or a note that it was an
// object or array.
struct Value {
  Json scalar;
  // Set as soon as an object or array opens as the field's value. Its contents are dropped, and
  // `scalar` stays null.
  bool composite = false;
};

// Collects the fields of one top-level object; anything else is a fault with its place.
class FieldCollector : public nlohmann::json_sax<Json> {
 public:
  // Only a view of the text is kept, for placeOf, so the text must outlive the collector.
  explicit FieldCollector(std::string_view text) : text_(text) {}

  std::map<std::string, Value> fields;
  std::string error;

  // Each handler returns true to let the parser go on and false to stop it, which also makes
  // sax_parse return false.
  bool null() override { return scalar(Json(nullptr)); }
  bool boolean(bool v) override { return scalar(Json(v)); }
  bool number_integer(number_integer_t v) override { return scalar(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return scalar(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return scalar(Json(v)); }
  bool string(string_t& v) override { return scalar(Json(v)); }
  // JSON text has no binary values; the override is here because the interface declares it pure
  // virtual.
  bool binary(binary_t&) override { return scalar(Json(nullptr)); }
  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  // Keys inside nested values are passed over, so key_ keeps naming the top-level field. A field
  // enters the map when its value arrives, so a second "M" finds the first one there and stops the
  // parse instead of replacing it.
  bool key(string_t& k) override {
    if (depth_ > 1) return true;
    if (fields.count(k) != 0) return fail("field \"" + escaped(k) + "\" is given twice");
    key_ = k;
    return true;
  }
  // The library's own prefix and position are cut from the message, since placeOf supplies the
  // place. Syntax errors come here, and so does a number such as 1e400 that overflows a double.
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
    std::string what = ex.what();
    // "[json.exception.parse_error.101] parse error at line 3, column 7: syntax error ..."
    if (const auto close = what.find("] "); what.rfind("[json.", 0) == 0 && close != std::string::npos)
      what.erase(0, close + 2);
    // An overflow message lacks the "parse error at line" opening, so only its bracketed prefix is
    // removed and the rest stays whole.
    if (const auto colon = what.find(": "); what.rfind("parse error at line", 0) == 0 && colon != std::string::npos)
      what.erase(0, colon + 2);
    // The library's message can quote the token it stopped at, which is why it goes through
    // escaped.
    return fail(placeOf(position) + ": " + escaped(what));
  }

 private:
  bool open(bool object) {
    ++depth_;
    if (depth_ == 1 && !object) return fail("the data file must be one JSON object");
    // Only the step from depth 1 to 2 marks the field. Deeper levels belong to a value already
    // marked.
    if (depth_ == 2) fields[key_].composite = true;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }
  bool scalar(Json v) {
    // Depth 0 means that the whole text is a bare value such as 5. Scalars deeper than 1 fall
    // through and are ignored.
    if (depth_ == 0) return fail("the data file must be one JSON object");
    if (depth_ == 1) fields[key_].scalar = std::move(v);
    return true;
  }
  // The first fault is kept. The false it returns lets a handler record the fault and stop the
  // parser in one statement.
  bool fail(std::string message) {
    if (error.empty()) error = std::move(message);
    return false;
  }
  std::string placeOf(std::size_t position) const {
    const std::size_t end = std::min(position, text_.size());
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i + 1 < end; ++i) {
      if (text_[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
  }

  std::string_view text_;
  std::string key_;
  // 0 outside the value, 1 directly inside the top-level object, 2 or more inside a nested value.
  int depth_ = 0;
};

// The fields of a data set, in the order the dialogue asks for them.
const char* const kRealFields[] = {"M", "K", "DELK", "DF1MIN", "DF2MAX", "DF4MIN", "AKX", "DELTA"};
// Paired by index with rack[] in readFields, as kRealFields is with reals[]; reordering one side
// alone would put values into the wrong members.
const char* const kRackFields[] = {"EMIN", "ALFA", "HA", "CF"};

// Typed access to the collected fields. A getter that fails returns false, leaves its output as it
// was and records the first fault in `error`. The map is held by reference and must outlive the
// reader.
class FieldReader {
 public:
  explicit FieldReader(const std::map<std::string, Value>& fields) : fields_(fields) {}
  std::string error;

  bool has(const std::string& name) const { return fields_.count(name) != 0; }

  // An absent flag is no fault and leaves the caller's default. A number, a text or null in its
  // place is refused.
  bool flag(const std::string& name, bool& out) {
    if (!has(name)) return true;
    const Value& v = fields_.at(name);
    if (v.composite || !v.scalar.is_boolean()) return fail(name, "true or false is wanted");
    out = v.scalar.get<bool>();
    return true;
  }
  bool real(const std::string& name, float& out) {
    const Value* v = required(name);
    if (!v) return false;
    if (v->composite || !v->scalar.is_number()) return fail(name, "a number is wanted");
    const double x = v->scalar.get<double>();
    // A double reaches far beyond a float: 1e39 parses well but exceeds the greatest float, about
    // 3.4e38, so it is refused before the cast.
    if (!(std::fabs(x) <= std::numeric_limits<float>::max())) return fail(name, "the number is beyond single precision");
    out = static_cast<float>(x);
    return true;
  }
  bool whole(const std::string& name, std::int16_t& out) {
    const Value* v = required(name);
    if (!v) return false;
    if (v->composite || !v->scalar.is_number()) return fail(name, "a whole number is wanted");
    const double x = v->scalar.get<double>();
    // A number written 3.0 arrives as a floating value and is accepted, because it equals its
    // truncation; 3.5 is not.
    if (!v->scalar.is_number_integer() && x != std::trunc(x)) return fail(name, "a whole number is wanted");
    // The range must be tested before the cast, as converting an out-of-range double to int16_t is
    // undefined.
    if (!(x >= -32768.0 && x <= 32767.0)) return fail(name, "a whole number from -32768 to 32767 is wanted");
    out = static_cast<std::int16_t>(x);
    return true;
  }
  bool name(const std::string& field, std::string& out) {
    const Value* v = required(field);
    if (!v) return false;
    if (v->composite || !v->scalar.is_string()) return fail(field, "a text is wanted");
    const std::optional<std::string> text = cp866::fromUtf8(v->scalar.get<std::string>());
    if (!text) return fail(field, "the text holds a character that code page 866 lacks");
    for (char ch : *text)
      if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) return fail(field, "the text holds a control code");
    // Measured after the conversion, where one character is one byte. Forty Cyrillic letters fit,
    // although they take 80 bytes of UTF-8.
    if (text->size() > static_cast<std::size_t>(NAME_WIDTH)) return fail(field, "at most 40 characters");
    out = fixedWidth(*text, NAME_WIDTH);
    return true;
  }
  bool fail(const std::string& name, std::string_view what) {
    if (error.empty()) error = "field \"" + name + "\": " + std::string(what);
    return false;
  }

 private:
  // Records the "missing" fault itself, so callers only pass the failure on. The pointer leads
  // into the map and holds while the map is unchanged.
  const Value* required(const std::string& name) {
    if (!has(name)) {
      fail(name, "missing");
      return nullptr;
    }
    return &fields_.at(name);
  }
  const std::map<std::string, Value>& fields_;
};

// The match is exact, case included: "m" is not "M".
bool knownField(const std::string& name) {
  static const std::set<std::string> known = {"controlExample", "standardRack", "name", "NRAD", "M", "K", "DELK",
                                              "DF1MIN", "DF2MAX", "DF4MIN", "AKX", "DELTA", "EMIN", "ALFA", "HA", "CF"};
  return known.count(name) != 0;
}

// The fields into a data set with the keyboard's checks; the error names the field.
std::optional<DesignData> readFields(const std::map<std::string, Value>& fields, std::string& error) {
  // Unknown names are looked for before missing ones, so a misspelt "DEKL" is reported as itself
  // and not as a missing "DELK".
  FieldReader r(fields);
  for (const auto& [name, value] : fields)
    if (!knownField(name)) {
      error = "unknown field \"" + escaped(name) + "\" (lobu --help lists the fields)";
      return std::nullopt;
    }
  bool control = false, standard = false;
  if (!r.flag("controlExample", control) || !r.flag("standardRack", standard)) {
    error = r.error;
    return std::nullopt;
  }
  // The starting values serve as the result for the control example. Otherwise the reads below, or
  // the standard rack, overwrite every field a file can give.
  DesignData d = controlExample();
  if (control) {
    for (const auto& [name, value] : fields)
      if (name != "controlExample") {
        // The name needs no escaping here: it has passed knownField and is therefore plain ASCII.
        error = "field \"" + name + "\": not with \"controlExample\": true";
        return std::nullopt;
      }
    return d;
  }
  float* reals[] = {&d.M, &d.K, &d.DELK, &d.DF1MIN, &d.DF2MAX, &d.DF4MIN, &d.AKX, &d.DELTA};
  // `ok` short-circuits the reads that follow, so the error names the first faulty field in the
  // order of the dialogue.
  bool ok = r.name("name", d.NAME) && r.whole("NRAD", d.NRAD);
  for (int i = 0; ok && i < 8; ++i) ok = r.real(kRealFields[i], *reals[i]);
  float* rack[] = {&d.EMIN, &d.ALFA, &d.HA, &d.CF};
  for (int i = 0; ok && i < 4; ++i) {
    if (!standard) ok = r.real(kRackFields[i], *rack[i]);
    else if (r.has(kRackFields[i])) ok = r.fail(kRackFields[i], "not with \"standardRack\": true");
  }
  if (!ok) {
    error = r.error;
    return std::nullopt;
  }
  if (standard) {
    d.EMIN = 1.2f;
    d.ALFA = 20.0f;
    d.HA = 1.0f;
    d.CF = 0.25f;
  }
  // K is negative, so the least magnitude is the upper bound: -1.0 lies above -1.2 and fails the
  // first test, as does any positive K, while -7.0 lies below -6.0 and fails the second.
  if (d.K > -K_ABS_MIN || d.K < -K_ABS_MAX) {
    error = std::string("field \"K\":") + std::string(" Введите параметр K в пределах от -1.20 до -6.00"_cp);
    return std::nullopt;
  }
  if (d.DELK > DELK_MAX) {
    error = std::string("field \"DELK\":") + std::string(" Очень большое отклонение параметра K"_cp);
    return std::nullopt;
  }
  d.AKX = std::fabs(d.AKX);
  d.DELTA = std::fabs(d.DELTA);
  return d;
}

// The shortest decimal that reads back as `v`, as a JSON number.
Json shortest(float v) {
  // Widening 1.2f straight to double would print 1.2000000476837158. Taking the shortest digits,
  // "1.2", and parsing those as a double prints 1.2, which still reads back to the same float.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  // to_chars writes no terminator, so the string supplies one for strtod. strtod follows
  // LC_NUMERIC, which terminalCodecFromLocale sets to "C"; with a decimal comma it would stop at
  // the point.
  return Json(std::strtod(std::string(buf, r.ptr).c_str(), nullptr));
}

// Trailing blanks go and leading ones stay; a text of blanks becomes empty. The conversion is
// needed because dump throws on bytes that are not valid UTF-8.
std::string trimmedUtf8(const std::string& cp866Text) {
  std::string t = cp866Text;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return cp866::toUtf8(t);
}

}  // namespace

DataFileReading dataSetFromJson(std::string_view text) {
  DataFileReading out;
  FieldCollector collector(text);
  bool parsed = false;
  try {
    parsed = Json::sax_parse(text.begin(), text.end(), &collector);
  } catch (const std::exception& e) {  // the parser reports through the collector; this is a last guard
    if (collector.error.empty()) collector.error = e.what();
  }
  // A stopped parse leaves the map partly filled, so the fields are not read until this test has
  // passed.
  if (!parsed || !collector.error.empty()) {
    out.error = collector.error.empty() ? std::string("the data file is no JSON object") : collector.error;
    return out;
  }
  std::string error;
  std::optional<DesignData> d = readFields(collector.fields, error);
  if (!d) {
    out.error = error;
    return out;
  }
  const std::vector<std::string> obstacles = searchObstacles(*d);
  if (!obstacles.empty()) {
    // All obstacles are reported together, each without its leading blanks and joined by one
    // blank; blank lines are skipped.
    for (const std::string& line : obstacles) {
      const std::size_t text = line.find_first_not_of(' ');
      if (text == std::string::npos) continue;
      out.error += (out.error.empty() ? "" : " ") + line.substr(text);
    }
    return out;
  }
  out.data = d;
  return out;
}

std::string outcomeAsJson(const DesignData& d, const SearchOutcome& o) {
  using Ordered = nlohmann::ordered_json;
  // ordered_json keeps the order of insertion, so the assignments below fix the order of the
  // output. These keys are the names a data file uses, with the rack always written out in full.
  Ordered data;
  data["name"] = trimmedUtf8(d.NAME);
  data["NRAD"] = d.NRAD;
  const std::pair<const char*, float> values[] = {{"M", d.M},       {"K", d.K},           {"DELK", d.DELK},
                                                  {"DF1MIN", d.DF1MIN}, {"DF2MAX", d.DF2MAX}, {"DF4MIN", d.DF4MIN},
                                                  {"AKX", d.AKX},   {"DELTA", d.DELTA},   {"EMIN", d.EMIN},
                                                  {"ALFA", d.ALFA}, {"HA", d.HA},         {"CF", d.CF}};
  for (const auto& [name, v] : values) data[name] = shortest(v);
  // Made an array explicitly, so that no variants gives [] and not null. LAM below is made the
  // same way.
  Ordered variants = Ordered::array();
  // The variants are counted from 1 up to and including `count`, and so are the entries of LAM.
  for (int i = 1; i <= o.table.count; ++i) {
    const ToothVariant& v = o.table.variants[i];
    Ordered j;
    j["N"] = v.N;
    j["Z1"] = v.Z1;
    j["Z4"] = v.Z4;
    j["Z2"] = v.Z2;
    const std::pair<const char*, float> fs[] = {{"DF1", v.DF1}, {"DF4", v.DF4},   {"DF2", v.DF2},     {"K", v.K},
                                                {"X1", v.X1},   {"X4", v.X4},     {"X2", v.X2},       {"DA1", v.DA1},
                                                {"DA4", v.DA4}, {"DA2", v.DA2},   {"DK", v.DK},       {"E14", v.E14},
                                                {"E42", v.E42}, {"ALW14", v.ALW14}, {"AW", v.AW},     {"ALW2", v.ALW2}};
    for (const auto& [name, f] : fs) j[name] = shortest(f);
    Ordered lam = Ordered::array();
    for (int k = 1; k <= v.lamCount; ++k) lam.push_back(v.LAM[k]);
    j["LAM"] = lam;
    variants.push_back(j);
  }
  Ordered doc;
  doc["data"] = data;
  doc["variants"] = variants;
  // The "diagnosis" key is always present: null when there are variants, otherwise the code and
  // the report lines that explain it.
  if (o.table.count > 0) {
    doc["diagnosis"] = nullptr;
  } else {
    Ordered diagnosis;
    diagnosis["code"] = o.diagnosis;
    Ordered lines = Ordered::array();
    for (const std::string& line : reportNoVariants(o.diagnosis, d, o.bounds)) lines.push_back(trimmedUtf8(line));
    diagnosis["report"] = lines;
    doc["diagnosis"] = diagnosis;
  }
  return doc.dump(2) + "\n";
}

}  // namespace lobu
