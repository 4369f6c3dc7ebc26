// JSON -> binary -> JSON, compared field by field with the text it started from.
#include "json_round_trip.h"

#include <bit>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "common/printable.h"
#include "formats/scheme_json.h"

namespace test_support {

namespace {

using Json = nlohmann::ordered_json;
using formats::schemeFileFromJson;
using formats::schemeJsonFromFile;

// Narrowing both numbers to float lets two decimal spellings of one value match, so -2.086 equals
// a longer expansion that rounds to the same float. Comparing bits still tells 0.0 from -0.0.
std::uint32_t floatBits(const Json& v) { return std::bit_cast<std::uint32_t>(static_cast<float>(v.get<double>())); }

// The values of one slot of the text that the written JSON must give again; a key the
// writer left out held its usual value, which the byte comparison covers.
std::string slotFault(const Json& given, const Json& written) {
  // Letters have no usual value to fall back on here: one that was given and is missing from the
  // written slot is a fault.
  for (const char* key : {"firstLink", "secondLink", "carrier", "clutch"})
    if (given.contains(key) && (!written.contains(key) || written[key] != given[key])) return key;
  for (const char* key : {"k", "efficiency"})
    if (given.contains(key) && written.contains(key) && floatBits(given[key]) != floatBits(written[key])) return key;
  // A missing tooth count reads as 0, so a given 0 may be left out but a given 30 may not.
  for (const char* key : {"z1", "z2"})
    if (given.contains(key) && written.value(key, Json(0)) != given[key]) return key;
  return {};
}

// Returns the first difference found, or an empty string when there is none.
std::string valuesFault(const Json& given, const Json& written) {
  if (given.contains("title")) {
    std::string title = given["title"].get<std::string>();
    while (!title.empty() && title.back() == ' ') title.pop_back();
    if (written["title"] != title) return "title";
  }
  if (written["entry"] != given.value("entry", Json("k"))) return "entry";
  // Presence must agree before the values are compared, so neither side is indexed for a key it
  // lacks.
  if (given.contains("mechanismNames") != written.contains("mechanismNames") ||
      (given.contains("mechanismNames") && given["mechanismNames"] != written["mechanismNames"]))
    return "mechanismNames";
  for (const Json& slot : given["slots"]) {
    // A slot holding only numbers, such as k alone, may disappear in writing; one with a carrier
    // or clutch key may not.
    const bool links = slot.contains("carrier") || slot.contains("clutch");
    const Json* found = nullptr;
    // Slots are paired by their number, so the written order does not matter.
    for (const Json& w : written["slots"])
      if (w["slot"] == slot["slot"]) found = &w;
    if (!found && links) return "slot " + slot["slot"].dump() + " is gone";
    if (found)
      if (const std::string key = slotFault(slot, *found); !key.empty()) return "slot " + slot["slot"].dump() + ": " + key;
  }
  return {};
}

}  // namespace

// A refused text is no fault in itself, provided its message is neither empty nor changed by
// printableText.
JsonRoundTrip checkJsonRoundTrip(std::string_view text) {
  JsonRoundTrip r;
  const auto bytes = schemeFileFromJson(text, r.error);
  r.read = bytes.has_value();
  if (!r.read) {
    if (r.error.empty()) r.fault = "refused without a message";
    if (r.error != common::printableText(r.error)) r.fault = "a control code in the message: " + r.error;
    return r;
  }
  const std::string json = schemeJsonFromFile(*bytes);
  std::string error;
  const auto back = schemeFileFromJson(json, error);
  // Bytes are compared before values, because slotFault passes over an omitted k or efficiency and
  // relies on this check.
  if (!back) r.fault = "its own JSON is refused: " + error + "\n" + json;
  else if (*back != *bytes) r.fault = "its own JSON gives other bytes\n" + json;
  else if (const std::string field = valuesFault(Json::parse(text), Json::parse(json)); !field.empty())
    r.fault = "the JSON written back differs in " + field + "\n" + json;
  return r;
}

}  // namespace test_support
