// Depth-first tiling search: fill the first empty cell in column order, backtrack through the stack.
#include "search/Search.h"

#include "core/Program.h"
#include "draw/BoardDrawing.h"
#include "search/SearchTable.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <tuple>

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

// The cells of orientation OrientNo on the target, placed there by place(), which has checked every
// one of them.
CellSet placedCells(const FormState& s)
{
    CellSet set;
    for (int i = 0; i <= 4; ++i)
        set |= CellSet::at(s.CurX + s.OffX.uncheckedAt(s.OrientNo, i), s.CurY + s.OffY.uncheckedAt(s.OrientNo, i));
    return set;
}

// The first of cells 1..4 of orientation n on the target (x, y) that is not EMPTY, for a fit test
// that the table's cell sets have already failed: some cell of the set is taken, and the cells are
// read in order up to the first taken one, all of them inside the set and so inside the grid.
int firstTakenCell(const FormState& s, int x, int y, int n)
{
    for (int i = 1; i < 4; ++i) {
        if (s.Board.uncheckedAt(x + s.OffX.uncheckedAt(n, i), y + s.OffY.uncheckedAt(n, i)) != EMPTY)
            return i;
    }
    return 4;
}

// The fields the search's loop changes on every orientation, kept in registers while it runs, with
// the count of pumps left. They go back to the record before anything that can look at it: the
// platform (its pump, drawing, a failure report, the end), the pause, and the checked steps,
// which work on the record itself. CellX and CellY are worked out only then, from the cell the
// last fit test stopped at.
struct HotFields {
    // fitCell when no fit test has run since the fields were loaded, and when the last one was
    // made on the table's cell sets, which tell that some cell was taken but not which came first.
    static constexpr int kNoFitTest = -1, kFirstTaken = -2;

    std::int32_t curX, curY, pieceNo, orientNo, pumpsLeft;
    std::int32_t cellX, cellY;               // as loaded, until a fit test runs here
    int fitOrient = 0, fitCell = kNoFitTest; // the last fit test here: orientation, and cell 1..4

