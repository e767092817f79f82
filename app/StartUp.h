// Start-up of the window's state.
#pragma once

class Program;

// Runs when Form1 is loaded, before it first shows. A failure ends the program (status 1).
void StartUp(Program& program);
