// Start-up and the event handlers of the main window.
#include "StartUp.h"

#include "BoardDrawing.h"
#include "NumberReader.h"
#include "Orientations.h"
#include "Program.h"
#include "Search.h"

void StartUp(Program& program)
{
    FormState& s = program.state;
    Platform& platform = program.platform;
    s.NextFlag = 0;
    platform.setVisible(Control::Frame1, false);
    SetCanvasScale(program);
    s.CellSize = 50;

    const FileText file = platform.readTextFile(kOrientationFile);
    if (!file.ok)
        throw RunFailure{"ファイル \"" + std::string(kOrientationFile) + "\" を開けません: " + file.error};

    for (int piece = 1; piece <= 12; ++piece)
        s.PieceLeft[piece] = 1;

    NumberReader reader(file.text);
    ReadOrientations(program, reader, kOrientationFile);

    for (int x = 1; x <= 10; ++x) {
        for (int y = 1; y <= 6; ++y)
            s.Board[x][y] = EMPTY;
        s.Board[x][0] = BORDER;
        s.Board[x][7] = BORDER;
    }
    for (int y = 0; y <= 7; ++y)
        s.Board[11][y] = BORDER;
}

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
    program.handle([&] { program.EndProgram(); });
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
    program.handle([&] { program.EndProgram(); });
}

void closeRequested(Program& program)
{
    program.handle([&] { program.EndProgram(); });
}

} // namespace Form1Events
