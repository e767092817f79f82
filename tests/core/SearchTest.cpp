// The depth-first search on small hand-made tables whose every step can be worked out by hand.
#include "search/Search.h"
#include "DataFiles.h"
#include "FakePlatform.h"

#include <gtest/gtest.h>

namespace {

// A cell's color is part of the Call being compared, so these must equal the colors the program
// paints for pieces 1 to 3.
constexpr std::int32_t kRed = RGB(255, 0, 0);   // piece 1
constexpr std::int32_t kGreen = RGB(0, 255, 0); // piece 2
constexpr std::int32_t kBlue = RGB(0, 0, 255);  // piece 3
// A removal shows up as the piece's five cells painted again in white, in the same order as when
// it was placed.
constexpr std::int32_t kWhite = RGB(255, 255, 255);

// Turns a board cell, counted from (1, 1), into the drawing call expected for it. With size 50,
// cell (2, 6) has its corner at (100 + 50, 70 + 250) = (150, 320).
Call cellAt(int x, int y, std::int32_t color, int size = 50)
{
    return Call::cell(static_cast<float>(100 + (x - 1) * size), static_cast<float>(70 + (y - 1) * size),
                      static_cast<float>(size), color);
}

// Pumps are part of the expected calls because the search pumps once before each orientation it
// tries. A run of them therefore tells how many orientations were tried at a target.
void addPumps(std::vector<Call>& calls, int count)
{
    for (int i = 0; i < count; ++i)
        calls.push_back(Call::simple(CallKind::Pump));
}

// The order of the cells matters: it must be the order of the orientation's cells in the table,
// anchor first, since the call lists are compared element by element.
void addCells(std::vector<Call>& calls, std::initializer_list<std::array<int, 2>> cells, std::int32_t color)
{
    for (const auto& c : cells)
        calls.push_back(cellAt(c[0], c[1], color));
}

// Start-up with the given file, then Run.
void loadAndRun(FakeSession& session, const std::string& file, std::vector<ScriptEntry> script = {})
{
    session.serve(file);
    session.platform.setScript(std::move(script));
    session.load();
    // An ASSERT in a helper returns from the helper alone, so Run is skipped but a test body that
    // called it goes on. The last call is printed because a failed start-up is best explained by
    // what the program did last.
    ASSERT_FALSE(session.program.ended()) << describe(session.platform.calls().back());
    session.run();
}

// The calls of the search itself, after start-up (three calls) and the frame (three more).
std::vector<Call> searchCalls(const FakeSession& session)
{
    const std::vector<Call>& all = session.platform.calls();
    // The range below starts six calls in, so a shorter list must be caught first. ADD_FAILURE is
    // used because the ASSERT macros need a function that returns void; the empty result then also
    // fails the caller's comparison.
    if (all.size() < 6) {
        ADD_FAILURE() << "the search did not draw its frame";
        return {};
    }
    return {all.begin() + 6, all.end()};
}

// Piece 1 upright, piece 2 lying, piece 3 upright: three placements, then nothing fits at (3, 1).
std::string threeStraightPieces()
{
    // The board has 10 columns of 6 rows. Piece 1 takes rows 1 to 5 of column 1, piece 2 takes row
    // 6 from column 1 to 5, and piece 3 takes rows 1 to 5 of column 2. The pieces of the other
    // orientations are 0, which is never placed.
    return tableText({{1, kVerticalI}, {2, kHorizontalI}, {3, kVerticalI}});
}

// Runs the search once per test and copies the program's state at two chosen pumps, so that the
// tests can check the drawing calls and the inner state of the same run.
class ThreeStraightPieces : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pump numbers follow from the table: 1 pump at (1, 1), 2 at (1, 6) and 3 at (2, 1)
        // make 6, so pump 7 is the first at (3, 1). The 64 pumps there are 7 to 70, then piece 3
        // is removed, and pump 71 is the first after the removal. A change to the table or to the
        // pumping moves these numbers.
        loadAndRun(session, threeStraightPieces(),
                   {{Trigger::atPump(7), Action::call("look", [this](Program& p) { atThirdTarget = p.state; })},
                    {Trigger::atPump(71), Action::call("look", [this](Program& p) { afterRemoval = p.state; })},
                    {Trigger::atPump(71), Action::quit()}});
    }

    FakeSession session;
    // State at pump 7, with three pieces on the board and no orientation tried yet at the third
    // piece's successor target.
    FormState atThirdTarget;
    // State at pump 71, with piece 3 taken back and the search about to go on from its anchor.
    FormState afterRemoval;
};

} // namespace

