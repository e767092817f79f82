// The complete search through the real window: Form1, its canvas, the Qt platform and event loop.
#pragma once

#include "BareRun.h"

// What the live run shows besides its counts.
struct LiveFigures {
    double latencyMaxMs = 0; // an event posted from another thread, until its handler ran
    double latencyMeanMs = 0;
    long latencySamples = 0;
    double screenDelayMaxMs = 0; // first rectangle after a repaint, until the canvas repaints
    long repaints = 0;
};

// Runs from start-up to the end of the program with Next pressed at every pause through Qt's own
// event path (a key press posted to the Next button). A QApplication must exist.
RunCounts runLive(std::int64_t maxPatterns, LiveFigures& figures);

// Holds the first pattern's pause for the given seconds and returns the share of one core the
// process used meanwhile, in per cent.
double measurePausedCpu(double seconds);
