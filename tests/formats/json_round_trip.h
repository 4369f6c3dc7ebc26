// What the JSON scheme reader must keep of any text it accepts: the text read into the
// 560 bytes of a scheme file, written back as JSON and read again, gives the same bytes
// and the same values as the text held (the title without its trailing blanks, the entry,
// the mechanism names, every slot's letters and numbers). The JSON fuzz target checks it
// on every input and the seed test on the seeds of that run.
#pragma once

#include <string>
#include <string_view>

namespace test_support {

struct JsonRoundTrip {
  bool read = false;  // the text was read as a scheme
  std::string error;  // the reader's message, when it was not
  std::string fault;  // empty when all of the above holds, otherwise what did not
};

JsonRoundTrip checkJsonRoundTrip(std::string_view text);

}  // namespace test_support
