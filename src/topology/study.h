// A candidate as a scheme the study analyses: the sets in the first slots, the
// clutches after them, the engaged elements of every gear as a mode, analysed by the
// same analysis and planarity search as the batch commands run. The study's ratios
// replace the fit's, and its speeds, torques, efficiencies and layout verdict fill the
// metrics of the ranking.
#pragma once

#include <string>

#include "scheme/scheme_model.h"
#include "topology/search.h"

namespace topology {

// The scheme of a candidate, checked and handed over; `elements` receives the letters
// for --elements (brake: the link letter, clutch: C and its letter). The title is
// `title` (UTF-8, cut to the field). False when the scheme check refuses it.
bool buildCandidateScheme(const Candidate& c, const std::string& title, scheme::SchemeEntry& entry,
                          scheme::SchemeTopology& topology, std::string& elements);

// The letter of link l of a candidate (O, X, then a, b, ...) and of clutch i (1, 2, ...).
char linkLetter(int l);
char clutchLetter(int i);
// The letters of candidate element i as --elements names it ("a" or "C1").
std::string elementName(const Candidate& c, int i);

// Studies the candidate; false when the study does not confirm every gear within the
// target's tolerance (the scheme check refuses it, a gear is no mode of the study, or
// its ratio in single precision misses).
bool studyCandidate(const Target& target, Candidate& c);

}  // namespace topology
