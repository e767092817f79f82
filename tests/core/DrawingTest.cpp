// The drawing calls: the frame for each cell size, the cell painter's corners, the piece colors.
#include "DataFiles.h"
#include "FakePlatform.h"
#include "draw/BoardDrawing.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Checks what reaches the platform's drawRect and which color a piece gets. The frame cases load a
// table with one real shape, choose sizes from the menu and run the search just far enough to draw
// the frame and one piece. The cell and color cases skip loading: they set the few state fields
// that PaintCell or SelectPieceColor reads and call it directly.
struct FrameCase {
    const char* name;
    std::vector<Action> menu; // chosen before Run
    int size;
    std::array<float, 2> inner; // second corner of the first outline
    std::array<float, 2> outer; // of the third
};

void PrintTo(const FrameCase& c, std::ostream* out)
{
    *out << c.name;
}

class FrameTest : public ::testing::TestWithParam<FrameCase> {};

} // namespace

TEST_P(FrameTest, DrawsThreeOutlinesThenCellsOfTheChosenSize)
{
    const FrameCase& c = GetParam();
    FakeSession session;
    session.serve(tableText({{1, kVerticalI}}));
    // A pump comes before each orientation is tried. The first is followed by placing the vertical
    // I; quitting at the second leaves one piece drawn and none taken off.
    session.platform.setScript({{Trigger::atPump(2), Action::quit()}});
    session.load();
    // Run directly instead of through the script, the menu choices fall between load and run and
    // leave no event among the recorded calls.
    for (const Action& item : c.menu)
        item.run(session.program);
    session.run();

    const std::vector<Call> rects = session.platform.callsOf(CallKind::DrawRect);
    // Three outlines and the five cells of one piece.
    ASSERT_EQ(rects.size(), 8u);
    EXPECT_EQ(rects[0], Call::outline(99, 69, c.inner[0], c.inner[1]));
    // The second and third outlines share a first corner and a right edge; the second ends one
    // unit higher. At size 50 their lower edges are 372 and 373.
    EXPECT_EQ(rects[1], Call::outline(98, 68, c.outer[0], c.outer[1] - 1));
    EXPECT_EQ(rects[2], Call::outline(98, 68, c.outer[0], c.outer[1]));
    const float s = static_cast<float>(c.size);
    EXPECT_EQ(rects[3], Call::cell(100, 70, s, RGB(255, 0, 0)));
    EXPECT_EQ(rects[7], Call::cell(100, 70 + 4 * s, s, RGB(255, 0, 0)));
}

// The inner corner is (101 + 10 * size, 71 + 6 * size), which gives (301, 191) for size 20; the
// outer one lies 1 further right and 2 further down. The last two cases choose twice, and the
// later choice must win.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FrameTest,
    ::testing::Values(FrameCase{"StartUpSize50", {}, 50, {601, 371}, {602, 373}},
                      FrameCase{"Size20", {Action::size(20)}, 20, {301, 191}, {302, 193}},
                      FrameCase{"Size30", {Action::size(30)}, 30, {401, 251}, {402, 253}},
                      FrameCase{"Size40", {Action::size(40)}, 40, {501, 311}, {502, 313}},
                      FrameCase{"BackTo50", {Action::size(20), Action::size(50)}, 50, {601, 371}, {602, 373}},
                      FrameCase{"LastChoiceCounts", {Action::size(40), Action::size(30)}, 30, {401, 251}, {402, 253}}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

namespace {

struct CellCase {
    int x, y, size;
    float left, top;
};

// gtest would otherwise print the case as its raw bytes in every test name and failure.
void PrintTo(const CellCase& c, std::ostream* out)
{
    *out << "cell (" << c.x << ", " << c.y << ") at size " << c.size;
}

class PaintCellTest : public ::testing::TestWithParam<CellCase> {};

} // namespace

TEST_P(PaintCellTest, FillsTheCellWithASecondCornerOneCellSizeAwayInTheGivenColor)
{
    const CellCase& c = GetParam();
    FakeSession session;
    session.program.state.CellSize = c.size;
    const std::int32_t color = RGB(12, 34, 56);
    PaintCell(session.program, c.x, c.y, color);
    ASSERT_EQ(session.platform.calls().size(), 1u);
    EXPECT_EQ(session.platform.calls()[0], Call::cell(c.left, c.top, static_cast<float>(c.size), color));
}

// The left edge is 100 + (x - 1) * size and the top 70 + (y - 1) * size. Cell (4, 3) at size 40
// therefore starts at (220, 150).
INSTANTIATE_TEST_SUITE_P(Cells, PaintCellTest,
                         ::testing::Values(CellCase{1, 1, 50, 100, 70}, CellCase{10, 6, 50, 550, 320},
                                           CellCase{2, 1, 50, 150, 70}, CellCase{1, 2, 50, 100, 120},
                                           CellCase{1, 1, 20, 100, 70}, CellCase{10, 6, 20, 280, 170},
                                           CellCase{10, 6, 30, 370, 220}, CellCase{4, 3, 40, 220, 150}),
                         [](const ::testing::TestParamInfo<CellCase>& info) {
                             const CellCase& c = info.param;
                             // gtest needs a different name for each case, made of letters, digits
                             // and underscores, so the three numbers are joined without blanks or
                             // brackets.
                             return "Cell" + std::to_string(c.x) + "_" + std::to_string(c.y) + "AtSize" +
                                    std::to_string(c.size);
                         });

TEST(SelectPieceColor, GivesEachPieceItsColor)
{
    // Entry 0 is a filler that lets the piece number serve as the index.
    const std::int32_t expected[13] = {
        0,
        RGB(255, 0, 0),
        RGB(0, 255, 0),
        RGB(0, 0, 255),
        RGB(255, 255, 0),
        RGB(255, 0, 255),
        RGB(0, 255, 255),
        RGB(150, 150, 0),
        RGB(150, 0, 150),
        RGB(0, 150, 150),
        RGB(150, 0, 0),
        RGB(0, 150, 0),
        RGB(0, 0, 150),
    };
    FakeSession session;
    FormState& s = session.program.state;
    // The color follows from the piece of the current orientation, PieceOf[OrientNo]. The loop
    // keeps the orientation and changes the piece stored there.
    s.OrientNo = 7;
    for (int piece = 1; piece <= 12; ++piece) {
        s.PieceOf[7] = piece;
        SelectPieceColor(session.program);
        EXPECT_EQ(s.PieceColor, expected[piece]) << "piece " << piece;
    }
}

TEST(SelectPieceColor, KeepsTheColorForAPieceNumberOutsideOneToTwelve)
{
    FakeSession session;
    FormState& s = session.program.state;
    s.OrientNo = 7;
    for (int piece : {0, 13, -1, 99}) {
        // Set again for each number, so that a color changed by one of them cannot carry over into
        // the check of the next.
        s.PieceColor = RGB(1, 2, 3);
        s.PieceOf[7] = piece;
        SelectPieceColor(session.program);
        EXPECT_EQ(s.PieceColor, RGB(1, 2, 3)) << "piece " << piece;
    }
}

TEST(Color, HoldsRedInTheLowByteThenGreenThenBlue)
{
    // Three different bytes, so two swapped channels would show.
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x563412);
    EXPECT_EQ(redOf(0x563412), 0x12);
    EXPECT_EQ(greenOf(0x563412), 0x34);
    EXPECT_EQ(blueOf(0x563412), 0x56);
}
