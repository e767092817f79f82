// The handlers of every event the main window raises, each run through the one handler wrapper.
#include "app/Form1Events.h"

#include "app/StartUp.h"
#include "core/Program.h"
#include "search/Search.h"

namespace Form1Events {

void load(Program& program)
{
    program.handle([&] { StartUp(program); });
}

void command1Click(Program& program)
{
    // The search runs inside this handler and pumps events, so Run can be pressed again from
    // inside it; that press must not start a second search over the same state.
    if (program.searchRunning)
        return;
    program.handle([&] {
        program.searchRunning = true;
        RunSearch(program);
    });
    program.searchRunning = false;
}

void command2Click(Program& program)
{
    program.handle([&] { program.state.NextFlag = 1; });
}

void command3Click(Program& program)
{
    program.handle([&] { program.endProgram(); });
}

namespace {
void setCellSize(Program& program, int size)
{
    program.handle([&] { program.state.CellSize = size; });
}
} // namespace

void m11Click(Program& program)
{
    setCellSize(program, 20);
}
void m12Click(Program& program)
{
    setCellSize(program, 30);
}
void m13Click(Program& program)
{
    setCellSize(program, 40);
}
void m14Click(Program& program)
{
    setCellSize(program, 50);
}

void m2Click(Program& program)
{
    program.handle([&] { program.endProgram(); });
}

void closeRequested(Program& program)
{
    program.handle([&] { program.endProgram(); });
}

} // namespace Form1Events
