// Which tiling a pattern is, decided from the piece on each cell under the four symmetries of the board.
#include "search/Tilings.h"

#include "core/Failure.h"
#include "core/FormState.h"

#include <string_view>

namespace {

// Turns the pieces on the search's stack into a grid of piece numbers and decides whether that
// board repeats an earlier one under a symmetry. A new board enters the hash table under all four
// of its images with one rank, so a single look-up settles any later board. Only a repeat is then
// compared image by image to name the relation. The record empties the catalog at a run's start
// and adds each pattern before it tells the next watcher.
constexpr TilingRelation kImages[] = {TilingRelation::Same, TilingRelation::MirrorLeftRight,
                                      TilingRelation::MirrorTopBottom, TilingRelation::HalfTurn};

[[noreturn]] void throwGridFailure(const std::string& what)
{
    throw RunFailure{"盤面の読み取りに失敗しました: " + what};
}

std::string cellName(int x, int y)
{
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

} // namespace

// Column by column from zero: (1, 1) gives 0, (2, 1) gives 6 and (10, 6) gives 59. The range test
// comes before the cast, which would turn a negative index into a huge one.
std::size_t PieceGrid::index(int x, int y)
{
    if (x < 1 || x > kColumns || y < 1 || y > kRows) [[unlikely]]
        throwGridFailure("升目 " + cellName(x, y) + " は盤の外です");
    return static_cast<std::size_t>((x - 1) * kRows + (y - 1));
}

int PieceGrid::at(int x, int y) const
{
    return m_cells[index(x, y)];
}

void PieceGrid::set(int x, int y, int piece)
{
    if (piece < 0 || piece > kPieceCount) [[unlikely]]
        throwGridFailure("駒番号 " + std::to_string(piece) + " は 0.." + std::to_string(kPieceCount) + " の外です");
    m_cells[index(x, y)] = static_cast<std::int8_t>(piece);
}

// Each of these symmetries undoes itself, so reading from the mirrored cell equals writing to it.
// For cell (1, 2) the left-right mirror reads (10, 2), the top-bottom mirror (1, 5) and the half
// turn (10, 5).
PieceGrid PieceGrid::image(TilingRelation relation) const
{
    const bool acrossColumns = relation == TilingRelation::MirrorLeftRight || relation == TilingRelation::HalfTurn;
    const bool acrossRows = relation == TilingRelation::MirrorTopBottom || relation == TilingRelation::HalfTurn;
    PieceGrid grid;
    for (int x = 1; x <= kColumns; ++x) {
        for (int y = 1; y <= kRows; ++y) {
            const int fromX = acrossColumns ? kColumns + 1 - x : x;
            const int fromY = acrossRows ? kRows + 1 - y : y;
            grid.m_cells[index(x, y)] = m_cells[index(fromX, fromY)];
        }
    }
    return grid;
}

PieceGrid pieceGridOf(const FormState& s)
{
    PieceGrid grid;
    for (int d = 0; d < s.Depth; ++d) {
        const int n = s.StackOrient[d];
        const int piece = s.PieceOf[n];
        // Stricter than set(), which takes 0: a piece numbered 0 would look like a bare cell and
        // slip past the test for a cell covered twice.
        if (piece < 1 || piece > kPieceCount)
            throwGridFailure("駒番号 " + std::to_string(piece) + " は 1.." + std::to_string(kPieceCount) + " の外です");
        for (int i = 0; i <= 4; ++i) {
            const int x = checkedSum("盤面の読み取り", "StackX", s.StackX[d], "OffX", n, i, s.OffX[n][i]);
            const int y = checkedSum("盤面の読み取り", "StackY", s.StackY[d], "OffY", n, i, s.OffY[n][i]);
            if (grid.at(x, y) != 0)
                throwGridFailure("升目 " + cellName(x, y) + " に駒が二つあります");
            grid.set(x, y, piece);
        }
    }
    return grid;
}

// Equal grids have equal bytes, so the hash agrees with the defaulted comparison, as the map
// requires.
std::size_t TilingCatalog::GridHash::operator()(const PieceGrid& grid) const
{
    const auto& cells = grid.cells();
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(cells.data()), cells.size()));
}

TilingVerdict TilingCatalog::add(int pattern, const PieceGrid& grid)
{
    ++m_patterns;
    const auto known = m_rankOfBoard.find(grid);
    if (known == m_rankOfBoard.end()) {
        m_tilings.push_back(DistinctTiling{grid, pattern, {}});
        // Taken after the push, so the rank is the new size: the first tiling gets 1 and sits at
        // index 0.
        const int rank = distinctCount();
        // A board that is its own image under some symmetry yields the same key twice; emplace
        // keeps the first entry, and the rank is the same.
        for (TilingRelation relation : kImages)
            m_rankOfBoard.emplace(grid.image(relation), rank);
        return TilingVerdict{TilingRelation::New, rank, pattern};
    }
    const int rank = known->second;
    DistinctTiling& tiling = m_tilings[static_cast<std::size_t>(rank - 1)];
    // The board is in the table as one of the four images of the first, so one of them matches.
    TilingRelation relation = TilingRelation::Same;
    // Same is tried first, so an exact repeat is never reported as a mirror image, even of a
    // symmetrical board.
    for (TilingRelation candidate : kImages) {
        if (tiling.grid.image(candidate) == grid) {
            relation = candidate;
            break;
        }
    }
    tiling.images.push_back(TilingImage{pattern, relation});
    return TilingVerdict{relation, rank, tiling.firstPattern};
}

// The table's ranks index the list of tilings, so the two must be emptied together.
void TilingCatalog::clear()
{
    m_tilings.clear();
    m_rankOfBoard.clear();
    m_patterns = 0;
}

const DistinctTiling& TilingCatalog::tiling(int rank) const
{
    if (rank < 1 || rank > distinctCount())
        throwIndexFailure("敷き詰め", rank, 1, distinctCount());
    return m_tilings[static_cast<std::size_t>(rank - 1)];
}

std::string relationText(TilingRelation relation)
{
    switch (relation) {
    case TilingRelation::New:
        return {};
    case TilingRelation::Same:
        return "同じ盤面";
    case TilingRelation::MirrorLeftRight:
        return "左右反転";
    case TilingRelation::MirrorTopBottom:
        return "上下反転";
    case TilingRelation::HalfTurn:
        return "180°回転";
    }
    return {};
}

std::string verdictText(const TilingVerdict& verdict)
{
    // New is the one verdict told by the tiling's rank; the others name the first pattern.
    if (verdict.relation == TilingRelation::New)
        return "新しい敷き詰め (" + std::to_string(verdict.tiling) + " 番目)";
    const std::string first = "パターン " + std::to_string(verdict.firstPattern);
    if (verdict.relation == TilingRelation::Same)
        return first + " と同じ盤面";
    return first + " の" + relationText(verdict.relation);
}

void TilingRecord::searchStarted(const FormState& state)
{
    m_catalog.clear();
    m_verdict = TilingVerdict{};
    if (m_next != nullptr)
        m_next->searchStarted(state);
}

// The grid is built before add() runs, so a failure there leaves the catalog and the verdict as
// they were, and the next watcher is not told.
void TilingRecord::patternFound(const FormState& state)
{
    m_verdict = m_catalog.add(state.PatternCount, pieceGridOf(state));
    if (m_next != nullptr)
        m_next->patternFound(state);
}

void TilingRecord::searchFinished(const FormState& state)
{
    if (m_next != nullptr)
        m_next->searchFinished(state);
}
