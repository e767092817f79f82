// The complete search through the real window: Form1, its canvas, the Qt platform and event loop.
#pragma once

#include "BareRun.h"

#include <vector>

// What the live run shows besides its counts.
struct LiveFigures {
    // An event posted from another thread, until its handler ran: every sample, in milliseconds.
    std::vector<double> latencyMs;
    // Those posted and handled while the search ran, with no pause at a pattern in between, by
    // the processor time of the program's thread: the search's own time, leaving out any time the
    // system gave to other processes.
    std::vector<double> searchLatencyMs;
    // Longest time between two repaints of the canvas while the search was drawing: anything
    // drawn reaches the screen within it.
    double repaintGapMaxMs = 0;
    long repaints = 0;
    // Time inside the pauses at patterns, from the number's text set to the panel hidden (all of
    // PatternPause but its beep), and how many there were.
    double pauseMs = 0;
    std::int64_t pauses = 0;
    // The same by the processor time of the program's thread: what the pauses cost the program
    // itself, leaving out waits for the display and time the system gave to other processes.
    double pauseCpuMs = 0;
};

// Runs from start-up to the end of the program, exactly as the program is put together, with
// Next pressed at every pause through Qt's own event path (a key press posted to the Next button).
// A QApplication must exist.
RunCounts runLive(std::int64_t maxPatterns, LiveFigures& figures);

// Under X, the time of each of the given number of round trips to the display server, in
// milliseconds: pointer queries a millisecond apart (QCursor::pos asks the server each time; a
// pause shows its panel with one of them and paints after another wait of the same kind).
// Elsewhere the pointer's place is known without asking, and there are none.
std::vector<double> measureDisplayRoundTripsMs(int queries);

// Holds the first pattern's pause for the given seconds and returns the share of one core the
// process used meanwhile, in per cent.
double measurePausedCpu(double seconds);
