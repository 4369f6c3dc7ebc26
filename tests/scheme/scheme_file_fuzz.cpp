// libFuzzer target: any bytes as a scheme file, in all three forms, then what the
// program does with a freshly read scheme (restore k, rebuild the grid, derive).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scheme/scheme_files.h"
#include "scheme/scheme_model.h"

using namespace scheme;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (auto form : {SchemeFileForm::Current, SchemeFileForm::User, SchemeFileForm::Detect}) {
    SchemeEntry e = initialSchemeEntry();
    SchemeTopology t = initialSchemeTopology();
    decodeSchemeFile(bytes, form, e, t);
    restoreParameters(e, t);
    handOverToStudy(e, t);
    for (int s = 1; s <= MAX_SLOTS; ++s) {
      const auto& n = e.slotLinkNames[s];
      const bool clutch = n[3].first == 'C' && n[3].second != BLANK;
      e.gridSecondLink[s] = n[2].first;
      e.gridClutch[s] = clutch ? n[3].second : BLANK;
      e.gridCarrier[s] = clutch ? n[1].first : n[3].first;
      e.gridFirstLink[s] = clutch ? BLANK : n[1].first;
    }
    buildTopology(e, t);
    handOverToStudy(e, t);
    (void)encodeSchemeFile(e, t, form);
  }
  return 0;
}
