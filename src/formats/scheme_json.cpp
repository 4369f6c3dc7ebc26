// Scheme file bytes <-> the JSON form, through the records of the scheme model.
//
// JSON -> bytes: the slots fill the stored member names, the grid and the per-slot
// values; a copy of the entry then goes through the derivation and the hand-over to the
// study, whose results are the derived records of the file. Bytes -> JSON: the records
// are decoded and every slot is written from its stored member names and values.
#include "formats/scheme_json.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/numfmt.h"
#include "common/printable.h"
#include "platform/files.h"
#include "scheme/scheme_files.h"
#include "scheme/scheme_model.h"
#include "common/cp866.h"

namespace formats {

using namespace scheme;

namespace {

using Json = nlohmann::ordered_json;
using common::printableText;

bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

enum class SlotKind { Empty, Planetary, Clutch };

// What a slot holds, read off its stored member names the way the scheme screen
// rebuilds its grid from them.
SlotKind kindOf(const OneBased<MemberName, 3>& names) {
  if (names[3].first == 'C' && names[3].second != BLANK) return SlotKind::Clutch;
  for (const MemberName& n : names)
    if (n.first != BLANK || n.second != BLANK) return SlotKind::Planetary;
  return SlotKind::Empty;
}

// The values a slot holds in the fields that carry no meaning for its kind (or, for k
// with tooth entry, the value the teeth give): a field at its usual value is not
// written, and a field not given takes it.
float usualK(SlotKind kind, bool byTeeth, std::int16_t z1, std::int16_t z2) {
  if (kind == SlotKind::Clutch) return 1.0f;
  if (kind == SlotKind::Planetary && byTeeth && z1 != 0)
    return static_cast<float>(z2) / static_cast<float>(z1);
  return 0.0f;
}

// ---- writing ------------------------------------------------------------------------

std::string letterText(char c) { return cp866::toUtf8(std::string_view(&c, 1)); }

Json real(float x) { return Json(numfmt::shortestRealAsDouble(x)); }

Json slotJson(const SchemeEntry& entry, int s) {
  const auto& names = entry.slotLinkNames[s];
  const SlotKind kind = kindOf(names);
  const bool byTeeth = entry.entryByTeeth == 1 && kind == SlotKind::Planetary;
  const float k = entry.parameterK[s], eta = entry.efficiency[s];
  const std::int16_t z1 = entry.teethZ1[s], z2 = entry.teethZ2[s];
  const bool writeK = (kind == SlotKind::Planetary && !byTeeth) || !sameBits(k, usualK(kind, byTeeth, z1, z2));
  const bool writeEta = kind == SlotKind::Planetary || !sameBits(eta, 0.0f);
  if (kind == SlotKind::Empty && !writeK && !writeEta && z1 == 0 && z2 == 0) return Json();

  Json j = Json::object();
  j["slot"] = s;
  if (kind != SlotKind::Empty) {
    j["firstLink"] = letterText(names[1].first);
    j["secondLink"] = letterText(names[2].first);
    if (kind == SlotKind::Planetary) j["carrier"] = letterText(names[3].first);
    else j["clutch"] = letterText(names[3].second);
  }
  if (writeK) j["k"] = real(k);
  if (byTeeth || z1 != 0) j["z1"] = z1;
  if (byTeeth || z2 != 0) j["z2"] = z2;
  if (writeEta) j["efficiency"] = real(eta);
  return j;
}

// {"a": 1, "b": "x"} on one line, blanks after the colons and commas.
std::string inlineObject(const Json& object) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : object.items()) {
    out += (first ? "" : ", ") + Json(key).dump() + ": " + value.dump();
    first = false;
  }
  return out + "}";
}

std::string trimmedTitle(const SchemeEntry& entry) {
  std::string title(entry.title.begin(), entry.title.end());
  while (!title.empty() && title.back() == BLANK) title.pop_back();
  return cp866::toUtf8(title);
}

// ---- reading ------------------------------------------------------------------------