    HotFields(const FormState& s, const Program& program) { load(s, program); }
    void load(const FormState& s, const Program& program)
    {
        curX = s.CurX;
        curY = s.CurY;
        cellX = s.CellX;
        cellY = s.CellY;
        fitCell = kNoFitTest;
        pieceNo = s.PieceNo;
        orientNo = s.OrientNo;
        pumpsLeft = program.pumpsLeft();
    }
    // The board must be as the last fit test saw it, as it is: nothing changes it without a store.
    void store(FormState& s, Program& program) const
    {
        s.CurX = curX;
        s.CurY = curY;
        if (fitCell != kNoFitTest) {
            const int i = fitCell == kFirstTaken ? firstTakenCell(s, curX, curY, fitOrient) : fitCell;
            s.CellX = curX + s.OffX.uncheckedAt(fitOrient, i);
            s.CellY = curY + s.OffY.uncheckedAt(fitOrient, i);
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

// Bits of the orientations after n.
std::uint64_t orientationsAfter(int n)
{
    static_assert(kOrientationCount == 63, "one bit for each orientation 1..63 of a 64-bit word");
    return n >= kOrientationCount ? 0 : ~std::uint64_t{0} << (n + 1);
}

// The first orientation after n whose bit in safe is clear, or one past the last orientation.
int firstUnsafeAfter(std::uint64_t safe, int n)
{
    const std::uint64_t unsafe = ~safe & orientationsAfter(n);
    return unsafe == 0 ? kOrientationCount + 1 : std::countr_zero(unsafe);
}

// What the search knows of the board and the pieces besides the record, in the form its loop
// asks it: the cells not EMPTY, and the orientations whose piece is still to be placed. Kept equal
// to the record at every placement and removal, the only steps that change what they follow.
struct Shortcuts {
    CellSet taken;
    std::uint64_t placeable = 0; // bit n: PieceLeft[PieceOf[n]] is not 0, for the table's pieces

    Shortcuts(const FormState& s, const SearchTable& table)
    {
        for (int x = decltype(FormState::Board)::kLow1; x <= decltype(FormState::Board)::kHigh1; ++x) {
            for (int y = decltype(FormState::Board)::kLow2; y <= decltype(FormState::Board)::kHigh2; ++y) {
                if (s.Board[x][y] != EMPTY)
                    taken |= CellSet::at(x, y);
            }
        }
        for (int piece = 0; piece <= kPieceCount; ++piece)
            pieceCountChanged(s, table, piece);
    }
    // After PieceLeft[piece] has changed.
    void pieceCountChanged(const FormState& s, const SearchTable& table, int piece)
    {
        static_assert(decltype(FormState::PieceLeft)::kLow == 0 &&
                      decltype(FormState::PieceLeft)::kHigh + 1 == std::tuple_size_v<decltype(table.orientationsOf)>);
        const bool left = s.PieceLeft[piece] != 0; // checks the piece number for both arrays
        const std::uint64_t ofPiece = table.orientationsOf[static_cast<std::size_t>(piece)];
        if (left)
            placeable |= ofPiece;
        else
            placeable &= ~ofPiece;
    }
};

} // namespace

void RunSearch(Program& program)
{
    // Kept off the stack (a few hundred kilobytes); the search ends only by unwinding, which frees it.
    const auto table = std::make_unique<SearchTable>();
    makeSearchTable(program.state, *table);
    runSearchWith(program, *table);
}

void runSearchWith(Program& program, const SearchTable& table)
{
    FormState& s = program.state;
    DrawFrame(program);
    s.Depth = 0;
    s.PatternCount = 0;
    s.CurX = 1;
    s.CurY = 1;
    s.OrientNo = 0; // a new target starts before the first orientation
    HotFields h(s, program);
    Shortcuts known(s, table);
    // The orientations safe on the target, their fit tests' cells, and the first orientation after
    // the current one that is not safe (64 when none is).
    std::uint64_t safeHere = 0;
    const SearchTable::Cells* cellsHere = nullptr;
    int checkFrom = 0;
    const auto newTarget = [&] {
        safeHere = table.safeAt[h.curX][h.curY];
        // safeAt has just checked the target's column and row.
        cellsHere = table.cellsAt[static_cast<std::size_t>(h.curX * 8 + h.curY)].data();
        checkFrom = firstUnsafeAfter(safeHere, h.orientNo);
    };
    // After a removal, with the target and orientation it made current again: the piece was placed
    // there through the table if the table marks the orientation safe there.
    const auto takenOff = [&] {
        known.taken.remove(safeHere >> h.orientNo & 1 ? cellsHere[h.orientNo].placed : placedCells(s));
        known.pieceCountChanged(s, table, s.PieceNo);
    };
    newTarget();
    for (;;) {
        // The next orientation to try: the first after the current one that is safe here and whose
        // piece is still to be placed, else the first that is not safe, else one past the last.
        // Those in between have their piece on the board: each is passed over as the steps say,
        // with its pump before it, but nothing else to do, so the loop goes past them at once.
        const std::uint64_t toTry = safeHere & known.placeable & orientationsAfter(h.orientNo);
        const int next = toTry != 0 ? std::min(std::countr_zero(toTry), checkFrom) : checkFrom;
        const int pumps = next - h.orientNo;
        if (pumps >= h.pumpsLeft) [[unlikely]] {
            // The platform's turn comes in the pump before orientation orientNo + pumpsLeft, once
            // the ones before it have been passed over.
            const int passed = h.orientNo + h.pumpsLeft - 1;
            if (passed > h.orientNo) {
                h.orientNo = passed;
                h.pieceNo = s.PieceOf.uncheckedAt(passed);
            }
            h.pumpsLeft = 0;
            h.store(s, program);
            program.pumpPlatform();
            h.load(s, program);
            ++h.pumpsLeft; // the pump before the orientation after is the one just made
            continue;
        }
        h.pumpsLeft -= pumps;
        h.orientNo = next;
        if (next < checkFrom) [[likely]] {
            // Safe here, and its piece still to be placed. Its fit test in one step: are any of the
            // cells it would look at taken?
            h.pieceNo = s.PieceOf.uncheckedAt(next);
            h.fitOrient = next;
            if (known.taken.meets(cellsHere[next].looked)) {
                h.fitCell = HotFields::kFirstTaken;
                continue;
            }
            h.fitCell = 4;
            h.store(s, program);
            placeSafely(program);
            known.taken |= cellsHere[next].placed;
            known.pieceCountChanged(s, table, s.PieceNo);
        } else if (next > kOrientationCount) {
            h.store(s, program);
            back(program);
            h.load(s, program);
            newTarget();
            takenOff();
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
            known.taken |= placedCells(s);
            known.pieceCountChanged(s, table, s.PieceNo);
        }
        if (s.Depth != kPieceCount) {
            advanceTarget(s);
            s.OrientNo = 0;
        } else {
            PatternPause(program);
            back(program);
            h.load(s, program);
            newTarget();
            takenOff();
            continue;
        }
        h.load(s, program);
        newTarget();
    }
}
