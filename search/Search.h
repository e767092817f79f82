// The tiling search and the pause at each complete tiling.
#pragma once

class Program;

// Depth-first search over the orientation table with the explicit stack of the state record.
// Runs until the program ends; it returns only by unwinding (ProgramEnd).
void RunSearch(Program& program);

// Works out from the orientation table, once it is read, where each orientation can be tried
// without a check that could fail (Program::searchTable).
void makeSearchTable(Program& program);
// Whether the table still describes the record: the same orientations, the border start-up built.
bool searchTableHolds(const Program& program);

// At a full board: beep, count, show the number, and hold until Next is pressed.
void PatternPause(Program& program);
void WaitForNext(Program& program);
