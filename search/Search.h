// The tiling search and the pause at each complete tiling.
#pragma once

class Program;

// Depth-first search over the orientation table with the explicit stack of the state record.
// Returns when it has tried everything, with the board empty and the window as it stands, or
// unwinds when the program ends (ProgramEnd). Counts the run's moves in Program::moves and tells
// Program::watcher of its start, its patterns and its end.
void RunSearch(Program& program);

// At a full board: beep, count, show the number, and hold until Next is pressed.
void PatternPause(Program& program);
void WaitForNext(Program& program);
