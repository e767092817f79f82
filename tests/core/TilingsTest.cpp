// Which tiling a pattern is: the board's symmetries, the catalog, the wording, and the shipped file's patterns.
#include "search/Tilings.h"
#include "DataFiles.h"
#include "FakePlatform.h"
#include "reference/PatternGrids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A board with a different number on nearly every cell, so that no symmetry leaves it as it is.
PieceGrid numbered()
{
    PieceGrid grid;
    // The remainder keeps each number within 0..12, the range that set accepts. Neither mirror can
    // leave this board alone, as corner (1, 1) gets 10, (10, 1) gets 8 and (1, 6) gets 12. Nor can
    // the half turn, as (1, 2) gets 0 and its partner (10, 5) gets 7.
    for (int x = 1; x <= 10; ++x) {
        for (int y = 1; y <= 6; ++y)
            grid.set(x, y, (x * 7 + y * 3) % 13);
    }
    return grid;
}

// The pattern boards of the shipped file in the order the search finds them, up to maxPatterns
// (0: all), laid out from the plain search's placements and removals.
std::vector<PieceGrid> shippedPatterns(std::int64_t maxPatterns)
{
    FakeSession session;
    session.serve(shippedText());
    session.load();
    std::string failure;
    std::vector<PieceGrid> patterns = referencePatternGrids(session.program.state, maxPatterns, &failure);
    // This check does not stop the helper: the grids are returned even after a failure, so both
    // callers assert the size before they index into them.
    EXPECT_EQ(failure, "");
    return patterns;
}

// The plain way: a pattern is the image of the first earlier pattern that any symmetry takes to it,
// or new; the earlier one is the first of its tiling by the same rule.
std::vector<TilingVerdict> plainVerdicts(const std::vector<PieceGrid>& patterns)
{
    // The order decides which relation is told if more than one fits, and Same goes first. New is
    // left out because its image is the unchanged board, which would match just as Same does.
    const TilingRelation symmetries[] = {TilingRelation::Same, TilingRelation::MirrorLeftRight,
                                         TilingRelation::MirrorTopBottom, TilingRelation::HalfTurn};
    std::vector<TilingVerdict> verdicts;
    int distinct = 0;
    // Each pattern is compared with the earlier ones until one fits, so the work grows with the
    // square of the count: 1000 patterns can make 499,500 pairs, with up to four images each.
    for (std::size_t p = 0; p < patterns.size(); ++p) {
        // Patterns are numbered from 1 and the vector from 0, hence p + 1. Tiling 0 is a
        // placeholder until the search below has settled the verdict.
        TilingVerdict verdict{TilingRelation::New, 0, static_cast<int>(p) + 1};
        for (std::size_t q = 0; q < p && verdict.relation == TilingRelation::New; ++q) {
            for (TilingRelation relation : symmetries) {
                if (patterns[q].image(relation) == patterns[p]) {
                    // The first q that fits is always new itself. Were it an image of a still
                    // earlier pattern, that one would also fit p, since two symmetries in a row
                    // make another of the four, and the loop would have stopped there. So q + 1 is
                    // the first pattern of the tiling.
                    verdict = TilingVerdict{relation, verdicts[q].tiling, static_cast<int>(q) + 1};
                    // This leaves only the loop over relations; the outer loop ends because the
                    // relation is no longer New.
                    break;
                }
            }
        }
        // A tiling number is taken only when no earlier pattern fits, so the numbers run from 1
        // without gaps.
        if (verdict.relation == TilingRelation::New)
            verdict.tiling = ++distinct;
        verdicts.push_back(verdict);
    }
    return verdicts;
}

} // namespace

TEST(Tilings, ImagesMirrorAndTurnTheBoard)
{
    const PieceGrid grid = numbered();
    const PieceGrid leftRight = grid.image(TilingRelation::MirrorLeftRight);
    const PieceGrid topBottom = grid.image(TilingRelation::MirrorTopBottom);
    const PieceGrid turned = grid.image(TilingRelation::HalfTurn);
    for (int x = 1; x <= 10; ++x) {
        for (int y = 1; y <= 6; ++y) {
            // Columns run 1..10 and rows 1..6, so the partner of column x is 11 - x and that of
            // row y is 7 - y: column 1 swaps with 10, row 1 with 6.
            EXPECT_EQ(leftRight.at(x, y), grid.at(11 - x, y));
            EXPECT_EQ(topBottom.at(x, y), grid.at(x, 7 - y));
            EXPECT_EQ(turned.at(x, y), grid.at(11 - x, 7 - y));
        }
    }
    EXPECT_EQ(grid.image(TilingRelation::Same), grid);
    EXPECT_EQ(grid.image(TilingRelation::New), grid);
    // Both mirrors together make the half turn. The catalog relies on this to describe an image of
    // an image by a single relation.
    EXPECT_EQ(leftRight.image(TilingRelation::MirrorTopBottom), turned);
    EXPECT_EQ(turned.image(TilingRelation::HalfTurn), grid);
}