struct Reading {
  std::string error;
  bool fail(const std::string& where, const std::string& what) {
    if (error.empty()) error = where + ": " + what;
    return false;
  }
};

// "a string", "an array", ...: what the parser found where something else was needed.
std::string typeOf(const Json& v) {
  if (v.is_number()) return "a number";
  if (v.is_null()) return "null";
  const std::string name = v.type_name();
  return (name[0] == 'a' || name[0] == 'o' ? "an " : "a ") + name;
}

// The first character of a UTF-8 text (valid, as the parser leaves it) that code page
// 866 lacks; empty when there is none.
std::string firstForeign(std::string_view utf8) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t start = i;
    const char32_t cp = cp866::detail::decodeUtf8(utf8, i);
    if (cp == 0xFFFFFFFFu || cp866::fromUnicode(cp) < 0) return std::string(utf8.substr(start, i - start));
  }
  return {};
}

// A JSON string as code page 866.
bool cp866Of(const Json& v, const std::string& where, Reading& r, std::string& out) {
  if (!v.is_string()) return r.fail(where, "must be a string, not " + typeOf(v));
  const std::string& utf8 = v.get_ref<const std::string&>();
  const auto converted = cp866::fromUtf8(utf8);
  if (!converted) return r.fail(where, "the character '" + firstForeign(utf8) + "' has no code-page-866 form");
  // The screens draw control codes as font and colour changes, and a terminal acts on
  // them: a scheme file never holds one in its texts.
  const auto control = std::find_if(converted->begin(), converted->end(), common::isControlCode);
  if (control != converted->end())
    return r.fail(where, "character " + std::to_string(control - converted->begin() + 1) + " is the control code " +
                             common::hexEscaped(std::string_view(&*control, 1)) + ", which a scheme file does not hold");
  out = *converted;
  return true;
}

// A text field of at most `capacity` code-page-866 characters (exactly, when `exact`).
bool textOf(const Json& v, const std::string& where, std::size_t capacity, bool exact, Reading& r,
            std::string& out) {
  if (!cp866Of(v, where, r, out)) return false;
  if (out.size() > capacity || (exact && out.size() != capacity))
    return r.fail(where, std::to_string(out.size()) + " characters, " + (exact ? "it must have " : "at most ") +
                             std::to_string(capacity) + (exact ? "" : " fit"));
  return true;
}

bool letterOf(const Json& v, const std::string& where, Reading& r, char& out) {
  std::string text;
  if (!cp866Of(v, where, r, text)) return false;
  if (text.size() != 1) return r.fail(where, "must be one letter, not " + v.dump());
  if (text[0] == BLANK) return r.fail(where, "must be a letter, not a blank");
  out = text[0];
  return true;
}

bool realOf(const Json& v, const std::string& where, Reading& r, float& out) {
  if (!v.is_number()) return r.fail(where, "must be a number, not " + typeOf(v));
  const double d = v.get<double>();
  const auto f = static_cast<float>(d);
  if (!std::isfinite(f)) return r.fail(where, v.dump() + " is beyond the range of a single-precision real");
  out = f;
  return true;
}

bool wholeOf(const Json& v, const std::string& where, long low, long high, Reading& r, long& out) {
  if (!v.is_number_integer()) return r.fail(where, "must be a whole number, not " + typeOf(v) +
                                                       (v.is_number() ? " with a fraction" : ""));
  // Beyond the range of a 64-bit signed number only as an unsigned one, far outside any
  // range asked for here.
  const bool huge = v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(high);
  if (huge || v.get<std::int64_t>() < low || v.get<std::int64_t>() > high)
    return r.fail(where, v.dump() + " is outside " + std::to_string(low) + ".." + std::to_string(high));
  out = static_cast<long>(v.get<std::int64_t>());
  return true;
}

bool onlyKeys(const Json& object, std::initializer_list<const char*> keys, const std::string& where,
              Reading& r) {
  for (const auto& [key, value] : object.items()) {
    bool known = false;
    for (const char* k : keys) known = known || key == k;
    if (!known) return r.fail(where, "unknown key \"" + key + "\"");
  }
  return true;
}

