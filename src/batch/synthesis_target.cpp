// Target files: nlohmann-json's document checked field by field.
#include "batch/synthesis_target.h"

#include <nlohmann/json.hpp>
#include <set>

namespace batch {
namespace {

using nlohmann::json;

// Thrown by the checking helpers below and caught only in targetFromJson, which turns its text
// into the error. The helpers test a value's type before get, because the library's own type
// exception is not a Fault and would pass that catch.
struct Fault {
  std::string text;
};

// Integers are taken as well as fractions, so 3 and 3.0 are equally good ratios; the string "3" is
// not.
double number(const json& doc, const std::string& place) {
  if (!doc.is_number()) throw Fault{place + ": not a number"};
  return doc.get<double>();
}

// The value must be written as an integer: 3.0 is refused although it is whole. The range test
// runs on the long long, before the narrowing to int.
int whole(const json& doc, const std::string& place, int lo, int hi) {
  if (!doc.is_number_integer()) throw Fault{place + ": not a whole number"};
  const auto v = doc.get<long long>();
  if (v < lo || v > hi) throw Fault{place + ": " + std::to_string(v) + " lies outside " + std::to_string(lo) + " to " + std::to_string(hi)};
  return static_cast<int>(v);
}

// Zero is refused for either sign, and an empty array passes. Places count from 0: a reverse of
// [-3.2, 0] is reported at reverse[1].
std::vector<double> ratios(const json& doc, const std::string& place, bool positive) {
  if (!doc.is_array()) throw Fault{place + ": not an array of ratios"};
  std::vector<double> out;
  for (std::size_t i = 0; i < doc.size(); ++i) {
    const std::string at = place + "[" + std::to_string(i) + "]";
    const double r = number(doc[i], at);
    if (positive ? !(r > 0) : !(r < 0)) throw Fault{at + (positive ? ": a forward ratio is positive" : ": a reverse ratio is negative")};
    out.push_back(r);
  }
  return out;
}

// Unknown fields are errors so that a misspelt one cannot silently leave a default in force. An
// empty place means the document itself; otherwise the name is prefixed, as in brakes.mim.
void checkKeys(const json& doc, const std::string& place, const std::set<std::string>& known) {
  if (!doc.is_object()) throw Fault{(place.empty() ? std::string("the target") : place) + ": not an object"};
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (!known.count(it.key())) throw Fault{(place.empty() ? "" : place + ".") + it.key() + ": no such field"};
}

// An absent field leaves the defaults alone, and so does a missing min or max. checkKeys runs
// first, so read can rely on having an object.
template <typename Read>
void range(const json& doc, const char* name, Read read) {
  if (!doc.contains(name)) return;
  checkKeys(doc[name], name, {"min", "max"});
  read(doc[name], std::string(name));
}

// Both numbers start from 1, and columns count bytes, not characters.
std::string lineAndColumn(std::string_view text, std::size_t byte) {
  int line = 1, column = 1;
  for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') ++line, column = 1;
    else ++column;
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

std::optional<topology::Target> targetFromJson(std::string_view text, std::string& error) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    error = lineAndColumn(text, e.byte == 0 ? 0 : e.byte - 1) + ": not JSON";
    return std::nullopt;
  }
  topology::Target t;
  t.brakes = {0, 8};
  t.planetarySets = 2, t.shiftElements = 4, t.engaged = 2;
  try {
    checkKeys(doc, "", {"forward", "reverse", "tolerance", "planetarySets", "shiftElements", "engaged", "brakes",
                        "k", "singleSwap", "freeLinks", "directDrive"});
    if (!doc.contains("forward")) throw Fault{"forward: missing (the forward ratios, first gear first)"};
    t.forward = ratios(doc["forward"], "forward", true);
    if (doc.contains("reverse")) t.reverse = ratios(doc["reverse"], "reverse", false);
    if (doc.contains("tolerance")) {
      t.tolerance = number(doc["tolerance"], "tolerance");
      if (!(t.tolerance > 0 && t.tolerance < 0.5)) throw Fault{"tolerance: lies outside 0 to 0.5"};
    }
    if (doc.contains("planetarySets")) t.planetarySets = whole(doc["planetarySets"], "planetarySets", 1, 5);
    if (doc.contains("engaged")) t.engaged = whole(doc["engaged"], "engaged", 1, 4);
    if (doc.contains("shiftElements")) t.shiftElements = whole(doc["shiftElements"], "shiftElements", 2, 12);
    // Must follow the reading of shiftElements and precede that of brakes. With 4 shift elements
    // and only a min of 5 given, max is 4 and the range is refused.
    t.brakes.max = t.shiftElements;
    range(doc, "brakes", [&](const json& r, const std::string& at) {
      if (r.contains("min")) t.brakes.min = whole(r["min"], at + ".min", 0, 12);
      if (r.contains("max")) t.brakes.max = whole(r["max"], at + ".max", 0, 12);
      if (t.brakes.min > t.brakes.max) throw Fault{at + ": min exceeds max"};
    });
    range(doc, "freeLinks", [&](const json& r, const std::string& at) {
      if (r.contains("min")) t.freeLinks.min = whole(r["min"], at + ".min", 0, 2);
      if (r.contains("max")) t.freeLinks.max = whole(r["max"], at + ".max", 0, 2);
      if (t.freeLinks.min > t.freeLinks.max) throw Fault{at + ": min exceeds max"};
    });
    range(doc, "k", [&](const json& r, const std::string& at) {
      if (r.contains("min")) t.kMin = number(r["min"], at + ".min");
      if (r.contains("max")) t.kMax = number(r["max"], at + ".max");
      if (!(t.kMin < t.kMax)) throw Fault{at + ": min is not below max"};
      // Testing max alone is enough, as min has just been shown to lie below it.
      if (!(t.kMax < -1.01)) throw Fault{at + ".max: k of a simple set lies below -1 (ring over sun, negative)"};
    });
    for (const char* flag : {"singleSwap", "directDrive"})
      if (doc.contains(flag) && !doc[flag].is_boolean()) throw Fault{std::string(flag) + ": not true or false"};
    if (doc.contains("singleSwap")) t.singleSwap = doc["singleSwap"].get<bool>();
    if (doc.contains("directDrive")) t.directDrive = doc["directDrive"].get<bool>();
    // Comes last because it judges the target as a whole, with defaults and given fields together;
    // a null result lets it through.
    if (const char* fault = topology::targetFault(t)) throw Fault{fault};
  } catch (const Fault& f) {
    error = f.text;
    return std::nullopt;
  }
  return t;
}

}  // namespace batch
