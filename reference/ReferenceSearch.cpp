// The plain search's copy of the record, and its run with no one told of its steps.
#include "reference/ReferenceSearch.h"

namespace reference {

// Copies the form's record into plain arrays that the reference search can index without checks.
// The whole grid is first marked as margin and the board laid over its middle, then piece numbers
// and offsets that could reach past the arrays are refused with a reason. The search overload
// without a callback passes one that always goes on.
std::string copyRecord(const FormState& s, Arrays& r)
{
    for (int x = 0; x < kColumns; ++x) {
        for (int y = 0; y < kRows; ++y)
            r.board[x][y] = kOutside;
    }
    for (int x = 0; x <= 11; ++x) {
        for (int y = 0; y <= 7; ++y)
            r.cell(x, y) = s.Board[x][y];
    }
    for (int p = 0; p <= kPieceCount; ++p)
        r.pieceLeft[p] = s.PieceLeft[p];
    for (int n = 1; n <= kOrientationCount; ++n) {
        r.pieceOf[n] = s.PieceOf[n];
        if (r.pieceOf[n] < 0 || r.pieceOf[n] > kPieceCount)
            return "the reference runs only tables of piece numbers 0..12";
        for (int i = 0; i <= 4; ++i) {
            r.offX[n][i] = s.OffX[n][i];
            r.offY[n][i] = s.OffY[n][i];
            // From column 11 an offset of 4 reaches x = 15, index 20 of 0..21, so a fit test lands
            // in the margin at worst.
            if (r.offX[n][i] < -kReach || r.offX[n][i] > kReach || r.offY[n][i] < -kReach || r.offY[n][i] > kReach)
                return "the reference runs only tables whose offsets stay within its margin";
        }
    }
    return {};
}

} // namespace reference

ReferenceCounts referenceSearch(const FormState& s, std::int64_t maxPatterns)
{
    return referenceSearch(s, maxPatterns, [](const ReferenceStep&) { return true; });
}
