// Copying the records of an analysis out of its extended-memory store.
#include "analysis/analysis_records.h"

#include "platform/platform.h"

namespace {

// Gathers an analysis from its extended-memory block into typed records. The two label tables are
// fetched whole, then each mode's expression text, and last its speeds and torques through one
// helper. That helper zeroes a record whose fetch reports an error, so no partial numbers remain.
void fetchRecord(platform::ExtendedMemory& xms, std::uint16_t handle, std::uint32_t offset,
                 OneBased<float, MAX_UNKNOWNS>& record) {
  int error = 0;
  xms.fetch(record.data(), handle, offset, AnalysisStore::RECORD_BYTES, error);
  if (error != 0) record.fill(0.0f);
}

}  // namespace

void copyAnalysisRecords(platform::ExtendedMemory& xms, const AnalysisStore& store,
                         const AnalysisResults& results, AnalysisRecords& records) {
  // Clearing first leaves the entries of modes past the count at their defaults, not at values
  // from an earlier call.
  records = AnalysisRecords{};
  // Keeps the count within the one-based arrays: -1 becomes 0, 30 becomes 25.
  const int count = results.analysedModeCount < 0 ? 0
                    : results.analysedModeCount > MAX_ANALYSED_MODES ? MAX_ANALYSED_MODES
                                                                     : results.analysedModeCount;
  records.modeCount = static_cast<std::int16_t>(count);
  int error = 0;
  xms.fetch(records.elementLabels.data(), store.handle, AnalysisStore::ELEMENT_LABELS,
            static_cast<std::uint32_t>(records.elementLabels.size()), error);
  xms.fetch(records.engagedLabels.data(), store.handle, AnalysisStore::ENGAGED_LABELS,
            static_cast<std::uint32_t>(records.engagedLabels.size()), error);
  for (int i = 1; i <= count; ++i) {
    auto& text = records.expressions[i];
    xms.fetch(text.data(), store.handle, AnalysisStore::expressionOffset(i), AnalysisStore::EXPRESSION_BYTES,
              error);
    // A ratio of -888 or below keeps its expression text, while its speeds and torques stay zero.
    if (ratioUndefined(results.modeRatio[i])) continue;
    fetchRecord(xms, store.handle, AnalysisStore::speedOffset(i), records.speeds[i]);
    fetchRecord(xms, store.handle, AnalysisStore::torqueOffset(i), records.torques[i]);
  }
}
