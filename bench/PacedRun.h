// The search paced in the real window, as a user watches it: what it costs the machine and how evenly its frames come.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PacedFigures {
    int frames = 0;             // canvas repaints measured
    double seconds = 0;         // on the wall, from the first of them to the last
    double programCpu = 0;      // per cent of one core, all the program's threads
    double serverCpu = -1;      // per cent of one core for the display server; -1: not measured
    double wakeUps = 0;         // voluntary context switches a second, all the program's threads
    double mainWakeUps = 0;     // of them, the main thread's
    double preemptions = 0;     // the other context switches a second: the machine, not the program
    std::vector<double> gapsMs; // between consecutive canvas repaints
    double periodMs = 0;        // the display's frame period, as the pacer takes it
    double startUpMs = 0;       // from making the window to its first paint
    long peakKb = 0;            // peak resident size of the process
    std::string failure;
};

// Starts the program paced, presses Run once the window is shown, and measures the given number
// of frames before the first pattern (it comes after about 350 at the shipped file's pace), then
// quits. serverPid, if not 0, is the display server's process, whose processor time is read from
// /proc over the same stretch. A QApplication must exist.
PacedFigures runPaced(int frames, int serverPid);

// The floor the paced window is measured against: the same search's frames at ふつう, recorded first without a screen
// and then replayed by a minimal Qt Widgets window on the display's period, painting in each frame only the cells that
// changed. The same figures, over the same number of frames.
PacedFigures runFloor(int frames, int serverPid);