struct SlotValues {
  float k = 0.0f, efficiency = 0.0f;
  long z1 = 0, z2 = 0;
};

// How tooth numbers give k, said wherever a tooth number is wrong: a simple planetary
// gear has a negative k, which the teeth give through the ring's negative count.
constexpr const char* kTeethRule = "k = z2 / z1; a simple planetary gear has z2 negative, the ring's teeth";

bool readSlotValues(const Json& j, const std::string& where, SlotKind kind, bool byTeeth,
                    Reading& r, SlotValues& v) {
  const bool teethNeeded = kind == SlotKind::Planetary && byTeeth;
  for (const char* key : {"z1", "z2"}) {
    long& z = key[1] == '1' ? v.z1 : v.z2;
    if (j.contains(key)) {
      if (!wholeOf(j[key], where + ": " + key, -32768, 32767, r, z)) {
        if (teethNeeded) r.error += std::string(" (") + kTeethRule + ")";
        return false;
      }
    } else if (teethNeeded) {
      return r.fail(where, std::string("\"") + key + "\" is missing (the scheme is entered by teeth: " + kTeethRule + ")");
    }
  }
  v.k = usualK(kind, byTeeth, static_cast<std::int16_t>(v.z1), static_cast<std::int16_t>(v.z2));
  if (j.contains("k")) {
    if (!realOf(j["k"], where + ": k", r, v.k)) return false;
  } else if (kind == SlotKind::Planetary && !byTeeth) {
    return r.fail(where, "\"k\" is missing");
  }
  if (j.contains("efficiency")) return realOf(j["efficiency"], where + ": efficiency", r, v.efficiency);
  if (kind == SlotKind::Planetary) return r.fail(where, "\"efficiency\" is missing");
  return true;
}

bool readSlot(const Json& j, const std::string& at, bool byTeeth, std::set<long>& seen, Reading& r,
              SchemeEntry& entry) {
  if (!j.is_object()) return r.fail(at, "a slot must be an object, not " + typeOf(j));
  if (!onlyKeys(j, {"slot", "firstLink", "secondLink", "carrier", "clutch", "k", "z1", "z2", "efficiency"}, at, r))
    return false;
  if (!j.contains("slot")) return r.fail(at, "\"slot\" is missing");
  long s = 0;
  if (!wholeOf(j["slot"], at + ": slot", 1, MAX_SLOTS, r, s)) return false;
  if (!seen.insert(s).second) return r.fail(at, "slot " + std::to_string(s) + " is given twice");
  const std::string where = at + " (slot " + std::to_string(s) + ")";

  const bool planetary = j.contains("carrier"), clutch = j.contains("clutch");
  const bool links = j.contains("firstLink") || j.contains("secondLink");
  if (planetary && clutch) return r.fail(where, "has both a carrier and a clutch");
  const SlotKind kind = planetary ? SlotKind::Planetary : clutch ? SlotKind::Clutch : SlotKind::Empty;
  if (kind == SlotKind::Empty && links)
    return r.fail(where, "needs a \"carrier\" (planetary mechanism) or a \"clutch\" (clutch mechanism)");

  OneBased<MemberName, 3> names{};
  if (kind != SlotKind::Empty) {
    char first = BLANK, second = BLANK, third = BLANK;
    const char* thirdKey = kind == SlotKind::Planetary ? "carrier" : "clutch";
    for (const char* key : {"firstLink", "secondLink"})
      if (!j.contains(key)) return r.fail(where, std::string("\"") + key + "\" is missing");
    if (!letterOf(j["firstLink"], where + ": firstLink", r, first) ||
        !letterOf(j["secondLink"], where + ": secondLink", r, second) ||
        !letterOf(j[thirdKey], where + ": " + thirdKey, r, third))
      return false;
    names[1] = {first, BLANK};
    names[2] = {second, BLANK};
    names[3] = kind == SlotKind::Planetary ? MemberName{third, BLANK} : MemberName{'C', third};
  }
  SlotValues v;
  if (!readSlotValues(j, where, kind, byTeeth, r, v)) return false;

  entry.slotLinkNames[s] = names;
  // The grid as the scheme screen rebuilds it from the names, for the derivation.
  const bool isClutch = kind == SlotKind::Clutch;
  entry.gridFirstLink[s] = isClutch ? BLANK : names[1].first;
  entry.gridSecondLink[s] = names[2].first;
  entry.gridCarrier[s] = isClutch ? names[1].first : names[3].first;
  entry.gridClutch[s] = isClutch ? names[3].second : BLANK;
  entry.parameterK[s] = v.k;
  entry.efficiency[s] = v.efficiency;
  entry.teethZ1[s] = static_cast<std::int16_t>(v.z1);
  entry.teethZ2[s] = static_cast<std::int16_t>(v.z2);
  return true;
}

