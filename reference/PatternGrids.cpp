// The reference search's patterns as boards of pieces.
#include "reference/PatternGrids.h"

#include "reference/ReferenceSearch.h"

std::vector<PieceGrid> referencePatternGrids(const FormState& start, std::int64_t maxPatterns, std::string* failure)
{
    // The reference tells only its moves: a copy of the record keeps the stack they make, which
    // is what the board of pieces is read from.
    FormState s = start;
    std::vector<PieceGrid> patterns;
    const ReferenceCounts counts = referenceSearch(s, maxPatterns, [&](const ReferenceStep& step) {
        if (!step.placed) {
            --s.Depth;
            return true;
        }
        s.StackX[s.Depth] = step.x;
        s.StackY[s.Depth] = step.y;
        s.StackOrient[s.Depth] = step.orientation;
        ++s.Depth;
        if (s.Depth == kPieceCount)
            patterns.push_back(pieceGridOf(s));
        return true;
    });
    if (failure != nullptr)
        *failure = counts.failure;
    return patterns;
}
