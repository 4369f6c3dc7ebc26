// The JSON form of a scheme file, for people who write gearboxes by hand and keep them
// under version control.
//
// A JSON scheme holds what the 560 bytes of a scheme file hold about the scheme as
// entered: the title, the entry mode (k or tooth numbers), the mechanism names (only a
// current-scheme file stores them) and every slot that is not empty, as a planetary
// mechanism (I link, II link, carrier, k or Z1/Z2, efficiency) or a clutch mechanism
// (I link, II link, clutch letter). What the scheme check derives from the slots (the
// mechanism list, element numbers, degrees of freedom, efficiencies in mechanism order)
// is not written; it is derived again, the way the program derives it, when the binary
// form is made. So a scheme file whose derived records agree with its slots comes back
// byte for byte from its JSON form.
//
//   {
//     "title": "Simpson three-speed",
//     "entry": "k",
//     "slots": [
//       {"slot": 1, "firstLink": "s", "secondLink": "a", "carrier": "X", "k": -2, "efficiency": 0.97},
//       {"slot": 3, "firstLink": "O", "secondLink": "a", "clutch": "1"}
//     ]
//   }
//
// Text is UTF-8 and must fit the code-page-866 fields of the binary form. Reals are
// written in the shortest form that reads back to the same single-precision value.
// Values that a slot stores but that carry no meaning for its kind (the tooth numbers
// of a slot entered by k, the k of a clutch slot other than 1, what an emptied slot
// kept) are written only when they differ from their usual value, so nothing is lost.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

// The most a JSON scheme file may hold; a larger file is refused unread.
inline constexpr std::size_t MAX_SCHEME_JSON_BYTES = 64 * 1024;

// A path whose name ends in ".json" (any case) names a JSON scheme file; any other a
// binary one.
bool isJsonSchemeName(std::string_view path);

// The JSON text of the 560 bytes of a scheme file (user or current-scheme form, told
// apart by record 8).
std::string schemeJsonFromFile(std::string_view bytes);

// The 560 bytes that a JSON scheme stands for (the user form, or the current-scheme
// form when it gives the mechanism names). nullopt with `error` set when the text is not
// a JSON scheme: the parser's line and column for a syntax error, otherwise the place
// ("slots[2] (slot 4): k") and what is wrong with it.
std::optional<std::string> schemeFileFromJson(std::string_view text, std::string& error);

// A scheme file of either form, as the 560 bytes of the binary form. nullopt with
// `error` (naming the file) when it cannot be read, is not a scheme file of 560 bytes
// or is not a JSON scheme.
std::optional<std::string> readSchemeFileAnyForm(const std::string& path, std::string& error);

}  // namespace formats
