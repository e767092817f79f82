// The tiling search and the pause at each complete tiling.
#pragma once

class Program;

// Depth-first search over the orientation table with the explicit stack of the state record.
// Runs until the program ends; it returns only by unwinding (ProgramEnd).
void RunSearch(Program& program);

// At a full board: beep, count, show the number, and hold until Next is pressed.
void PatternPause(Program& program);
void WaitForNext(Program& program);
