// What a study without a screen starts from: the scheme read, checked and handed over,
// and the element list to enumerate the modes of. The batch commands fill it; the
// analysis of batch_analysis.h reads it.
#pragma once

#include "analysis/mode_table.h"
#include "scheme/scheme_model.h"

using namespace scheme;

namespace analysis {

struct BatchStudy {
  SchemeEntry entry;
  SchemeTopology topology;
  ElementList list;
};

}  // namespace analysis
