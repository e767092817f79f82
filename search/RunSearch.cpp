// Depth-first tiling search: fill the first empty cell in column order, backtrack through the stack.
#include "search/Search.h"

#include "core/Program.h"
#include "draw/BoardDrawing.h"

namespace {

// The fit test: cells 1..4 of the orientation under trial, in list order, stopping at the first
// one taken. The anchor lies on the target, which is empty.
bool fits(FormState& s)
{
    for (int i = 1; i <= 4; ++i) {
        s.CellX = checkedSum("当てはめの判定", "CurX", s.CurX, "OffX", s.OrientNo, i, s.OffX[s.OrientNo][i]);
        s.CellY = checkedSum("当てはめの判定", "CurY", s.CurY, "OffY", s.OrientNo, i, s.OffY[s.OrientNo][i]);
        if (s.Board[s.CellX][s.CellY] != EMPTY)
            return false;
    }
    return true;
}

// Sets the five cells of orientation OrientNo anchored on the target to code, one at a time, and
// paints each in color, then tells the platform the move is drawn. operation names the step in a
// failure's message.
void setCells(Program& program, const char* operation, std::int32_t code, std::int32_t color)
{
    FormState& s = program.state;
    for (int i = 0; i <= 4; ++i) {
        const int x = checkedSum(operation, "CurX", s.CurX, "OffX", s.OrientNo, i, s.OffX[s.OrientNo][i]);
        const int y = checkedSum(operation, "CurY", s.CurY, "OffY", s.OrientNo, i, s.OffY[s.OrientNo][i]);
        s.Board[x][y] = code;
        PaintCell(program, x, y, color);
    }
    program.platform.moveDrawn();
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
    ++program.moves;
    setCells(program, "配置", COVERED, s.PieceColor);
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
// search goes on with the orientation after it. With nothing on the board the search is over:
// false.
bool back(Program& program)
{
    FormState& s = program.state;
    if (s.Depth == 0)
        return false;
    s.Depth = s.Depth - 1;
    s.CurX = s.StackX[s.Depth];
    s.CurY = s.StackY[s.Depth];
    s.OrientNo = s.StackOrient[s.Depth];
    s.PieceNo = s.PieceOf[s.OrientNo];
    s.PieceLeft[s.PieceNo] = s.PieceLeft[s.PieceNo] + 1;
    ++program.moves;
    // The same cells place() covered from this anchor, so none of them can fail now.
    setCells(program, "取り外し", EMPTY, kWhite);
    return true;
}

// Everything has been tried: the board is empty, and the window stays with the totals.
void finish(Program& program)
{
    if (program.watcher != nullptr)
        program.watcher->searchFinished(program.state);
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
    program.moves = 0;
    if (program.watcher != nullptr)
        program.watcher->searchStarted(s);
    for (;;) {
        s.OrientNo = 0; // NEW TARGET
        for (;;) {
            // NEXT: the window's events, then the orientation after the current one.
            program.pump();
            s.OrientNo = s.OrientNo + 1;
            if (s.OrientNo > kOrientationCount) {
                if (back(program))
                    continue;
                finish(program);
                return;
            }
            s.PieceNo = s.PieceOf[s.OrientNo];
            if (s.PieceLeft[s.PieceNo] == 0 || !fits(s))
                continue;
            place(program);
            if (s.Depth != kPieceCount)
                break;
            PatternPause(program);
            back(program); // twelve pieces lie on the board
        }
        advanceTarget(s);
    }
}