TEST(Tilings, CellsOutsideThePlayingAreaAndBadPieceNumbersFail)
{
    PieceGrid grid;
    // The first four cases step just past one edge each; the last two keep a good cell and go just
    // past either end of the piece numbers.
    const struct {
        int x, y, piece;
        const char* message;
    } cases[] = {
        {0, 1, 1, "盤面の読み取りに失敗しました: 升目 (0, 1) は盤の外です"},
        {11, 1, 1, "盤面の読み取りに失敗しました: 升目 (11, 1) は盤の外です"},
        {1, 0, 1, "盤面の読み取りに失敗しました: 升目 (1, 0) は盤の外です"},
        {1, 7, 1, "盤面の読み取りに失敗しました: 升目 (1, 7) は盤の外です"},
        {1, 1, 13, "盤面の読み取りに失敗しました: 駒番号 13 は 0..12 の外です"},
        {1, 1, -1, "盤面の読み取りに失敗しました: 駒番号 -1 は 0..12 の外です"},
    };
    for (const auto& c : cases) {
        try {
            grid.set(c.x, c.y, c.piece);
            // Reached only if set returns normally, which would otherwise let a missing failure
            // pass unnoticed.
            ADD_FAILURE() << c.x << ", " << c.y << ": no failure";
        } catch (const RunFailure& failure) {
            EXPECT_EQ(failure.message, c.message);
        }
    }
    EXPECT_THROW((void)grid.at(11, 6), RunFailure);
    EXPECT_EQ(grid, PieceGrid{}) << "a failed set leaves the board as it was";
}

TEST(Tilings, TheStackLaidOutAndItsFaults)
{
    FakeSession session;
    session.serve(tableText({{1, kVerticalI}, {2, kHorizontalI}}));
    session.load();
    // A copy, so the hand-made stack below leaves the session's own state alone.
    FormState s = session.program.state;
    s.StackX[0] = 1, s.StackY[0] = 1, s.StackOrient[0] = 1; // piece 1 down column 1, rows 1..5
    s.StackX[1] = 2, s.StackY[1] = 6, s.StackOrient[1] = 2; // piece 2 along row 6, columns 2..6
    s.Depth = 2;
    const PieceGrid grid = pieceGridOf(s);
    int covered = 0;
    for (int x = 1; x <= 10; ++x) {
        for (int y = 1; y <= 6; ++y) {
            const int expected = x == 1 && y <= 5 ? 1 : y == 6 && x >= 2 && x <= 6 ? 2 : 0;
            EXPECT_EQ(grid.at(x, y), expected) << x << ", " << y;
            covered += grid.at(x, y) != 0;
        }
    }
    // Two pieces of five cells each, with no cell shared.
    EXPECT_EQ(covered, 10);

    s.StackX[1] = 1, s.StackY[1] = 5; // over the first piece's last cell
    try {
        (void)pieceGridOf(s);
        ADD_FAILURE() << "no failure";
    } catch (const RunFailure& failure) {
        EXPECT_EQ(failure.message, "盤面の読み取りに失敗しました: 升目 (1, 5) に駒が二つあります");
    }
    // StackY[1] still holds 5 from the step above, so the piece lies along row 5 from column 7 to
    // 11. It is clear of the first piece in column 1, which leaves the board's edge as the only
    // reason to fail.
    s.StackX[1] = 7; // row 6 from column 7 reaches column 11
    EXPECT_THROW((void)pieceGridOf(s), RunFailure);
}

