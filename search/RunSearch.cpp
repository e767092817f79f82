// Depth-first tiling search: fill the first empty cell in column order, backtrack through the stack.
#include "search/Search.h"

#include "core/Program.h"
#include "draw/BoardDrawing.h"

#include <bit>

namespace {

// The cells 1..4 of the orientation under trial, in list order, stopping at the first one taken.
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
        const int x = checkedSum("配置", "CurX", s.CurX, "OffX", s.OrientNo, i, s.OffX[s.OrientNo][i]);
        const int y = checkedSum("配置", "CurY", s.CurY, "OffY", s.OrientNo, i, s.OffY[s.OrientNo][i]);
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

// Sets the five cells of orientation OrientNo anchored on the target to code and paints each in
// color, for a placement or removal that cannot fail: every cell is known to be inside the grid.
// Nothing runs between the cells, so they go to the platform together. The target and the
// offsets are read once: a store into the board could be a store into any field of the record,
// as far as the compiler can tell, and it would read them again for every cell.
void setCells(Program& program, std::int32_t code, std::int32_t color)
{
    FormState& s = program.state;
    const int curX = s.CurX, curY = s.CurY, n = s.OrientNo;
    const auto offX = s.OffX.uncheckedRow(n), offY = s.OffY.uncheckedRow(n);
    CellBatch cells(program, color);
    for (std::size_t i = 0; i <= 4; ++i) {
        const int x = curX + offX[i];
        const int y = curY + offY[i];
        s.Board.uncheckedAt(x, y) = code;
        PaintCell(cells, x, y);
    }
    cells.draw();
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
    // The piece was placed from this anchor with the same offsets, every one of its cells inside
    // the grid and every sum inside 32 bits (checked then, or known from the table), and the
    // table does not change while the search runs: taking it off again cannot fail, and its five
    // cells go to the platform together.
    setCells(program, EMPTY, kWhite);
}

// The fields the search's loop changes on every orientation, kept in registers while it runs, with
// the count of pumps left. They go back to the record before anything that can look at it: the
// platform (its pump, drawing, a failure report, the end), the pause, and the checked steps,
// which work on the record itself. CellX and CellY are worked out only then, from the cell the
// last fit test stopped at.
struct HotFields {
    std::int32_t curX, curY, pieceNo, orientNo, pumpsLeft;
    std::int32_t cellX, cellY;       // as loaded, until a fit test runs here
    int fitOrient = 0, fitCell = -1; // the last fit test here: orientation and cell, -1 for none

