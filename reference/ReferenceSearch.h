// The tiling search written plainly over local arrays, to measure the program's search by and to check it against.
#pragma once

#include "core/FormState.h"

#include <cstdint>
#include <string>

struct ReferenceCounts {
    std::int64_t patterns = 0;
    std::int64_t pumps = 0; // where the program pumps: one before every orientation tried
    std::int64_t placements = 0;
    std::int64_t removals = 0;
    // Not empty: the table is not one the reference runs, or the search reached a cell outside
    // the board grid, where the program ends with a failure naming it.
    std::string failure;
};

// A placement or removal: the orientation, its target cell, and the pumps counted before it.
struct ReferenceStep {
    bool placed = false;
    int orientation = 0;
    int x = 0, y = 0;
    std::int64_t pumpsBefore = 0;
};

namespace reference {

// Offsets larger than this are not run (the margin round the grid is one wider).
inline constexpr int kReach = 4;
inline constexpr int kMargin = kReach + 1;
inline constexpr int kColumns = 12 + 2 * kMargin;
inline constexpr int kRows = 8 + 2 * kMargin;
// The margin: taken, as far as the fit test can tell, but the program would have failed there.
inline constexpr int kOutside = -1;

struct Arrays {
    int board[kColumns][kRows];
    int pieceLeft[kPieceCount + 1];
    int stackX[kPieceCount], stackY[kPieceCount], stackOrient[kPieceCount];
    int pieceOf[kOrientationCount + 1];
    int offX[kOrientationCount + 1][5], offY[kOrientationCount + 1][5];

    int& cell(int x, int y) { return board[x + kMargin][y + kMargin]; }
};

// Copies the record's board, piece counts and orientations; empty, or why the table is not run.
std::string copyRecord(const FormState& s, Arrays& r);

} // namespace reference

// The search the program runs, step for step, from the record as start-up leaves it: the same
// orientations tried in the same order at the same targets, the same placements and removals,
// with nothing checked, pumped or drawn. maxPatterns > 0 stops at that pattern. steps(step) is
// told of every placement and removal and returns whether to go on.
template <typename Steps>
ReferenceCounts referenceSearch(const FormState& s, std::int64_t maxPatterns, Steps&& steps)
{
    using reference::kOutside;
    ReferenceCounts counts;
    reference::Arrays r;
    counts.failure = reference::copyRecord(s, r);
    if (!counts.failure.empty())
        return counts;
    const auto outside = [&] {
        counts.failure = "outside the board grid";
        return counts;
    };

    int depth = 0;
    int curX = 1;
    int curY = 1;
    int orientNo = 0;
    std::int64_t pumps = 0;
    for (;;) {
        ++pumps;
        ++orientNo;
        if (orientNo <= kOrientationCount) {
            const int piece = r.pieceOf[orientNo];
            if (r.pieceLeft[piece] == 0)
                continue;
            bool fits = true;
            for (int i = 1; i <= 4; ++i) {
                const int code = r.cell(curX + r.offX[orientNo][i], curY + r.offY[orientNo][i]);
                if (code != EMPTY) {
                    if (code == kOutside)
                        return outside();
                    fits = false;
                    break;
                }
            }
            if (!fits)
                continue;
            // Cells 1..4 are empty; the anchor is covered untested.
            if (r.cell(curX + r.offX[orientNo][0], curY + r.offY[orientNo][0]) == kOutside)
                return outside();
            r.pieceLeft[piece] = r.pieceLeft[piece] - 1;
            r.stackX[depth] = curX;
            r.stackY[depth] = curY;
            r.stackOrient[depth] = orientNo;
            ++depth;
            for (int i = 0; i <= 4; ++i)
                r.cell(curX + r.offX[orientNo][i], curY + r.offY[orientNo][i]) = COVERED;
            ++counts.placements;
            if (!steps(ReferenceStep{true, orientNo, curX, curY, pumps}))
                break;
            if (depth != kPieceCount) {
                do {
                    ++curY;
                    if (curY >= 7) {
                        curY = 1;
                        ++curX;
                    }
                    if (r.cell(curX, curY) == kOutside)
                        return outside();
                } while (r.cell(curX, curY) != EMPTY);
                orientNo = 0;
                continue;
            }
            ++counts.patterns;
            if (maxPatterns > 0 && counts.patterns >= maxPatterns)
                break;
        }
        if (depth == 0)
            break;
        --depth;
        curX = r.stackX[depth];
        curY = r.stackY[depth];
        orientNo = r.stackOrient[depth];
        r.pieceLeft[r.pieceOf[orientNo]] = r.pieceLeft[r.pieceOf[orientNo]] + 1;
        for (int i = 0; i <= 4; ++i)
            r.cell(curX + r.offX[orientNo][i], curY + r.offY[orientNo][i]) = EMPTY;
        ++counts.removals;
        if (!steps(ReferenceStep{false, orientNo, curX, curY, pumps}))
            break;
    }
    counts.pumps = pumps;
    return counts;
}

// The same, told of nothing.
ReferenceCounts referenceSearch(const FormState& s, std::int64_t maxPatterns);