TEST(Tilings, TheCatalogNamesEachImageByTheFirstOfItsTiling)
{
    TilingCatalog catalog;
    const PieceGrid a = numbered();
    PieceGrid b = a;
    // Both corners held 10 in a. With 12 and 11 there, none of the four symmetries takes a to b,
    // so b must open a second tiling.
    b.set(1, 1, 12);
    b.set(10, 6, 11);
    EXPECT_EQ(catalog.add(1, a), (TilingVerdict{TilingRelation::New, 1, 1}));
    EXPECT_EQ(catalog.add(2, a.image(TilingRelation::MirrorTopBottom)),
              (TilingVerdict{TilingRelation::MirrorTopBottom, 1, 1}));
    // The turned board comes first here, so it, and not b, stands for tiling 2. That is why b
    // itself is later called a half turn of pattern 3.
    EXPECT_EQ(catalog.add(3, b.image(TilingRelation::HalfTurn)), (TilingVerdict{TilingRelation::New, 2, 3}));
    EXPECT_EQ(catalog.add(4, a.image(TilingRelation::HalfTurn)), (TilingVerdict{TilingRelation::HalfTurn, 1, 1}));
    // The image of an image is named from the first pattern, not from the one it mirrors.
    EXPECT_EQ(catalog.add(5, b), (TilingVerdict{TilingRelation::HalfTurn, 2, 3}));
    // Seen from pattern 3, which is b turned, the top-bottom mirror of b is a left-right mirror:
    // the half turn followed by that mirror gives the same board.
    EXPECT_EQ(catalog.add(6, b.image(TilingRelation::MirrorTopBottom)),
              (TilingVerdict{TilingRelation::MirrorLeftRight, 2, 3}));
    EXPECT_EQ(catalog.add(7, a.image(TilingRelation::MirrorLeftRight)),
              (TilingVerdict{TilingRelation::MirrorLeftRight, 1, 1}));
    EXPECT_EQ(catalog.add(8, a), (TilingVerdict{TilingRelation::Same, 1, 1}));

    EXPECT_EQ(catalog.distinctCount(), 2);
    EXPECT_EQ(catalog.patternCount(), 8);
    EXPECT_EQ(catalog.tiling(1).grid, a);
    EXPECT_EQ(catalog.tiling(1).firstPattern, 1);
    // The images are kept in the order they were added, and the first pattern is not among them.
    EXPECT_EQ(catalog.tiling(1).images, (std::vector<TilingImage>{{2, TilingRelation::MirrorTopBottom},
                                                                  {4, TilingRelation::HalfTurn},
                                                                  {7, TilingRelation::MirrorLeftRight},
                                                                  {8, TilingRelation::Same}}));
    EXPECT_EQ(catalog.tiling(2).grid, b.image(TilingRelation::HalfTurn));
    EXPECT_EQ(catalog.tiling(2).images,
              (std::vector<TilingImage>{{5, TilingRelation::HalfTurn}, {6, TilingRelation::MirrorLeftRight}}));
    // Tiling numbers start at 1, so number 1 is the front element itself, not a copy; 0 and 3 lie
    // just outside the two that exist.
    EXPECT_EQ(&catalog.tilings().front(), &catalog.tiling(1));
    EXPECT_THROW((void)catalog.tiling(0), RunFailure);
    EXPECT_THROW((void)catalog.tiling(3), RunFailure);

    catalog.clear();
    EXPECT_EQ(catalog.distinctCount(), 0);
    EXPECT_EQ(catalog.patternCount(), 0);
    // Before clear this board belonged to tiling 2, so New with number 1 shows that both the
    // boards and the numbering were dropped.
    EXPECT_EQ(catalog.add(1, b), (TilingVerdict{TilingRelation::New, 1, 1})) << "counted anew after clear";
}

