// The program's search against the plain reference search: the same placements and removals, pump for pump.
#include "DataFiles.h"
#include "FakePlatform.h"
#include "reference/FirstPatterns.h"
#include "reference/ReferenceSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

namespace {

// A placement or removal as the platform sees it: its five cells, in the order painted, and the
// pumps before it.
struct Step {
    bool placed = false;
    std::array<std::pair<int, int>, 5> cells{};
    std::int64_t pumpsBefore = 0;
    bool operator==(const Step&) const = default;
};

void PrintTo(const Step& step, std::ostream* out)
{
    *out << (step.placed ? "placed" : "removed") << " after " << step.pumpsBefore << " pumps at";
    for (const auto& [x, y] : step.cells)
        *out << " (" << x << ", " << y << ")";
}

Step stepOf(const FormState& s, const ReferenceStep& r)
{
    Step step{r.placed, {}, r.pumpsBefore};
    for (int i = 0; i <= 4; ++i)
        step.cells.at(static_cast<std::size_t>(i)) = {r.x + s.OffX[r.orientation][i], r.y + s.OffY[r.orientation][i]};
    return step;
}

// The cells the search painted, five to a step, back on the board: a cell (x, y) of size 50 has
// its corner at (100 + (x - 1) * 50, 70 + (y - 1) * 50).
std::vector<Step> stepsOf(const std::vector<Call>& calls)
{
    std::vector<Step> steps;
    std::int64_t pumps = 0;
    int cellsOfStep = 5;
    for (const Call& c : calls) {
        if (c.kind == CallKind::Pump)
            ++pumps;
        if (c.kind != CallKind::DrawRect || c.rectKind != RectKind::Filled)
            continue;
        if (cellsOfStep == 5) {
            steps.push_back(Step{c.color != RGB(255, 255, 255), {}, pumps});
            cellsOfStep = 0;
        }
        steps.back().cells.at(static_cast<std::size_t>(cellsOfStep++)) = {static_cast<int>(c.x1 - 100) / 50 + 1,
                                                                          static_cast<int>(c.y1 - 70) / 50 + 1};
    }
    return steps;
}

struct TableCase {
    const char* name;
    std::string file;
    // A change to the record after start-up, before Run.
    std::function<void(FormState&)> change = {};
};

void PrintTo(const TableCase& c, std::ostream* out)
{
    *out << c.name;
}

// The shipped table with value `index` (0..692, in file order) changed.
std::string shippedWith(int index, int value)
{
    std::vector<std::int32_t> values = plainValues(shippedText());
    values.at(static_cast<std::size_t>(index)) = value;
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i)
        text += std::to_string(values[i]) + ((i + 1) % 11 == 0 ? "\n" : ",");
    return text;
}
int columnValue(int n, int i)
{
    return (n - 1) * 11 + 1 + 2 * i;
}
int rowValue(int n, int i)
{
    return (n - 1) * 11 + 2 + 2 * i;
}

class ReferenceTest : public ::testing::TestWithParam<TableCase> {};

} // namespace

// The program's search makes the placements and removals the plain search makes, each after as
// many pumps; where it fails (a cell outside the grid), the plain search has reached that cell at
// the same step.
TEST_P(ReferenceTest, SearchPlacesAndRemovesAsThePlainSearchPumpForPump)
{
    constexpr std::int64_t kQuitAt = 300'000;
    FakeSession session;
    session.serve(GetParam().file);
    session.load();
    ASSERT_FALSE(session.program.ended());
    if (GetParam().change)
        GetParam().change(session.program.state);
    const FormState start = session.program.state;
    session.platform.setScript({{Trigger::everyWait(), Action::next()}, {Trigger::atPump(kQuitAt), Action::quit()}});
    session.run();
    const std::vector<Step> program = stepsOf(session.platform.calls());
    const bool failed = session.program.exitStatus() == 1;

    std::vector<Step> plain;
    const ReferenceCounts counts = referenceSearch(start, 0, [&](const ReferenceStep& r) {
        if (r.pumpsBefore >= kQuitAt)
            return false;
        plain.push_back(stepOf(start, r));
        return true;
    });
    ASSERT_TRUE(counts.failure.empty() || counts.failure == "outside the board grid") << counts.failure;
    EXPECT_EQ(failed, !counts.failure.empty()) << "the program failed, or the plain search left the grid";
    ASSERT_GT(plain.size(), 10u) << "too short a run to tell";
    ASSERT_EQ(program.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(program[i], plain[i]) << "step " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ReferenceTest,
    ::testing::Values(TableCase{"ThreeStraightPieces",
                                tableText({{1, kVerticalI}, {2, kHorizontalI}, {3, kVerticalI}})},
                      TableCase{"TwelveLyingStraightPieces", tableText({{1, kHorizontalI},
                                                                        {2, kHorizontalI},
                                                                        {3, kHorizontalI},
                                                                        {4, kHorizontalI},
                                                                        {5, kHorizontalI},
                                                                        {6, kHorizontalI},
                                                                        {7, kHorizontalI},
                                                                        {8, kHorizontalI},
                                                                        {9, kHorizontalI},
                                                                        {10, kHorizontalI},
                                                                        {11, kHorizontalI},
                                                                        {12, kHorizontalI}})},
                      TableCase{"Shipped", shippedText()},
                      // An anchor off its target is covered untested: it can cover the border, and uncover it.
                      TableCase{"AnchorBelowItsTarget", shippedWith(rowValue(3, 0), 1)},
                      // Cells of column 0 read as empty and can be covered.
                      TableCase{"CellInColumnZero", shippedWith(columnValue(2, 1), -1)},
                      // A piece whose last cell jumps a row past the others: from row 4 down it would reach past
                      // the bottom border, but a cell before it is taken whenever it is tried there.
                      TableCase{"CellPastTheBorder",
                                tableText({{1, {{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}}},
                                           {2, {{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}}},
                                           {3, {{{0, 0}, {1, 0}, {0, 1}, {0, 2}, {0, 4}}}}}),
                                {}},
                      // A gap in the border, made after start-up: the search goes through it and fails.
                      TableCase{"GapInTheRightBorder", shippedText(), [](FormState& s) { s.Board[11][3] = EMPTY; }},
                      TableCase{"GapInTheBottomBorder", shippedText(), [](FormState& s) { s.Board[4][7] = EMPTY; }}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

// The patterns the tests in X check the screen against are those the reference search finds in
// the shipped table.
TEST(FirstPatternsFile, TheTestsInXExpectThoseOfTheShippedTable)
{
    FakeSession session;
    session.serve(shippedText());
    session.load();
    ASSERT_FALSE(session.program.ended());
    const std::string found = firstPatternsText(session.program.state);
    ASSERT_FALSE(found.empty());
    std::ifstream in(ITANARABE_FIRST_PATTERNS, std::ios::binary);
    ASSERT_TRUE(in) << "cannot open " << ITANARABE_FIRST_PATTERNS;
    std::ostringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), found) << ITANARABE_FIRST_PATTERNS
                                 << " is not what the reference search finds; write it anew with "
                                    "(cd build/bin && ./itanarabe-first-patterns) > tests/x11/first-patterns.txt";
}