TEST_F(ThreeStraightPieces, TriesOrientationsInFileOrderWithAPumpBeforeEach)
{
    std::vector<Call> expected;
    addPumps(expected, 1); // orientation 1 fits at (1, 1) at once
    addCells(expected, {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}}, kRed);
    addPumps(expected, 2); // at (1, 6): 1 is placed already, 2 fits
    addCells(expected, {{1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}}, kGreen);
    addPumps(expected, 3); // at (2, 1): 1 and 2 are placed, 3 fits
    addCells(expected, {{2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}}, kBlue);
    addPumps(expected, 64); // at (3, 1): 63 orientations, then one more pump before the step back
    addCells(expected, {{2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}}, kWhite);
    addPumps(expected, 1);
    // The quit at pump 71 ends the run with this event and exit status 0. The looks leave no call
    // of their own in the list.
    expected.push_back(Call::event("m2"));
    expected.push_back(Call::end(0));
    EXPECT_EQ(searchCalls(session), expected);
}

TEST_F(ThreeStraightPieces, AdvancesDownTheColumnThenToRowOneOfTheNextPassingCoveredCells)
{
    const FormState& s = atThirdTarget;
    // Asserted first because the loop below reads three stack entries, which mean something only
    // when three pieces are placed.
    ASSERT_EQ(s.Depth, 3);
    const int anchors[3][3] = {{1, 1, 1}, {1, 6, 2}, {2, 1, 3}}; // column, row, orientation
    for (int d = 0; d < 3; ++d) {
        EXPECT_EQ(s.StackX[d], anchors[d][0]) << "depth " << d;
        EXPECT_EQ(s.StackY[d], anchors[d][1]) << "depth " << d;
        EXPECT_EQ(s.StackOrient[d], anchors[d][2]) << "depth " << d;
    }
    // (2, 2) to (2, 6) are covered, so the target passes over them to the top of column 3.
    EXPECT_EQ(s.CurX, 3);
    EXPECT_EQ(s.CurY, 1);
    // The pump comes before the orientation number is raised, so at the first pump on a new target
    // it is still 0.
    EXPECT_EQ(s.OrientNo, 0);
}

TEST_F(ThreeStraightPieces, RemovalClearsTheBoardCodesAndRestoresTheTarget)
{
    const FormState& s = afterRemoval;
    for (int x = 1; x <= 10; ++x) {
        for (int y = 1; y <= 6; ++y) {
            // Ten cells stay covered, those of pieces 1 and 2: all six rows of column 1, and row 6
            // on to column 5. Column 2 must be empty again in rows 1 to 5.
            const bool covered = x == 1 || (y == 6 && x <= 5);
            EXPECT_EQ(s.Board[x][y], covered ? COVERED : EMPTY) << "Board[" << x << "][" << y << "]";
        }
    }
    // The earlier copy shows that this cell was covered, so finding it empty above is the work of
    // the removal.
    EXPECT_EQ(atThirdTarget.Board[2][3], COVERED);
    EXPECT_EQ(s.Depth, 2);
    EXPECT_EQ(s.PieceLeft[1], 0);
    EXPECT_EQ(s.PieceLeft[2], 0);
    // 1 means the piece can be placed again, 0 that it is on the board. Without this reset piece 3
    // would be skipped for the rest of the search.
    EXPECT_EQ(s.PieceLeft[3], 1);
    // The next orientation tried is the one after the removed piece's, on its anchor.
    EXPECT_EQ(s.CurX, 2);
    EXPECT_EQ(s.CurY, 1);
    // The number is the removed piece's own orientation, 3. It is raised after the pump, so
    // orientation 4 is tried next and the same placement is not repeated.
    EXPECT_EQ(s.OrientNo, 3);
}

