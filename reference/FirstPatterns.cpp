// The first five patterns of a table and what is painted between the first two, from the reference search's steps.
#include "reference/FirstPatterns.h"

#include "reference/ReferenceSearch.h"

#include <array>
#include <map>
#include <sstream>
#include <utility>

// Replays the reference search's placements and removals on a grid of orientation numbers and
// copies that grid each time it is full, ending the search at the fifth copy. The cells touched
// between the first two patterns are gathered on the way. Text comes out only if the search
// reports no failure and five patterns were found within the 10 by 6 cells.
std::string firstPatternsText(const FormState& start)
{
    constexpr int kPatterns = 5;
    constexpr int kColumns = 10;
    constexpr int kRows = 6;
    using Grid = std::array<std::array<int, kRows + 1>, kColumns + 1>; // [x][y], 1-based
    Grid orientation{};
    int filled = 0;
    int patterns = 0;
    std::array<Grid, kPatterns> found{};
    std::map<std::pair<int, int>, int> painted; // (x, y) -> the piece painted last, 0 for white
    bool outside = false;

    const ReferenceCounts counts = referenceSearch(start, kPatterns, [&](const ReferenceStep& step) {
        for (int i = 0; i <= 4; ++i) {
            const int x = step.x + start.OffX[step.orientation][i];
            const int y = step.y + start.OffY[step.orientation][i];
            // The reference's own array is larger than this grid, so a step is checked before it
            // is used as an index.
            if (x < 1 || x > kColumns || y < 1 || y > kRows) {
                outside = true;
                return false;
            }
            orientation[x][y] = step.placed ? step.orientation : 0;
            filled += step.placed ? 1 : -1;
            // Tested before the count below goes up: the placement completing pattern 1 is left
            // out, the one completing pattern 2 is included.
            if (patterns == 1)
                painted[{x, y}] = step.placed ? start.PieceOf[step.orientation] : 0;
        }
        // Each step changes the count by five, so a full board is 60 and the next removal makes it
        // 55: no pattern is stored twice.
        if (filled == kColumns * kRows)
            found.at(static_cast<std::size_t>(patterns++)) = orientation;
        return patterns < kPatterns;
    });
    if (!counts.failure.empty() || outside || patterns < kPatterns)
        return {};

    std::ostringstream out;
    out << "# The first five patterns of ita_data2.txt as the reference search finds them; written by\n"
           "# itanarabe-first-patterns, which tests/core checks it against.\n";
    for (int p = 0; p < kPatterns; ++p) {
        for (const bool pieces : {false, true}) {
            out << (pieces ? "pieces " : "orientations ") << p + 1 << '\n';
            for (int y = 1; y <= kRows; ++y) {
                for (int x = 1; x <= kColumns; ++x) {
                    const int n = found.at(static_cast<std::size_t>(p))[x][y];
                    out << (x > 1 ? " " : "") << (pieces ? start.PieceOf[n] : n);
                }
                out << '\n';
            }
        }
    }
    out << "painted 1 2\n";
    // The map is ordered by x, then y, so (1, 6) precedes (2, 1) whatever the order of painting.
    for (const auto& [cell, piece] : painted)
        out << cell.first << ' ' << cell.second << ' ' << piece << '\n';
    return out.str();
}
