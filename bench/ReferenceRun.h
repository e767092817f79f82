// The same search written plainly, as the measure of what the program's own search costs.
#pragma once

#include "BareRun.h"

// Reads ./ita_data2.txt through the program's start-up and runs the plain reference search
// (reference/ReferenceSearch.h) on it; the counts are those of the bare run.
RunCounts runReference(std::int64_t maxPatterns);
