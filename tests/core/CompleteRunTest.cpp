// The whole search of the shipped file, with Next pressed at every pause, on a counting platform, and Run again.
#include "DataFiles.h"
#include "FakePlatform.h"
#include "reference/ReferenceSearch.h"
#include "search/Tilings.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

// A tiling as the piece number on each of the 60 cells, column by column.
using Tiling = std::array<std::int8_t, 60>;

// Runs the whole search on the shipped table with a platform that counts calls, then checks the
// result against fixed totals, against a reference search started from the same state, and against
// the set of tilings itself. At each wait the script first lays the stack out through tilingOf and
// stores it in a set, then presses Next. Afterwards each stored tiling is turned over by mirrored
// and looked up in that set. cellIndex gives all of these one numbering: (1, 1) is 0, (2, 1) is 6
// and (10, 6) is 59, and the caller keeps x and y on the board.
std::size_t cellIndex(int x, int y)
{
    return static_cast<std::size_t>((x - 1) * 6 + (y - 1));
}

// The pieces on the stack laid out cell by cell; a cell covered twice or left bare is noted.
Tiling tilingOf(const FormState& s, std::vector<std::string>& faults)
{
    // 0 stands for a bare cell, which works because real piece numbers start at 1.
    Tiling tiling{};
    for (int d = 0; d < s.Depth; ++d) {
        const int n = s.StackOrient[d];
        for (int i = 0; i <= 4; ++i) {
            const int x = s.StackX[d] + s.OffX[n][i];
            const int y = s.StackY[d] + s.OffY[n][i];
            // The range has to be tested before cellIndex is called: (1, 7) would give 6, the
            // index of (2, 1), and pass for a cell on the board.
            if (x < 1 || x > 10 || y < 1 || y > 6 || tiling.at(cellIndex(x, y)) != 0) {
                // Ten notes are enough to show what went wrong; a mistake repeated in thousands of
                // patterns would bury them.
                if (faults.size() < 10) {
                    std::ostringstream what;
                    what << "pattern " << s.PatternCount << ": cell (" << x << ", " << y
                         << ") is off the board or covered twice";
                    faults.push_back(what.str());
                }
                continue;
            }
            tiling.at(cellIndex(x, y)) = static_cast<std::int8_t>(s.PieceOf[n]);
        }
    }
    // Bare cells need no test of their own here: twelve pieces of five cells fill 60, so one bare
    // cell means that another was noted as covered twice or off the board.
    return tiling;
}

Tiling mirrored(const Tiling& t, bool acrossColumns, bool acrossRows)
{
    Tiling image{};
    for (int x = 1; x <= 10; ++x) {
        for (int y = 1; y <= 6; ++y) {
            // 11 - x swaps column 1 with 10 and 7 - y swaps row 1 with 6. With both flags set the
            // image is the half turn.
            const int ix = acrossColumns ? 11 - x : x;
            const int iy = acrossRows ? 7 - y : y;
            image.at(cellIndex(ix, iy)) = t.at(cellIndex(x, y));
        }
    }
    return image;
}

} // namespace

