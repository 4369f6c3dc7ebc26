// libFuzzer target: any bytes as the text of a JSON scheme file. Whatever the reader
// accepts must come back through the binary form as it was given; whatever it refuses
// must be refused with a message fit for a terminal. A crash, an abort from the JSON
// library or a broken round trip ends the run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "json_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto r = test_support::checkJsonRoundTrip(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!r.fault.empty()) {
    std::fprintf(stderr, "JSON round trip: %s\n", r.fault.c_str());
    std::abort();
  }
  return 0;
}
