// The complete search on a do-nothing platform that presses Next at every pause, with its counts.
#pragma once

#include <cstdint>
#include <string>

struct RunCounts {
    std::int64_t patterns = 0;
    std::int64_t pumps = 0;      // pumps of the search's own loop: one per orientation tried
    std::int64_t placements = 0; // pieces placed (five painted cells each)
    std::int64_t removals = 0;   // pieces taken off (five white cells each)
    double seconds = 0;
    int exitStatus = 0;
    std::string failure;
};

// Runs from start-up to the end of the program; maxPatterns > 0 aborts at that pattern's pause.
RunCounts runBare(std::int64_t maxPatterns);

std::string formatCounts(const RunCounts& counts);