TEST(CompleteRun, FindsEvery9356PatternOnceEachTellsItsTilingAndStaysForRunAgain)
{
    FakeSession session(FakePlatform::Mode::Count);
    TilingRecord record;
    session.program.watcher = &record;
    session.serve(shippedText());
    std::set<Tiling> found;
    std::vector<std::string> faults;
    std::int64_t repeats = 0;
    const auto keep = [&](Program& p) {
        const FormState& s = p.state;
        std::set<int> pieces;
        for (int d = 0; d < s.Depth; ++d)
            pieces.insert(s.PieceOf[s.StackOrient[d]]);
        if ((s.Depth != 12 || pieces.size() != 12) && faults.size() < 10) {
            std::ostringstream what;
            what << "pattern " << s.PatternCount << ": " << s.Depth << " pieces on the board, " << pieces.size()
                 << " of them different";
            faults.push_back(what.str());
        }
        if (!found.insert(tilingOf(s, faults)).second)
            ++repeats;
    };
    session.platform.setScript(
        {{Trigger::everyWait(), Action::call("keep", keep)}, {Trigger::everyWait(), Action::next()}});
    session.load();
    const FormState start = session.program.state;
    session.run();

    const CallCounts& counts = session.platform.counts();
    // The plain search, run on the same table, counts alike.
    const ReferenceCounts plain = referenceSearch(start, 0);
    EXPECT_EQ(plain.failure, "");
    EXPECT_EQ(plain.patterns, session.program.state.PatternCount);
    EXPECT_EQ(plain.pumps, counts.pumps);
    EXPECT_EQ(plain.placements * 5, counts.coloredCells);
    EXPECT_EQ(plain.removals * 5, counts.whiteCells);
    EXPECT_EQ(session.program.state.PatternCount, 9356);
    EXPECT_EQ(counts.pauses, 9356);
    EXPECT_EQ(counts.beeps, 9356);
    EXPECT_EQ(counts.waits, 9356) << "each pause waits once when Next comes at its first pass";
    // One pump before every orientation tried; the platform's budget of 1 lets it see each one.
    EXPECT_EQ(counts.pumps, 1'653'731'840);
    EXPECT_EQ(session.program.pumpCount(), counts.pumps);
    EXPECT_EQ(session.platform.lastText(), "    9356");
    EXPECT_EQ(counts.failures, 0);
    EXPECT_EQ(counts.ends, 0) << "the window stays when everything has been tried";
    EXPECT_FALSE(session.program.ended());
    EXPECT_FALSE(session.program.searchRunning);
    EXPECT_EQ(session.program.state.Depth, 0);
    EXPECT_EQ(session.program.moves, plain.placements + plain.removals);
    EXPECT_EQ(counts.moves, session.program.moves) << "the end of each move told";
    // The program's catalog of the run: each tiling and its three images.
    EXPECT_EQ(record.catalog().patternCount(), 9356);
    EXPECT_EQ(record.catalog().distinctCount(), 2339);
    for (const DistinctTiling& tiling : record.catalog().tilings())
        EXPECT_EQ(tiling.images.size(), 3u) << "pattern " << tiling.firstPattern;
    EXPECT_EQ(counts.outlines, 3);
    EXPECT_EQ(counts.coloredCells, counts.whiteCells) << "every piece placed is taken off again";
    EXPECT_EQ(counts.coloredCells % 5, 0);
    for (int x = 1; x <= 10; ++x) {
        for (int y = 1; y <= 6; ++y)
            EXPECT_EQ(session.program.state.Board[x][y], EMPTY) << "Board[" << x << "][" << y << "]";
    }
    EXPECT_TRUE(session.platform.oddities().empty()) << session.platform.oddities().front();
    EXPECT_TRUE(faults.empty()) << faults.front();

    EXPECT_EQ(repeats, 0);
    EXPECT_EQ(found.size(), 9356u);
    // Every tiling's mirror images and its half turn were found too.
    std::int64_t missingImages = 0;
    for (const Tiling& t : found) {
        missingImages += !found.contains(mirrored(t, true, false));
        missingImages += !found.contains(mirrored(t, false, true));
        missingImages += !found.contains(mirrored(t, true, true));
    }
    EXPECT_EQ(missingImages, 0);

    // Run again: from the start, counted anew; Quit at its first pattern ends with status 0.
    session.platform.setScript({{Trigger::everyWait(), Action::quit()}});
    session.run();
    EXPECT_EQ(session.program.state.PatternCount, 1);
    EXPECT_EQ(record.catalog().patternCount(), 1);
    EXPECT_EQ(record.verdict(), (TilingVerdict{TilingRelation::New, 1, 1}));
    const ReferenceCounts toFirst = referenceSearch(start, 1);
    EXPECT_EQ(session.program.moves, toFirst.placements + toFirst.removals);
    EXPECT_TRUE(session.program.ended());
    EXPECT_EQ(session.program.exitStatus(), 0);
    EXPECT_EQ(session.platform.counts().ends, 1);
}
