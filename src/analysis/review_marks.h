#pragma once
// The review marks that some limits give, decided again from the stored
// findings alone: nothing is analysed anew. A pure function of plain values.

#include <string>
#include <vector>

#include "analysis/findings.h"

namespace orvanta {

using PhotoList = std::vector<std::string>;

// The project's "review_required" list as it reads under `limits`:
// - a photo with findings in `store` is marked exactly when the limits flag it;
// - a photo without findings keeps the mark it has (or has not);
// - photos that stay marked keep their place in `review_required`; photos newly
//   marked follow them in the store's order.
// Repeated entries of `review_required` are kept once.
PhotoList review_marks_under(const PhotoList& review_required, const FindingsStore& store,
                             const AnalysisLimits& limits);

}  // namespace orvanta
