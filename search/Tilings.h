// Which tiling a pattern is: a new one, or the mirror image or half turn of a pattern found before.
#pragma once

#include "core/SearchWatcher.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct FormState;

// How a pattern's board is one found before. The board's four symmetries are the identity (the
// same board: only a table listing an orientation twice finds a board twice), the mirror across
// the vertical middle line (left and right swap), across the horizontal one (top and bottom
// swap), and the half turn about the centre.
enum class TilingRelation { New, Same, MirrorLeftRight, MirrorTopBottom, HalfTurn };

// A full board as which piece (1..12) lies in each cell of the playing area, columns 1..10 and
// rows 1..6; 0 for a cell no piece covers.
class PieceGrid {
public:
    static constexpr int kColumns = 10;
    static constexpr int kRows = 6;

    // The piece at column x, row y; a cell outside the playing area is a failure naming it.
    int at(int x, int y) const;
    void set(int x, int y, int piece);

    // The board seen through a symmetry: the piece at (x, y) of the image lies at the mirrored
    // or turned cell of this one. New and Same give the board as it is.
    PieceGrid image(TilingRelation relation) const;

    bool operator==(const PieceGrid&) const = default;
    auto operator<=>(const PieceGrid&) const = default;

    // For hashing and for tests: the cells column by column, rows 1..6 in each.
    const std::array<std::int8_t, kColumns * kRows>& cells() const { return m_cells; }

private:
    static std::size_t index(int x, int y);
    std::array<std::int8_t, kColumns * kRows> m_cells{};
};

// The pieces on the state's stack laid out cell by cell: at a pattern, the board the search has
// filled. A cell outside the playing area, a cell covered twice or a piece number outside 1..12
// is a failure naming it.
PieceGrid pieceGridOf(const FormState& state);

// What a pattern is. New: the first of its tiling, which is distinct tiling number tiling (1 for
// the first found). Otherwise it is the image, by relation, of pattern firstPattern, the first of
// distinct tiling number tiling.
struct TilingVerdict {
    TilingRelation relation = TilingRelation::New;
    int tiling = 0;
    int firstPattern = 0;

    bool operator==(const TilingVerdict&) const = default;
};

// A later pattern of a distinct tiling, and how it is the first one.
struct TilingImage {
    int pattern = 0;
    TilingRelation relation = TilingRelation::Same;

    bool operator==(const TilingImage&) const = default;
};

// A distinct tiling: the board of its first pattern, that pattern, and the later patterns that
// were its images, in the order they came.
struct DistinctTiling {
    PieceGrid grid;
    int firstPattern = 0;
    std::vector<TilingImage> images;
};

// The tilings of one run of the search, as its patterns come. Each pattern costs a look-up of its
// board in a hash table and, for one seen before, up to four comparisons of 60 cells: nothing
// beside the pause it comes with.
class TilingCatalog {
public:
    // Pattern number pattern has this board. Patterns are told in the order they are found.
    TilingVerdict add(int pattern, const PieceGrid& grid);
    void clear();

    int distinctCount() const { return static_cast<int>(m_tilings.size()); }
    // Patterns told since the last clear.
    int patternCount() const { return m_patterns; }
    // The distinct tilings in the order found; rank 1 is the first.
    const std::vector<DistinctTiling>& tilings() const { return m_tilings; }
    const DistinctTiling& tiling(int rank) const;

private:
    struct GridHash {
        std::size_t operator()(const PieceGrid& grid) const;
    };

    std::vector<DistinctTiling> m_tilings;
    // Every board seen and its four images, each with the rank of its tiling.
    std::unordered_map<PieceGrid, int, GridHash> m_rankOfBoard;
    int m_patterns = 0;
};

// The relation in words, as the list of a tiling's patterns shows it beside a number: 「左右反転」,
// 「上下反転」, 「180°回転」; 「同じ盤面」 for Same, and empty for New.
std::string relationText(TilingRelation relation);

// The verdict in words: 「新しい敷き詰め (3 番目)」, 「パターン 149 の上下反転」, 「パターン 2 の左右反転」,
// 「パターン 5 の180°回転」, 「パターン 7 と同じ盤面」.
std::string verdictText(const TilingVerdict& verdict);

// The program's catalog: made anew at each Run, told of each pattern by the search (the program's
// watcher, Program::watcher, is this record). The window reads it, and is told itself through the
// watcher it gives: after the catalog has the pattern, so that verdict() is this pattern's, and
// before the pattern's number shows. In the Qt window, Form1 owns the record and makes it the
// watcher of the program it is attached to; its status bar (SearchStatus) is the next watcher and
// passes each run's start, each pattern and the end on as Qt signals.
class TilingRecord final : public SearchWatcher {
public:
    explicit TilingRecord(SearchWatcher* next = nullptr) : m_next(next) {}
    // The watcher told after the record, in place of the one it was made with.
    void setNext(SearchWatcher* next) { m_next = next; }

    void searchStarted(const FormState& state) override;
    void patternFound(const FormState& state) override;
    void searchFinished(const FormState& state) override;

    const TilingCatalog& catalog() const { return m_catalog; }
    // The last pattern's verdict; its tiling is 0 before the first pattern of a run.
    const TilingVerdict& verdict() const { return m_verdict; }

private:
    SearchWatcher* m_next;
    TilingCatalog m_catalog;
    TilingVerdict m_verdict;
};
