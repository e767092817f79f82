// The handlers of every event the main window raises.
#pragma once

class Program;

// The window's event handlers. Each is safe to call from inside the search's event pump, does
// nothing once the program has ended, and is the boundary for whatever its work throws: it runs
// that work through Program::handle, and nothing leaves it.
namespace Form1Events {
void load(Program& program);
void command1Click(Program& program);  // Run
void command2Click(Program& program);  // Next
void command3Click(Program& program);  // Abort
void m11Click(Program& program);       // cell size 20
void m12Click(Program& program);       // 30
void m13Click(Program& program);       // 40
void m14Click(Program& program);       // 50
void m2Click(Program& program);        // Quit
void closeRequested(Program& program); // the window closed by its frame: ends like Quit
} // namespace Form1Events