TEST(Tilings, Wording)
{
    // A new tiling is worded with its tiling number, an image with the number of its first
    // pattern: 2339 and not 9000 in the second case, 149 and not 2 in the third.
    const struct {
        TilingVerdict verdict;
        const char* text;
    } cases[] = {
        {{TilingRelation::New, 1, 1}, "新しい敷き詰め (1 番目)"},
        {{TilingRelation::New, 2339, 9000}, "新しい敷き詰め (2339 番目)"},
        {{TilingRelation::MirrorTopBottom, 2, 149}, "パターン 149 の上下反転"},
        {{TilingRelation::MirrorLeftRight, 1, 2}, "パターン 2 の左右反転"},
        {{TilingRelation::HalfTurn, 3, 5}, "パターン 5 の180°回転"},
        {{TilingRelation::Same, 4, 7}, "パターン 7 と同じ盤面"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(verdictText(c.verdict), c.text);
    EXPECT_EQ(relationText(TilingRelation::New), "");
    EXPECT_EQ(relationText(TilingRelation::MirrorTopBottom), "上下反転");
}

TEST(Tilings, TheFirstThousandShippedPatternsAsThePlainWayTellsThem)
{
    const std::vector<PieceGrid> patterns = shippedPatterns(1000);
    ASSERT_EQ(patterns.size(), 1000u);
    const std::vector<TilingVerdict> expected = plainVerdicts(patterns);
    TilingCatalog catalog;
    int images = 0;
    for (std::size_t p = 0; p < patterns.size(); ++p) {
        const TilingVerdict verdict = catalog.add(static_cast<int>(p) + 1, patterns[p]);
        EXPECT_EQ(verdict, expected[p]) << "pattern " << p + 1 << ": " << verdictText(verdict) << ", not "
                                        << verdictText(expected[p]);
        // The comparison adds 1 for an image and 0 for a new tiling. As each pattern is one or the
        // other, the distinct count must be 1000 less this sum.
        images += verdict.relation != TilingRelation::New;
        EXPECT_NE(verdict.relation, TilingRelation::Same) << "pattern " << p + 1;
    }
    EXPECT_GT(images, 0) << "some of the first thousand are images of earlier ones";
    EXPECT_EQ(catalog.distinctCount(), 1000 - images);
    // Pattern 317 is the first that was seen before.
    for (std::size_t p = 0; p < 316; ++p)
        EXPECT_EQ(expected[p].relation, TilingRelation::New) << "pattern " << p + 1;
    // Index 316 holds pattern 317.
    EXPECT_EQ(verdictText(expected[316]), "パターン 149 の上下反転");
}

// Every pattern of the shipped file: 2,339 distinct tilings, each found as itself, mirrored both ways
// and turned, and each later pattern is the image it is said to be of the first one it names.
TEST(Tilings, EveryShippedPatternNamesTheFirstOfItsTiling)
{
    const std::vector<PieceGrid> patterns = shippedPatterns(0);
    ASSERT_EQ(patterns.size(), 9356u);
    TilingCatalog catalog;
    int distinct = 0;
    std::vector<bool> isNew;
    for (std::size_t p = 0; p < patterns.size(); ++p) {
        const int pattern = static_cast<int>(p) + 1;
        const TilingVerdict v = catalog.add(pattern, patterns[p]);
        // Recorded before the early continue below, so that isNew has an entry for each pattern
        // and can be indexed like patterns.
        isNew.push_back(v.relation == TilingRelation::New);
        if (v.relation == TilingRelation::New) {
            // EXPECT_EQ evaluates its arguments once, so distinct goes up by exactly one for each
            // new tiling.
            EXPECT_EQ(v, (TilingVerdict{TilingRelation::New, ++distinct, pattern}));
            continue;
        }
        // These two assertions stop the test before a bad number is used as an index; 0 would wrap
        // to a huge one.
        ASSERT_GE(v.firstPattern, 1) << "pattern " << pattern;
        ASSERT_LT(v.firstPattern, pattern) << "pattern " << pattern;
        const auto first = static_cast<std::size_t>(v.firstPattern - 1);
        EXPECT_TRUE(isNew[first]) << "pattern " << pattern << " names " << v.firstPattern;
        EXPECT_NE(v.relation, TilingRelation::Same) << "pattern " << pattern;
        EXPECT_EQ(patterns[first].image(v.relation), patterns[p]) << "pattern " << pattern << ": " << verdictText(v);
        EXPECT_EQ(catalog.tiling(v.tiling).firstPattern, v.firstPattern) << "pattern " << pattern;
    }
    EXPECT_EQ(distinct, 2339);
    EXPECT_EQ(catalog.distinctCount(), 2339);
    EXPECT_EQ(catalog.patternCount(), 9356);
    for (const DistinctTiling& tiling : catalog.tilings()) {
        // One first pattern and three images for each tiling account for the total: 2339 * 4 =
        // 9356.
        ASSERT_EQ(tiling.images.size(), 3u) << "pattern " << tiling.firstPattern;
        std::vector<TilingRelation> relations;
        for (const TilingImage& image : tiling.images)
            relations.push_back(image.relation);
        // The images arrive in whatever order the search finds them, so they are sorted by the
        // enum's values; the expected list has to follow that same order. Three different
        // relations mean that each mirror and the half turn occurs exactly once.
        std::sort(relations.begin(), relations.end());
        EXPECT_EQ(relations, (std::vector<TilingRelation>{TilingRelation::MirrorLeftRight,
                                                          TilingRelation::MirrorTopBottom, TilingRelation::HalfTurn}))
            << "pattern " << tiling.firstPattern;
    }
}
