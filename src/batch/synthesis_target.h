// The target of vesk --synthesize read from its JSON file: the ratios, the size of the
// gearbox and the search's limits, every field but the forward ratios with a default.
// A fault is reported with its place, as the JSON scheme reader reports one: the line
// and column of a syntax error, or the field ("forward[2]", "k.min") and what is wrong.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "topology/target.h"

namespace batch {

inline constexpr std::size_t MAX_TARGET_BYTES = 64 * 1024;

// The target the text describes; nullopt with `error` set otherwise.
std::optional<topology::Target> targetFromJson(std::string_view text, std::string& error);

}  // namespace batch
