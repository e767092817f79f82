// The search's own view of the board and the orientation table: cells as bits, and where each
// orientation can be tried without a check that could fail.
#pragma once

#include "core/CheckedArray.h"
#include "core/Failure.h"
#include "core/FormState.h"

#include <array>
#include <cstdint>

// Cells of the board grid as bits: bit x * 8 + y for the cell (x, y), x = 0..11, y = 0..7.
struct CellSet {
    std::uint64_t low = 0, high = 0; // bits 0..63, then 64..95

    static constexpr int kCells = 12 * 8;
    // For a cell already known to be inside the grid.
    static CellSet at(int x, int y)
    {
        const int bit = x * 8 + y;
        return bit < 64 ? CellSet{std::uint64_t{1} << bit, 0} : CellSet{0, std::uint64_t{1} << (bit - 64)};
    }
    static CellSet of(int x, int y)
    {
        const int bit = x * 8 + y;
        if (x < 0 || x > 11 || y < 0 || y > 7) [[unlikely]]
            throwIndexFailure("CellSet", bit, 0, kCells - 1);
        return at(x, y);
    }
    CellSet& operator|=(const CellSet& other)
    {
        low |= other.low;
        high |= other.high;
        return *this;
    }
    void remove(const CellSet& other)
    {
        low &= ~other.low;
        high &= ~other.high;
    }
    bool meets(const CellSet& other) const { return ((low & other.low) | (high & other.high)) != 0; }
};

// What the search may take for granted about the orientation table and the board, worked out
// when a search starts. The search leaves out a check only where this says it cannot fail;
// everywhere else it takes the checked path. An empty table leaves everything to the checked path.
struct SearchTable {
    // Bit n of safeAt[x][y]: orientation n tried on the target cell (x, y) leads to no index
    // outside its array and to no sum outside 32 bits, whatever the board holds.
    CheckedArray2<std::uint64_t, 0, 11, 0, 7> safeAt{"safeAt"};
    // Where safeAt has bit n, at [x * 8 + y][n]: the cells orientation n's fit test on (x, y) can
    // look at, 1..4 up to the first on the border; and all five cells when it can be placed there
    // (none beyond the grid). Elsewhere empty. The two side by side, read one after the other.
    struct Cells {
        CellSet looked, placed;
    };
    std::array<std::array<Cells, kOrientationCount + 1>, CellSet::kCells> cellsAt{};
    // Bit n of orientationsOf[p]: orientation n is of piece p, for the piece numbers 0..12 that
    // safeAt allows.
    std::array<std::uint64_t, kPieceCount + 1> orientationsOf{};
};

// Fills an empty table from the record as it stands: its orientations, and the border start-up
// built, if it is all still there.
void makeSearchTable(const FormState& s, SearchTable& table);
