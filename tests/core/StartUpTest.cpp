// Start-up: the state record after the window's Load event with the shipped orientation file.
#include "DataFiles.h"
#include "FakePlatform.h"

#include <gtest/gtest.h>

namespace {

// Loads the shipped file anew for each test and does not start the search, so the tests see the
// record exactly as Load leaves it.
class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        session.serve(shippedText());
        session.load();
        ASSERT_FALSE(session.program.ended()) << describe(session.platform.calls().back());
    }

    FakeSession session;
    // Bound to the session's own record, so the session must be declared before it.
    FormState& state = session.program.state;
};

} // namespace

// Column 0 is checked first, so its corners (0, 0) and (0, 7) are expected to be 0 and not BORDER.
// The 60 cells inside, columns 1 to 10 and rows 1 to 6, are empty.
TEST_F(StartUpTest, BuildsTheBoardWithItsBorderAndLeavesColumnZeroAlone)
{
    for (int x = 0; x <= 11; ++x) {
        for (int y = 0; y <= 7; ++y) {
            int expected = EMPTY;
            if (x == 0)
                expected = 0;
            else if (x == 11 || y == 0 || y == 7)
                expected = BORDER;
            EXPECT_EQ(state.Board[x][y], expected) << "Board[" << x << "][" << y << "]";
        }
    }
}

// The 0 for piece 0 is what makes the search pass over table places without a record.
TEST_F(StartUpTest, GivesEachPieceOneCopyAndNoneToPieceZero)
{
    EXPECT_EQ(state.PieceLeft[0], 0);
    for (int piece = 1; piece <= 12; ++piece)
        EXPECT_EQ(state.PieceLeft[piece], 1) << "PieceLeft[" << piece << "]";
}

// Compares the whole list, so Load may make no other call. searchCalls in the search tests counts
// on these three.
TEST_F(StartUpTest, HidesThePanelAndSetsTheCanvasSpaceBeforeReadingTheFile)
{
    const std::vector<Call> expected = {
        Call::visibility(Control::Frame1, false),
        Call::canvasScale(640, 400, 0, 0),
        Call::readFile("ita_data2.txt"),
    };
    EXPECT_EQ(session.platform.calls(), expected);
}

TEST_F(StartUpTest, FillsTheTableWithTheFileValuesInOrder)
{
    EXPECT_EQ(tableOf(state), tableFromValues(plainValues(shippedText())));
}

// The loop covers all entries of the stacks from 0 to 20, not only those a search would use.
TEST_F(StartUpTest, LeavesTheSearchFieldsAtZero)
{
    EXPECT_EQ(state.Depth, 0);
    EXPECT_EQ(state.PatternCount, 0);
    EXPECT_EQ(state.CurX, 0);
    EXPECT_EQ(state.CurY, 0);
    EXPECT_EQ(state.PieceColor, 0);
    for (int d = 0; d <= 20; ++d) {
        EXPECT_EQ(state.StackX[d], 0);
        EXPECT_EQ(state.StackY[d], 0);
        EXPECT_EQ(state.StackOrient[d], 0);
    }
}

// Load sets these itself rather than trusting the record's initial values.
TEST(StartUp, SetsTheCellSizeTo50AndClearsNextFlag)
{
    FakeSession session;
    session.serve(shippedText());
    // Both fields get values that Load must change, so neither check can pass on what was there
    // before.
    session.program.state.CellSize = 7;
    session.program.state.NextFlag = 1;
    session.load();
    EXPECT_EQ(session.program.state.CellSize, 50);
    EXPECT_EQ(session.program.state.NextFlag, 0);
}

// The first record becomes orientation 1, and index 0 is its anchor. The offsets are stored as
// written, the negative one too.
TEST(StartUp, DoesNotRejectAnAnchorOtherThanZeroZero)
{
    FakeSession session;
    session.serve(tableText({{3, {{{2, -1}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}}}}));
    session.load();
    EXPECT_FALSE(session.program.ended());
    EXPECT_EQ(session.program.state.OffX[1][0], 2);
    EXPECT_EQ(session.program.state.OffY[1][0], -1);
    EXPECT_EQ(session.program.state.PieceOf[1], 3);
}
