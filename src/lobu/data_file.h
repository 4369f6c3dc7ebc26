// The data set of lobu as a JSON file (lobu --input), and the outcome of its search as
// JSON. A data file holds every value the dialogue asks for, under the names the check
// table shows them by; it goes through the dialogue's checks with the dialogue's
// messages. Texts of messages are code page 866.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lobu/lobu_data.h"
#include "lobu/search.h"

namespace lobu {

struct DataFileReading {
  std::optional<DesignData> data;
  // Without data: where the fault lies ("line 3, column 7", "field \"M\"", ...) and what it
  // is, in one line of code page 866.
  std::string error;
};

// Reads a data set from the text of a JSON file. Never throws on any text.
DataFileReading dataSetFromJson(std::string_view text);

// The fields of a data file, as `lobu --help` lists them.
extern const char* const kDataFileFields;

// The data set, the variants and, without variants, the diagnosis with its report lines,
// as one JSON document (UTF-8, ending with a line end). Reals are written as the shortest
// decimals that read back as the same single-precision values.
std::string outcomeAsJson(const DesignData& data, const SearchOutcome& outcome);

}  // namespace lobu