bool readHeader(const Json& doc, Reading& r, SchemeEntry& entry, bool& namesGiven) {
  if (!doc.is_object()) return r.fail("the document", "must be an object, not " + typeOf(doc));
  if (!onlyKeys(doc, {"title", "entry", "mechanismNames", "slots"}, "the document", r)) return false;
  if (doc.contains("title")) {
    std::string title;
    if (!textOf(doc["title"], "title", TITLE_LENGTH, false, r, title)) return false;
    title.resize(TITLE_LENGTH, BLANK);
    for (int i = 1; i <= TITLE_LENGTH; ++i) entry.title[i] = title[static_cast<std::size_t>(i - 1)];
  }
  if (doc.contains("entry")) {
    const Json& e = doc["entry"];
    if (!e.is_string() || (e != "k" && e != "teeth"))
      return r.fail("entry", "must be \"k\" or \"teeth\", not " + e.dump());
    entry.entryByTeeth = e == "teeth" ? 1 : 0;
  }
  namesGiven = doc.contains("mechanismNames");
  if (namesGiven) {
    std::string names;
    if (!textOf(doc["mechanismNames"], "mechanismNames", MAX_SLOTS, true, r, names)) return false;
    for (int s = 1; s <= MAX_SLOTS; ++s) entry.mechanismNames[s] = names[static_cast<std::size_t>(s - 1)];
    if (const RepeatedName twice = repeatedMechanismName(entry); twice.first != 0)
      return r.fail("mechanismNames", "the name \"" + letterText(entry.mechanismNames[twice.first]) +
                                          "\" is given twice (characters " + std::to_string(twice.first) + " and " +
                                          std::to_string(twice.second) + "): each mechanism needs its own");
  }
  if (!doc.contains("slots")) return r.fail("the document", "\"slots\" is missing");
  if (!doc["slots"].is_array()) return r.fail("slots", "must be an array, not " + typeOf(doc["slots"]));
  return true;
}

// "[json.exception.parse_error.101] parse error at line 3, column 7: ..." without the
// library's label.
std::string libraryMessage(std::string what) {
  if (const auto close = what.find("] "); what.rfind("[json.", 0) == 0 && close != std::string::npos)
    what.erase(0, close + 2);
  return what;
}

// The parser's events built into the document, with what a located message needs: the
// place of the value being read ("slots[2]: k") and any key given twice in one object
// (the parser would keep the last silently). Every error the parser meets, a number
// beyond any real as much as a syntax error, ends the parse here instead of throwing.
class SchemeSax : public nlohmann::detail::json_sax_dom_parser<Json> {
  using Base = nlohmann::detail::json_sax_dom_parser<Json>;

 public:
  explicit SchemeSax(Json& doc) : Base(doc, false) {}

