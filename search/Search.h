// The tiling search and the pause at each complete tiling.
#pragma once

class Program;
struct SearchTable;

// Depth-first search over the orientation table with the explicit stack of the state record.
// Runs until the program ends; it returns only by unwinding (ProgramEnd).
void RunSearch(Program& program);
// The same search on a table of the caller's in place of the one RunSearch makes from the record
// (search/SearchTable.h); an empty one sends every orientation down the checked path.
void runSearchWith(Program& program, const SearchTable& table);

// At a full board: beep, count, show the number, and hold until Next is pressed.
void PatternPause(Program& program);
void WaitForNext(Program& program);
