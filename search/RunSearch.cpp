// Depth-first tiling search: fill the first empty cell in column order, backtrack through the stack.
#include "search/Search.h"

#include "core/Program.h"
#include "draw/BoardDrawing.h"

namespace {

// The cells 1..4 of the orientation under trial, in list order, stopping at the first one taken.
bool fits(FormState& s)
{
    for (int i = 1; i <= 4; ++i) {
        s.CellX = s.CurX + s.OffX[s.OrientNo][i];
        s.CellY = s.CurY + s.OffY[s.OrientNo][i];
        if (s.Board[s.CellX][s.CellY] != EMPTY)
            return false;
    }
    return true;
}

void place(Program& program)
{
    FormState& s = program.state;
    s.PieceLeft[s.PieceNo] = s.PieceLeft[s.PieceNo] - 1;
    s.StackX[s.Depth] = s.CurX;
    s.StackY[s.Depth] = s.CurY;
    s.StackOrient[s.Depth] = s.OrientNo;
    s.Depth = s.Depth + 1;
    SelectPieceColor(program);
    for (int i = 0; i <= 4; ++i) {
        const int x = s.CurX + s.OffX[s.OrientNo][i];
        const int y = s.CurY + s.OffY[s.OrientNo][i];
        s.Board[x][y] = COVERED;
        PaintCell(program, x, y, s.PieceColor);
    }
}

// The next empty cell after the target, down the column and then on to the next column.
void advanceTarget(FormState& s)
{
    do {
        s.CurY = s.CurY + 1;
        if (s.CurY >= 7) {
            s.CurY = 1;
            s.CurX = s.CurX + 1;
        }
    } while (s.Board[s.CurX][s.CurY] != EMPTY);
}

// Takes the last piece off the board and makes its anchor and orientation current again, so the
// search goes on with the orientation after it. With nothing on the board the search is over.
void back(Program& program)
{
    FormState& s = program.state;
    if (s.Depth == 0)
        program.endProgram();
    s.Depth = s.Depth - 1;
    s.CurX = s.StackX[s.Depth];
    s.CurY = s.StackY[s.Depth];
    s.OrientNo = s.StackOrient[s.Depth];
    s.PieceNo = s.PieceOf[s.OrientNo];
    s.PieceLeft[s.PieceNo] = s.PieceLeft[s.PieceNo] + 1;
    for (int i = 0; i <= 4; ++i) {
        const int x = s.CurX + s.OffX[s.OrientNo][i];
        const int y = s.CurY + s.OffY[s.OrientNo][i];
        s.Board[x][y] = EMPTY;
        PaintCell(program, x, y, kWhite);
    }
}

} // namespace

void RunSearch(Program& program)
{
    FormState& s = program.state;
    DrawFrame(program);
    s.Depth = 0;
    s.PatternCount = 0;
    s.CurX = 1;
    s.CurY = 1;
    s.OrientNo = 0; // a new target starts before the first orientation
    for (;;) {
        program.pump(); // before every orientation tried
        s.OrientNo = s.OrientNo + 1;
        if (s.OrientNo > kOrientationCount) {
            back(program);
            continue;
        }
        s.PieceNo = s.PieceOf[s.OrientNo];
        if (s.PieceLeft[s.PieceNo] == 0)
            continue;
        if (!fits(s))
            continue;
        place(program);
        if (s.Depth != kPieceCount) {
            advanceTarget(s);
            s.OrientNo = 0;
            continue;
        }
        PatternPause(program);
        back(program);
    }
}
