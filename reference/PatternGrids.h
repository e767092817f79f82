// The reference search's patterns as boards of pieces, for checking which tiling each pattern is.
#pragma once

#include "core/FormState.h"
#include "search/Tilings.h"

#include <cstdint>
#include <string>
#include <vector>

// The boards of the first maxPatterns patterns the reference search finds from the record as
// start-up leaves it (every pattern when maxPatterns is 0), in the order found. failure, when
// given, gets why the reference did not run the table, or is left empty.
std::vector<PieceGrid> referencePatternGrids(const FormState& start, std::int64_t maxPatterns,
                                             std::string* failure = nullptr);