    HotFields(const FormState& s, const Program& program) { load(s, program); }
    void load(const FormState& s, const Program& program)
    {
        curX = s.CurX;
        curY = s.CurY;
        cellX = s.CellX;
        cellY = s.CellY;
        fitCell = -1;
        pieceNo = s.PieceNo;
        orientNo = s.OrientNo;
        pumpsLeft = program.pumpsLeft();
    }
    void store(FormState& s, Program& program) const
    {
        s.CurX = curX;
        s.CurY = curY;
        if (fitCell >= 0) {
            s.CellX = curX + s.OffX.uncheckedAt(fitOrient, fitCell);
            s.CellY = curY + s.OffY.uncheckedAt(fitOrient, fitCell);
        } else {
            s.CellX = cellX;
            s.CellY = cellY;
        }
        s.PieceNo = pieceNo;
        s.OrientNo = orientNo;
        program.setPumpsLeft(pumpsLeft);
    }
};

// place(), for an orientation the table marks safe on the target, once it has fitted: its piece
// number and cells are known to be inside their arrays, so nothing can fail between the cells and
// they go to the platform together. Out of line, like place(): inlined, it made the loop round it
// slower.
[[gnu::noinline]] void placeSafely(Program& program)
{
    FormState& s = program.state;
    s.PieceLeft.uncheckedAt(s.PieceNo) = s.PieceLeft.uncheckedAt(s.PieceNo) - 1;
    s.StackX[s.Depth] = s.CurX;
    s.StackY[s.Depth] = s.CurY;
    s.StackOrient[s.Depth] = s.OrientNo;
    s.Depth = s.Depth + 1;
    SelectPieceColor(program);
    setCells(program, COVERED, s.PieceColor);
}

// The fit test of an orientation the table marks safe on this target: the same cells in the same
// order as fits(), none of them outside the grid, so nothing is checked.
bool fitsSafely(const FormState& s, HotFields& h)
{
    const int n = h.orientNo;
    h.fitOrient = n;
    for (int i = 1; i <= 4; ++i) {
        if (s.Board.uncheckedAt(h.curX + s.OffX.uncheckedAt(n, i), h.curY + s.OffY.uncheckedAt(n, i)) != EMPTY) {
            h.fitCell = i;
            return false;
        }
    }
    h.fitCell = 4;
    return true;
}

// The first orientation after n whose bit in safe is clear, or one past the last orientation.
int firstUnsafeAfter(std::uint64_t safe, int n)
{
    static_assert(kOrientationCount == 63, "one bit for each orientation 1..63 of a 64-bit word");
    const std::uint64_t after = n >= kOrientationCount ? 0 : ~std::uint64_t{0} << (n + 1);
    const std::uint64_t unsafe = ~safe & after;
    return unsafe == 0 ? kOrientationCount + 1 : std::countr_zero(unsafe);
}

} // namespace

void RunSearch(Program& program)
{
    FormState& s = program.state;
    // The table is made when the orientations are read; should the record have been changed since,
    // every orientation takes the checked path.
    if (!searchTableHolds(program))
        program.searchTable = SearchTable{};
    const SearchTable& table = program.searchTable;
    DrawFrame(program);
    s.Depth = 0;
    s.PatternCount = 0;
    s.CurX = 1;
    s.CurY = 1;
    s.OrientNo = 0; // a new target starts before the first orientation
    HotFields h(s, program);
    // The orientations safe on the target, and the first after the current one that is not (64
    // when none is): one test per orientation finds both the end of the list and the checked path.
    std::uint64_t safeHere = table.safeAt[h.curX][h.curY];
    int checkFrom = firstUnsafeAfter(safeHere, h.orientNo);
    for (;;) {
        // Before every orientation tried.
        if (--h.pumpsLeft == 0) [[unlikely]] {
            h.store(s, program);
            program.pumpPlatform();
            h.load(s, program);
        }
        h.orientNo = h.orientNo + 1;
        if (h.orientNo < checkFrom) [[likely]] {
            h.pieceNo = s.PieceOf.uncheckedAt(h.orientNo);
            if (s.PieceLeft.uncheckedAt(h.pieceNo) == 0)
                continue;
            if (!fitsSafely(s, h))
                continue;
            h.store(s, program);
            placeSafely(program);
        } else if (h.orientNo > kOrientationCount) {
            h.store(s, program);
            back(program);
            h.load(s, program);
            safeHere = table.safeAt[h.curX][h.curY];
            checkFrom = firstUnsafeAfter(safeHere, h.orientNo);
            continue;
        } else {
            checkFrom = firstUnsafeAfter(safeHere, h.orientNo);
            h.store(s, program);
            s.PieceNo = s.PieceOf[s.OrientNo];
            const bool fit = s.PieceLeft[s.PieceNo] != 0 && fits(s);
            if (!fit) {
                h.load(s, program);
                continue;
            }
            place(program);
        }
        if (s.Depth != kPieceCount) {
            advanceTarget(s);
            s.OrientNo = 0;
        } else {
            PatternPause(program);
            back(program);
        }
        h.load(s, program);
        safeHere = table.safeAt[h.curX][h.curY];
        checkFrom = firstUnsafeAfter(safeHere, h.orientNo);
    }
}
