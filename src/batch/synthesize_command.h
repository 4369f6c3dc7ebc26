// vesk --synthesize TARGET.json: the ranked schemes that realise a ratio table.
#pragma once

#include <string>
#include <vector>

namespace batch {

int runSynthesizeCommand(const std::vector<std::string>& args);

}  // namespace batch
