// What the search tells beyond the state record: a run's start, each pattern, and its end.
#pragma once

struct FormState;

// Told by the search, on its own thread, at the points below; the state is the program's record
// as it stands there. A watcher may throw a failure; nothing else of the search depends on it.
class SearchWatcher {
public:
    virtual ~SearchWatcher() = default;

    // Run: the search starts from an empty board, and everything counted of a run starts anew.
    virtual void searchStarted(const FormState& state) = 0;
    // The board is full: PatternCount has counted this pattern, and its number is not yet shown.
    virtual void patternFound(const FormState& state) = 0;
    // The search has tried everything: the board is empty again, and the Run handler returns.
    virtual void searchFinished(const FormState& state) = 0;
};
