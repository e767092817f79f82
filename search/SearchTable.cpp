// Where each orientation can be tried with no check that could fail, worked out when a search starts.
#include "search/SearchTable.h"

namespace {

using BoardArray = decltype(FormState::Board);

bool insideGrid(long long x, long long y)
{
    return x >= BoardArray::kLow1 && x <= BoardArray::kHigh1 && y >= BoardArray::kLow2 && y <= BoardArray::kHigh2;
}

// The border start-up builds: rows 0 and 7 of columns 1..10, and all of column 11.
bool isBorder(long long x, long long y)
{
    return ((x >= 1 && x <= 10) && (y == 0 || y == 7)) || (x == 11 && y >= 0 && y <= 7);
}

// Orientation n tried on target (x, y): its piece count is read, its cells 1..4 are looked at in
// order up to the first that is taken, and if none is, all five are covered. The sums are taken
// in 64 bits here, so a cell inside the grid is also a sum that fits in 32. A border cell is
// always taken when the border stays, so the cells after it are never reached.
bool safeFrom(const FormState& s, int n, int x, int y, bool borderStays)
{
    const int piece = s.PieceOf[n];
    if (piece < decltype(FormState::PieceLeft)::kLow || piece > decltype(FormState::PieceLeft)::kHigh)
        return false;
    for (int i = 1; i <= 4; ++i) {
        const long long cellX = static_cast<long long>(x) + s.OffX[n][i];
        const long long cellY = static_cast<long long>(y) + s.OffY[n][i];
        if (!insideGrid(cellX, cellY))
            return false;
        if (borderStays && isBorder(cellX, cellY))
            return true;
    }
    return insideGrid(static_cast<long long>(x) + s.OffX[n][0], static_cast<long long>(y) + s.OffY[n][0]);
}

} // namespace

void makeSearchTable(const FormState& s, SearchTable& table)
{
    // Cells 1..4 are covered only when empty. The anchor is covered untested, but when every
    // anchor lies on its target, which is always empty, nothing is ever written on the border.
    bool borderStays = true;
    for (int n = 1; n <= kOrientationCount; ++n) {
        if (s.OffX[n][0] != 0 || s.OffY[n][0] != 0)
            borderStays = false;
    }
    for (int x = BoardArray::kLow1; x <= BoardArray::kHigh1; ++x) {
        for (int y = BoardArray::kLow2; y <= BoardArray::kHigh2; ++y) {
            if (isBorder(x, y) && s.Board[x][y] != BORDER)
                borderStays = false;
        }
    }
    for (int x = BoardArray::kLow1; x <= BoardArray::kHigh1; ++x) {
        for (int y = BoardArray::kLow2; y <= BoardArray::kHigh2; ++y) {
            std::uint64_t safe = 0;
            for (int n = 1; n <= kOrientationCount; ++n) {
                if (!safeFrom(s, n, x, y, borderStays))
                    continue;
                safe |= std::uint64_t{1} << n;
                SearchTable::Cells& cells =
                    table.cellsAt.at(static_cast<std::size_t>(x * 8 + y)).at(static_cast<std::size_t>(n));
                for (int i = 1; i <= 4; ++i) {
                    const int cellX = x + s.OffX[n][i], cellY = y + s.OffY[n][i];
                    cells.looked |= CellSet::of(cellX, cellY);
                    if (borderStays && isBorder(cellX, cellY))
                        break;
                }
                CellSet placed;
                bool inside = true;
                for (int i = 0; i <= 4 && inside; ++i) {
                    const long long cellX = static_cast<long long>(x) + s.OffX[n][i];
                    const long long cellY = static_cast<long long>(y) + s.OffY[n][i];
                    inside = insideGrid(cellX, cellY);
                    if (inside)
                        placed |= CellSet::of(static_cast<int>(cellX), static_cast<int>(cellY));
                }
                if (inside)
                    cells.placed = placed;
            }
            table.safeAt[x][y] = safe;
        }
    }
    for (int n = 1; n <= kOrientationCount; ++n) {
        const int piece = s.PieceOf[n];
        if (piece >= 0 && piece <= kPieceCount)
            table.orientationsOf.at(static_cast<std::size_t>(piece)) |= std::uint64_t{1} << n;
    }
}
