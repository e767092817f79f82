// The plain reference search on the table start-up reads, timed.
#include "ReferenceRun.h"

#include "app/Form1Events.h"
#include "core/Program.h"
#include "reference/LoadingPlatform.h"
#include "reference/ReferenceSearch.h"

#include <chrono>

// Times start-up and the plain search together as one stretch, then copies the search's own counts
// into the record that bench/main.cpp prints and compares.
RunCounts runReference(std::int64_t maxPatterns)
{
    RunCounts counts;
    const auto start = std::chrono::steady_clock::now();

    LoadingPlatform platform;
    Program program(platform);
    Form1Events::load(program);
    // When loading has ended the program, this returns before the search runs, and a message kept
    // by the platform is preferred to the general one.
    if (program.ended()) {
        counts.failure = platform.failure.empty() ? "start-up ended the program" : platform.failure;
        return counts;
    }
    const ReferenceCounts found = referenceSearch(program.state, maxPatterns);
    counts.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    counts.failure = found.failure;
    counts.patterns = found.patterns;
    counts.pumps = found.pumps;
    counts.placements = found.placements;
    counts.removals = found.removals;
    return counts;
}