  bool null() { return value(Base::null()); }
  bool boolean(bool b) { return value(Base::boolean(b)); }
  bool number_integer(Json::number_integer_t n) { return value(Base::number_integer(n)); }
  bool number_unsigned(Json::number_unsigned_t n) { return value(Base::number_unsigned(n)); }
  bool number_float(Json::number_float_t x, const Json::string_t& text) { return value(Base::number_float(x, text)); }
  bool string(Json::string_t& s) { return value(Base::string(s)); }
  bool binary(Json::binary_t& b) { return value(Base::binary(b)); }
  bool start_object(std::size_t n) { return open(false) && Base::start_object(n); }
  bool start_array(std::size_t n) { return open(true) && Base::start_array(n); }
  bool end_object() { return close() && Base::end_object(); }
  bool end_array() { return close() && Base::end_array(); }
  bool key(Json::string_t& k) {
    Frame& f = frames_.back();
    f.key = k;
    if (!f.keys.insert(k).second && repeated_.empty()) {
      repeated_ = k;
      repeatedAt_ = placeOfObject();
    }
    return Base::key(k);
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& ex) {
    std::string what = libraryMessage(ex.what());
    failurePlace_ = place();
    if (ex.id == 406) what = token + " is beyond the range of any real";  // the number overflow
    failure_ = what;
    failureEnd_ = position;
    failureToken_ = token.size();
    Base::parse_error(position, token, ex);
    return false;
  }

  bool failed() const { return !failure_.empty(); }
  // The failure as "parse error at line 3, column 7: ..." (the parser's own wording for a
  // syntax error) or "title: 1e400 is beyond ... (line 1, column 21)".
  std::string failure(std::string_view text) const {
    if (failure_.rfind("parse error", 0) == 0) return failure_;
    const std::size_t start = std::min(text.size(), failureEnd_ - std::min(failureEnd_, failureToken_));
    const std::size_t lineStart = text.rfind('\n', start == 0 ? 0 : start - 1);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<long>(start), '\n'));
    const std::size_t column = start - (lineStart == std::string_view::npos || start == 0 ? 0 : lineStart + 1) + 1;
    return (failurePlace_.empty() ? "the document" : failurePlace_) + ": " + failure_ + " (line " +
           std::to_string(line) + ", column " + std::to_string(column) + ")";
  }
  const std::string& repeatedKey() const { return repeated_; }
  const std::string& repeatedKeyPlace() const { return repeatedAt_; }

 private:
  struct Frame {
    bool array = false;
    std::size_t done = 0;  // elements of an array read whole
    std::string key;       // the key of an object's value being read
    std::set<std::string> keys;
  };

  bool value(bool ok) {
    if (!frames_.empty()) ++frames_.back().done;
    return ok;
  }
  bool open(bool array) {
    frames_.push_back(Frame{array, 0, {}, {}});
    return true;
  }
  bool close() {
    frames_.pop_back();
    return value(true);
  }
  // "slots[2]: k" for the value being read; "" for the document itself.
  std::string placeOf(std::size_t depth) const {
    std::string out;
    for (std::size_t i = 0; i < depth; ++i) {
      const Frame& f = frames_[i];
      if (f.array) out += "[" + std::to_string(f.done) + "]";
      else out += (out.empty() ? "" : ": ") + f.key;
    }
    return out;
  }
  std::string place() const { return placeOf(frames_.size()); }
  std::string placeOfObject() const {
    const std::string at = placeOf(frames_.size() - 1);
    return at.empty() ? "the document" : at;
  }

  std::vector<Frame> frames_;
  std::string repeated_, repeatedAt_;
  std::string failure_, failurePlace_;
  std::size_t failureEnd_ = 0, failureToken_ = 0;
};

}  // namespace

bool isJsonSchemeName(std::string_view path) {
  if (path.size() < 5) return false;
  std::string end(path.substr(path.size() - 5));
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == ".json";
}

