// The batch front ends of the two synthesis tools. Each prints, in UTF-8, the lines its
// results screen shows, from the same computation; neither opens a window.
#pragma once

#include <string>
#include <vector>

namespace batch {

// vesk --block I1 II1 C1 K1 I2 II2 C2 K2; args without "--block".
int runBlockCommand(const std::vector<std::string>& args);

// vesk --extra-ratios R1,R2,...,Rn --clutch-link J; args without "--extra-ratios".
int runExtraRatiosCommand(const std::vector<std::string>& args);

}  // namespace batch