// What the search tells its watcher, in order, with the moves and patterns counted at each point.
struct WatchedEvent {
    std::string what;
    std::int64_t moves = 0;
    int patterns = 0;
    bool operator==(const WatchedEvent&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print events when a comparison
// fails.
void PrintTo(const WatchedEvent& e, std::ostream* out)
{
    *out << e.what << " after " << e.moves << " moves, " << e.patterns << " patterns";
}

// Notes each call with the counts as they stand at that moment, so a test can check when the
// watcher was told as well as what it was told. It keeps a reference to the program, so the
// session must outlive it; the tests declare the session first.
class RecordingWatcher final : public SearchWatcher {
public:
    explicit RecordingWatcher(Program& program) : m_program(program) {}
    void searchStarted(const FormState& s) override { note("started", s); }
    void patternFound(const FormState& s) override { note("pattern", s); }
    void searchFinished(const FormState& s) override { note("finished", s); }
    std::vector<WatchedEvent> events;

private:
    // The moves are read from the program and the pattern count from the state passed in.
    void note(const char* what, const FormState& s) { events.push_back({what, m_program.moves, s.PatternCount}); }
    Program& m_program;
};

TEST(Search, WithNoTilingDrawsPlacementsAndRemovalsThenStaysWithoutPausing)
{
    FakeSession session;
    RecordingWatcher watcher(session.program);
    session.program.watcher = &watcher;
    loadAndRun(session, threeStraightPieces());
    const FakePlatform& platform = session.platform;
    EXPECT_FALSE(session.program.ended()) << "the window stays when everything has been tried";
    EXPECT_FALSE(session.program.searchRunning);
    EXPECT_EQ(platform.counts().failures, 0);
    EXPECT_EQ(platform.counts().ends, 0);
    EXPECT_EQ(platform.counts().beeps, 0);
    EXPECT_EQ(platform.counts().pauses, 0);
    EXPECT_EQ(platform.counts().waits, 0);
    // The first three placements paint 15 cells, so more than 15 shows that the search went on to
    // other placements after its first step back.
    EXPECT_GT(platform.counts().coloredCells, 15);
    // Everything placed has been taken back, which also leaves the depth at 0 and the board empty
    // below.
    EXPECT_EQ(platform.counts().coloredCells, platform.counts().whiteCells);
    EXPECT_EQ(platform.calls().back(), Call::simple(CallKind::Pump));
    EXPECT_EQ(session.program.state.Depth, 0);
    for (int x = 1; x <= 10; ++x) {
        for (int y = 1; y <= 6; ++y)
            EXPECT_EQ(session.program.state.Board[x][y], EMPTY) << "Board[" << x << "][" << y << "]";
    }
    EXPECT_TRUE(platform.oddities().empty()) << platform.oddities().front();
    // Each placement or removal paints five cells, so the painted cells give the number of moves
    // independently of the program's own count.
    const std::int64_t moves = (platform.counts().coloredCells + platform.counts().whiteCells) / 5;
    EXPECT_EQ(session.program.moves, moves);
    EXPECT_EQ(platform.counts().moves, moves) << "the end of each move told";
    EXPECT_EQ(watcher.events, (std::vector<WatchedEvent>{{"started", 0, 0}, {"finished", moves, 0}}));

    // Run again: the same search from the start, counted anew.
    const std::vector<Call> first = searchCalls(session);
    // The platform's list keeps growing over both runs, so the first run's calls are copied above
    // and the second run's start is marked here.
    const std::size_t before = platform.calls().size();
    session.run();
    const std::vector<Call>& all = platform.calls();
    ASSERT_GT(all.size(), before);
    // Only the three calls of the frame are passed over here, not six, because the second run does
    // not repeat the start-up.
    EXPECT_EQ(std::vector<Call>(all.begin() + static_cast<std::ptrdiff_t>(before) + 3, all.end()), first)
        << "after its frame, the second run draws what the first did";
    // The same number as before, not twice it: the count starts again at 0 with each run.
    EXPECT_EQ(session.program.moves, moves);
    EXPECT_EQ(watcher.events.size(), 4u);
    EXPECT_EQ(watcher.events.back(), (WatchedEvent{"finished", moves, 0}));
    EXPECT_FALSE(session.program.ended());
}

TEST(Search, StopsAtOnceWhenNoOrientationCanBePlacedOnCellOneOne)
{
    FakeSession session;
    loadAndRun(session, tableText({})); // piece 0 only
    std::vector<Call> expected;
    // 63 orientations are passed over, then comes the one further pump. With no piece on the board
    // there is nothing to take back, so the search ends there.
    addPumps(expected, 64);
    EXPECT_EQ(searchCalls(session), expected);
    EXPECT_FALSE(session.program.ended());
    EXPECT_EQ(session.program.moves, 0);
}

TEST(Search, TellsItsWatcherOfEachPatternCountedAndBeforeItsNumberShows)
{
    FakeSession session;
    RecordingWatcher watcher(session.program);
    std::vector<std::string> textsWhenTold;
    // Stands between the program and the recording watcher: it notes the text last shown when a
    // pattern is told, then passes each call on, so both records come from one run.
    struct TextAtPattern final : SearchWatcher {
        FakeSession* session = nullptr;
        RecordingWatcher* inner = nullptr;
        std::vector<std::string>* texts = nullptr;
        void searchStarted(const FormState& s) override { inner->searchStarted(s); }
        void patternFound(const FormState& s) override
        {
            texts->push_back(session->platform.lastText());
            inner->patternFound(s);
        }
        void searchFinished(const FormState& s) override { inner->searchFinished(s); }
    } textAtPattern;
    textAtPattern.session = &session;
    textAtPattern.inner = &watcher;
    textAtPattern.texts = &textsWhenTold;
    session.program.watcher = &textAtPattern;
    // The first pause is left to go on and the second quits, so the run holds exactly two patterns
    // and never reaches "finished". That gives the three events expected below.
    loadAndRun(session, shippedText(), {{Trigger::inPause(1), Action::next()}, {Trigger::inPause(2), Action::quit()}});
    ASSERT_EQ(watcher.events.size(), 3u);
    EXPECT_EQ(watcher.events[0], (WatchedEvent{"started", 0, 0}));
    EXPECT_EQ(watcher.events[1].what, "pattern");
    EXPECT_EQ(watcher.events[1].patterns, 1);
    EXPECT_EQ(watcher.events[2].what, "pattern");
    EXPECT_EQ(watcher.events[2].patterns, 2);
    EXPECT_GT(watcher.events[2].moves, watcher.events[1].moves);
    // At the second pattern the screen still shows the first one's number, so the watcher is told
    // before the new number is drawn.
    EXPECT_EQ(textsWhenTold, (std::vector<std::string>{"", "    1"})) << "told before the number shows";
    EXPECT_EQ(session.program.moves * 5, session.platform.counts().coloredCells + session.platform.counts().whiteCells);
    EXPECT_EQ(session.platform.counts().moves, session.program.moves) << "the end of each move told";
    EXPECT_TRUE(session.platform.oddities().empty()) << session.platform.oddities().front();
}

TEST(Search, NeverPlacesPieceZero)
{
    FakeSession session;
    // Orientation 1 belongs to piece 0 and would fit at (1, 1). Pump 1 passes over it, pump 2
    // comes before orientation 2, which places piece 1, and pump 3 is the first at (1, 6), where
    // the run quits.
    loadAndRun(session, tableText({{0, kVerticalI}, {1, kVerticalI}}), {{Trigger::atPump(3), Action::quit()}});
    std::vector<Call> expected;
    addPumps(expected, 2);
    addCells(expected, {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}}, kRed);
    addPumps(expected, 1);
    expected.push_back(Call::event("m2"));
    expected.push_back(Call::end(0));
    EXPECT_EQ(searchCalls(session), expected);
}

TEST(Search, SkipsAnOrientationOfAPlacedPieceWithoutLookingAtTheBoard)
{
    // Orientation 2 would address column -4 if its cells were looked at; at (1, 6) its piece is
    // already on the board. Quit comes before the search can step back to (1, 1).
    FakeSession session;
    // Pump 1 places piece 1, and pumps 2 and 3 come before orientations 1 and 2 at (1, 6). Pump 10
    // is thus well past the orientation in question and well before the 63 are used up.
    loadAndRun(session, tableText({{1, kVerticalI}, {1, {{{0, 0}, {-5, 0}, {0, 1}, {0, 2}, {0, 3}}}}}),
               {{Trigger::atPump(10), Action::quit()}});
    EXPECT_EQ(session.platform.counts().failures, 0);
    EXPECT_EQ(session.program.exitStatus(), 0);
    EXPECT_EQ(session.program.state.CurY, 6);
}

TEST(Search, FitTestLooksOnlyAtCellsOneToFourUpToTheFirstTaken)
{
    // Orientation 2's anchor and its cell 2 lie outside the grid wherever it is tried, but its
    // cell 1 is never empty there: the border above (1, 1), the covered (1, 5) above (1, 6).
    FakeSession session;
    // There is no script, so the search runs to its end and tries orientation 2 at (1, 6) and,
    // after the step back, at (1, 1) too.
    loadAndRun(session, tableText({{1, kVerticalI}, {2, {{{-9, -9}, {0, -1}, {-5, 0}, {0, 1}, {0, 2}}}}}));
    EXPECT_EQ(session.platform.counts().failures, 0);
    EXPECT_EQ(session.program.exitStatus(), 0);
    // Five cells are a single placement, that of piece 1, so orientation 2 was never placed.
    EXPECT_EQ(session.platform.counts().coloredCells, 5);
}

namespace {

struct BadTableCase {
    const char* name;
    std::vector<Orientation> orientations;
    // 1 when the first orientation fails at (1, 1). 3 when orientation 1 is placed there first:
    // one pump for it, then two at (1, 6), where orientation 1 is passed over and orientation 2
    // fails.
    int pumps;         // pumps up to and including the one before the failing orientation
    int placements;    // pieces drawn before it
    std::string index; // the array and index the message must name
};

void PrintTo(const BadTableCase& c, std::ostream* out)
{
    *out << c.name;
}

class BadTableTest : public ::testing::TestWithParam<BadTableCase> {};

} // namespace

// A faulty table is accepted at start-up, and the failure comes only when the search uses the bad
// value. The last three calls must then be the pump before that orientation, the report and the
// end with status 1.
TEST_P(BadTableTest, LoadsButFailsWhenTheOrientationIsFirstTried)
{
    const BadTableCase& c = GetParam();
    FakeSession session;
    loadAndRun(session, tableText(c.orientations));
    const std::vector<Call> calls = searchCalls(session);
    // Guards the indexing back from the end below.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.end()[-3], Call::simple(CallKind::Pump));
    ASSERT_EQ(calls.end()[-2].kind, CallKind::ReportFailure);
    EXPECT_NE(calls.end()[-2].text.find(c.index), std::string::npos) << calls.end()[-2].text;
    EXPECT_EQ(calls.end()[-1], Call::end(1));
    EXPECT_EQ(session.platform.counts().pumps, c.pumps);
    EXPECT_EQ(session.platform.counts().coloredCells, 5 * c.placements);
    // The failure ends the run where it stands: pieces already placed are not taken back.
    EXPECT_EQ(session.platform.counts().whiteCells, 0);
    EXPECT_EQ(session.platform.counts().failures, 1);
    EXPECT_EQ(session.program.exitStatus(), 1);
    EXPECT_TRUE(session.platform.oddities().empty()) << session.platform.oddities().front();
}

// The index is the target plus the offset. At (1, 1) a row offset of -2 gives row -1, and a column
// offset of 11 gives column 12; offsets of -1 would only reach the border, which is part of the
// grid. At (1, 6) a row offset of 2 gives row 8, one past the last row, 7.
INSTANTIATE_TEST_SUITE_P(
    Tables, BadTableTest,
    ::testing::Values(
        BadTableCase{"PieceThirteen", {{1, kVerticalI}, {13, kVerticalI}}, 3, 1, "PieceLeft[13]"},
        BadTableCase{"PieceMinusOne", {{1, kVerticalI}, {-1, kVerticalI}}, 3, 1, "PieceLeft[-1]"},
        BadTableCase{"PieceThirteenFirst", {{13, kVerticalI}}, 1, 0, "PieceLeft[13]"},
        BadTableCase{"CellAboveTheGrid", {{1, {{{0, 0}, {0, -2}, {0, 1}, {0, 2}, {0, 3}}}}}, 1, 0, "Board[1][-1]"},
        BadTableCase{"CellLeftOfTheGrid", {{1, {{{0, 0}, {-2, 0}, {0, 1}, {0, 2}, {0, 3}}}}}, 1, 0, "Board[-1]"},
        BadTableCase{"CellRightOfTheGrid", {{1, {{{0, 0}, {11, 0}, {0, 1}, {0, 2}, {0, 3}}}}}, 1, 0, "Board[12]"},
        BadTableCase{"CellBelowTheGridAtTheSecondTarget",
                     {{1, kVerticalI}, {2, {{{0, 0}, {0, 2}, {0, 3}, {1, 0}, {2, 0}}}}},
                     3,
                     1,
                     "Board[1][8]"}),
    [](const ::testing::TestParamInfo<BadTableCase>& info) { return std::string(info.param.name); });

namespace {

// An offset at the edge of 32 bits: the sum with a cell number is a failure at the moment it is
// taken, naming the operation and the values, or, where it stays inside 32 bits, an index outside
// the board. Never a wrapped number.
struct OffsetEdgeCase {
    const char* name;
    std::vector<Orientation> orientations;
    int pumps;           // pumps up to and including the one before the failing orientation
    int placements;      // pieces drawn before it
    std::string message; // the whole message
};

void PrintTo(const OffsetEdgeCase& c, std::ostream* out)
{
    *out << c.name;
}

class OffsetEdgeTest : public ::testing::TestWithParam<OffsetEdgeCase> {};

constexpr int kMax = 2147483647;
// Written as a difference because 2147483648 does not fit in an int, so the literal with a minus
// sign before it would have a wider type.
constexpr int kMin = -2147483647 - 1;

// The fixed start of the program's message for a sum outside 32 bits. The tests compare whole
// messages, so a change of wording in the program must be made here too.
std::string sumMessage(const std::string& what)
{
    return "整数の和が 32 ビットの範囲を超えます: " + what;
}

// The same for an index outside its array, which is reported when the sum itself still fits.
std::string indexMessage(const std::string& what)
{
    return "配列の添字が範囲外です: " + what;
}

} // namespace

TEST_P(OffsetEdgeTest, IsAFailureNamingTheSumOrTheIndexWhenFirstUsed)
{
    const OffsetEdgeCase& c = GetParam();
    FakeSession session;
    loadAndRun(session, tableText(c.orientations));
    const std::vector<Call> calls = searchCalls(session);
    ASSERT_GE(calls.size(), 3u);
    // The whole message is compared, so the operation, the orientation and cell numbers and the
    // values in the sum must all be right.
    EXPECT_EQ(calls.end()[-2], Call::failure(c.message));
    EXPECT_EQ(calls.end()[-1], Call::end(1));
    EXPECT_EQ(session.platform.counts().pumps, c.pumps);
    // No cell of the failing orientation may have been painted, even when it is the anchor,
    // reached only on placing, that fails.
    EXPECT_EQ(session.platform.counts().coloredCells, 5 * c.placements);
    EXPECT_EQ(session.platform.counts().failures, 1);
    EXPECT_EQ(session.program.exitStatus(), 1);
}

// From target 1 the largest offset gives 2147483648, one too many for 32 bits, so the sum fails.
// The smallest gives -2147483647, which fits, so the index fails instead. Cells 1 to 4 fail in the
// fit test, and the cells before the bad one are chosen to be empty so that it is reached. The
// anchor is not looked at there, so its cases pass the fit test and fail in the placement, as the
// messages tell.
INSTANTIATE_TEST_SUITE_P(
    Offsets, OffsetEdgeTest,
    ::testing::Values(OffsetEdgeCase{"ColumnMaxInCellOne",
                                     {{1, {{{0, 0}, {kMax, 0}, {0, 1}, {0, 2}, {0, 3}}}}},
                                     1,
                                     0,
                                     sumMessage("当てはめの判定の CurX + OffX[1][1] (1 + 2147483647 = 2147483648)")},
                      OffsetEdgeCase{"RowMaxInCellFour",
                                     {{1, {{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, kMax}}}}},
                                     1,
                                     0,
                                     sumMessage("当てはめの判定の CurY + OffY[1][4] (1 + 2147483647 = 2147483648)")},
                      OffsetEdgeCase{"RowMaxAtTheSecondTarget",
                                     {{1, kVerticalI}, {2, {{{0, 0}, {1, 0}, {0, kMax}, {2, 0}, {3, 0}}}}},
                                     3,
                                     1,
                                     sumMessage("当てはめの判定の CurY + OffY[2][2] (6 + 2147483647 = 2147483653)")},
                      OffsetEdgeCase{"ColumnMinInCellTwo",
                                     {{1, {{{0, 0}, {0, 1}, {kMin, 0}, {0, 2}, {0, 3}}}}},
                                     1,
                                     0,
                                     indexMessage("Board[-2147483647] (添字 -2147483647 は 0..11 の外です)")},
                      OffsetEdgeCase{"RowMinInCellThree",
                                     {{1, {{{0, 0}, {0, 1}, {0, 2}, {0, kMin}, {0, 3}}}}},
                                     1,
                                     0,
                                     indexMessage("Board[1][-2147483647] (添字 -2147483647 は 0..7 の外です)")},
                      OffsetEdgeCase{"ColumnMaxInTheAnchor",
                                     {{1, {{{kMax, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}}}},
                                     1,
                                     0,
                                     sumMessage("配置の CurX + OffX[1][0] (1 + 2147483647 = 2147483648)")},
                      OffsetEdgeCase{"RowMaxInTheAnchor",
                                     {{1, {{{0, kMax}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}}}},
                                     1,
                                     0,
                                     sumMessage("配置の CurY + OffY[1][0] (1 + 2147483647 = 2147483648)")},
                      OffsetEdgeCase{"ColumnMinInTheAnchor",
                                     {{1, {{{kMin, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}}}},
                                     1,
                                     0,
                                     indexMessage("Board[-2147483647] (添字 -2147483647 は 0..11 の外です)")},
                      OffsetEdgeCase{"RowMinInTheAnchor",
                                     {{1, {{{0, kMin}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}}}},
                                     1,
                                     0,
                                     indexMessage("Board[1][-2147483647] (添字 -2147483647 は 0..7 の外です)")}),
    [](const ::testing::TestParamInfo<OffsetEdgeCase>& info) { return std::string(info.param.name); });