std::string schemeJsonFromFile(std::string_view bytes) {
  SchemeEntry entry = initialSchemeEntry();
  SchemeTopology topology = initialSchemeTopology();
  const SchemeFileForm form = detectedSchemeFileForm(bytes);
  decodeSchemeFile(bytes, form, entry, topology);

  std::string out = "{\n";
  out += "  \"title\": " + Json(trimmedTitle(entry)).dump() + ",\n";
  out += std::string("  \"entry\": ") + (entry.entryByTeeth == 1 ? "\"teeth\"" : "\"k\"") + ",\n";
  if (form == SchemeFileForm::Current)
    out += "  \"mechanismNames\": " +
           Json(cp866::toUtf8(std::string(entry.mechanismNames.begin(), entry.mechanismNames.end()))).dump() + ",\n";
  std::vector<std::string> slots;
  for (int s = 1; s <= MAX_SLOTS; ++s)
    if (const Json j = slotJson(entry, s); !j.is_null()) slots.push_back(inlineObject(j));
  out += "  \"slots\": [";
  for (std::size_t i = 0; i < slots.size(); ++i) out += (i == 0 ? "\n    " : ",\n    ") + slots[i];
  out += slots.empty() ? "]\n" : "\n  ]\n";
  return out + "}\n";
}

std::optional<std::string> schemeFileFromJson(std::string_view text, std::string& error) {
  // The parse reports its errors through SchemeSax and the reading checks every type it
  // takes; whatever else the library might throw is a message too, never an abort.
  try {
    Json doc;
    SchemeSax sax(doc);
    Reading r;
    if (!Json::sax_parse(text.begin(), text.end(), &sax) || sax.failed()) {
      error = printableText(sax.failed() ? sax.failure(text) : "the document: cannot be read");
      return std::nullopt;
    }
    if (!sax.repeatedKey().empty()) {
      r.fail(sax.repeatedKeyPlace(), "the key \"" + sax.repeatedKey() + "\" is given twice in one object");
      error = printableText(r.error);
      return std::nullopt;
    }
    SchemeEntry entry = initialSchemeEntry();
    bool namesGiven = false;
    bool ok = readHeader(doc, r, entry, namesGiven);
    std::set<long> seen;
    if (ok) {
      const Json& slots = doc["slots"];
      for (std::size_t i = 0; ok && i < slots.size(); ++i)
        ok = readSlot(slots[i], "slots[" + std::to_string(i) + "]", entry.entryByTeeth == 1, seen, r, entry);
    }
    if (!ok) {
      error = printableText(r.error);
      return std::nullopt;
    }
    SchemeEntry derived = entry;
    SchemeTopology topology = initialSchemeTopology();
    buildTopology(derived, topology);
    handOverToStudy(derived, topology);
    return encodeSchemeFile(entry, topology, namesGiven ? SchemeFileForm::Current : SchemeFileForm::User);
  } catch (const nlohmann::json::exception& e) {
    error = printableText("the document: " + libraryMessage(e.what()));
  }
  return std::nullopt;
}

std::optional<std::string> readSchemeFileAnyForm(const std::string& path, std::string& error) {
  const bool json = isJsonSchemeName(path);
  const std::size_t limit = json ? MAX_SCHEME_JSON_BYTES : SCHEME_FILE_BYTES;
  const platform::BoundedRead read = platform::readFileAtMost(path, limit);
  switch (read.status) {
    case platform::BoundedReadStatus::CannotOpen:
    case platform::BoundedReadStatus::ReadFailed:
      error = "cannot read the scheme file '" + path + "': " + platform::systemErrorText(read.error);
      return std::nullopt;
    case platform::BoundedReadStatus::TooLarge:
      error = "'" + path + "' is not a scheme file: more than " + std::to_string(limit) + " bytes" +
              (json ? ", the most a JSON scheme file may hold" : ", a scheme file has 560");
      return std::nullopt;
    case platform::BoundedReadStatus::Read: break;
  }
  if (json) {
    auto file = schemeFileFromJson(read.bytes, error);
    if (!file) error = path + ": " + error;
    return file;
  }
  if (read.bytes.size() != static_cast<std::size_t>(SCHEME_FILE_BYTES)) {
    error = "'" + path + "' is not a scheme file: " + std::to_string(read.bytes.size()) +
            " bytes, a scheme file has " + std::to_string(SCHEME_FILE_BYTES) +
            " (a JSON scheme file must end in .json)";
    return std::nullopt;
  }
  return read.bytes;
}

}  // namespace formats
