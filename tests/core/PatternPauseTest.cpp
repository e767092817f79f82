// The pause at each complete tiling, on the first patterns of the shipped file.
#include "DataFiles.h"
#include "FakePlatform.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Index of the k-th call equal to wanted (k from 1), or calls.size().
std::size_t findNth(const std::vector<Call>& calls, const Call& wanted, int k)
{
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // The && lowers k only on a match: with k = 2 the first match brings it to 1 and the
        // second to 0, which returns. A k of 0 would go to -1 and find nothing.
        if (calls[i] == wanted && --k == 0)
            return i;
    }
    return calls.size();
}

std::vector<Call> slice(const std::vector<Call>& calls, std::size_t from, std::size_t count)
{
    // The first test must come first, as the subtraction is unsigned: with 10 calls and from = 12,
    // 10 - 12 would wrap to a huge number and pass. A findNth that found nothing gives from =
    // size, which fails here for any count above 0.
    if (from > calls.size() || calls.size() - from < count) {
        ADD_FAILURE() << "only " << calls.size() << " calls";
        return {};
    }
    return {calls.begin() + static_cast<std::ptrdiff_t>(from),
            calls.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

std::string numberText(int k)
{
    std::string text = "    ";
    text += std::to_string(k);
    return text;
}

const Call kBeep = Call::simple(CallKind::Beep);
const Call kWait = Call::simple(CallKind::Wait);
const Call kPump = Call::simple(CallKind::Pump);
const Call kFocusNext = Call::focus(Control::Command2);
const Call kShow = Call::visibility(Control::Frame1, true);
const Call kHide = Call::visibility(Control::Frame1, false);

// Next at the first two patterns, Abort at the third; the state is kept at each pause and at the
// first pump after the first one.
class FirstPatterns : public ::testing::Test {
protected:
    // One run serves all the tests of this fixture, so they may only read what it left behind.
    static void SetUpTestSuite()
    {
        session = std::make_unique<FakeSession>();
        FakePlatform& platform = session->platform;
        session->serve(shippedText());
        // Stores a copy of the whole state, since the program goes on changing its own after the
        // look.
        const auto keepPause = Action::call("look", [](Program& p) { atPause.push_back(p.state); });
        // After the first pause, the next pump is the first thing the search does.
        const auto watchNextPump = Action::call("look", [](Program&) {
            session->platform.addToScript(Trigger::atPump(session->platform.counts().pumps + 1),
                                          Action::call("look", [](Program& q) { afterFirstPause = q.state; }));
        });
        // Within a pause the looks are listed ahead of the click, because the states kept are
        // expected to show NextFlag still at 0.
        platform.setScript({{Trigger::inPause(1), keepPause},
                            {Trigger::inPause(1), watchNextPump},
                            {Trigger::inPause(1), Action::next()},
                            {Trigger::inPause(2), keepPause},
                            {Trigger::inPause(2), Action::next()},
                            {Trigger::inPause(3), keepPause},
                            {Trigger::inPause(3), Action::abort()}});
        // The file has to be served before this, as start-up reads it; the run then returns only
        // after Abort in the third pause.
        session->load();
        session->run();
    }

    static void TearDownTestSuite()
    {
        // These statics outlive the suite. If it were run again in the same process, states left
        // in atPause would make six where the tests expect three.
        session.reset();
        atPause.clear();
    }

    static const std::vector<Call>& calls() { return session->platform.calls(); }

    static inline std::unique_ptr<FakeSession> session;
    static inline std::vector<FormState> atPause;
    static inline FormState afterFirstPause;
};

} // namespace

TEST_F(FirstPatterns, ShowsEachNumberAfterFourSpacesCountingOnAcrossPauses)
{
    std::vector<std::string> texts;
    for (const Call& c : session->platform.callsOf(CallKind::SetText)) {
        EXPECT_EQ(c.control, Control::Text1);
        texts.push_back(c.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"    1", "    2", "    3"}));
}

TEST_F(FirstPatterns, BeepsShowsThePanelAndWaitsWithFocusOnNextUntilNextIsPressed)
{
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE(testing::Message() << "pause " << k);
        const std::size_t beep = findNth(calls(), kBeep, k);
        // Neither look of the first pause shows up in this list, since such actions leave no call.
        const std::vector<Call> expected = {kBeep, Call::textOf(Control::Text1, numberText(k)),
                                            kShow, kFocusNext,
                                            kWait, Call::event("Command2"),
                                            kHide};
        EXPECT_EQ(slice(calls(), beep, expected.size()), expected);
    }
    const std::size_t third = findNth(calls(), kBeep, 3);
    const std::vector<Call> expected = {kBeep,       Call::textOf(Control::Text1, "    3"),
                                        kShow,       kFocusNext,
                                        kWait,       Call::event("Command3"),
                                        Call::end(0)};
    // The slice reaches to the last call, so this also proves that nothing follows the end, not
    // even hiding the panel.
    EXPECT_EQ(slice(calls(), third, calls().size() - third), expected);
    EXPECT_EQ(session->platform.counts().beeps, 3);
    EXPECT_TRUE(session->platform.oddities().empty()) << session->platform.oddities().front();
}

TEST_F(FirstPatterns, BoardIsFullAtEveryPause)
{
    ASSERT_EQ(atPause.size(), 3u);
    for (const FormState& s : atPause) {
        // Depth is one past the last piece placed, whose entry in the stack arrays is therefore
        // number 11.
        EXPECT_EQ(s.Depth, 12);
        EXPECT_EQ(s.NextFlag, 0);
        for (int piece = 1; piece <= 12; ++piece)
            EXPECT_EQ(s.PieceLeft[piece], 0) << "PieceLeft[" << piece << "]";
        // Ten columns by six rows make 60 cells, just what twelve pieces of five cover.
        for (int x = 1; x <= 10; ++x) {
            for (int y = 1; y <= 6; ++y)
                EXPECT_EQ(s.Board[x][y], COVERED) << "Board[" << x << "][" << y << "]";
        }
    }
}

TEST_F(FirstPatterns, AfterAPatternRemovesTheLastPieceAndTriesTheNextOrientationOnItsAnchor)
{
    ASSERT_FALSE(atPause.empty());
    const FormState& full = atPause[0];
    const std::size_t beep = findNth(calls(), kBeep, 1);
    const std::size_t hide = findNth(calls(), kHide, 2); // the first hide is start-up's
    // Keeps beep - 5 below from wrapping round; being an ASSERT, it stops the test before the
    // index is used.
    ASSERT_GE(beep, 6u);
    ASSERT_LT(hide, calls().size());

    // The last five cells painted before the pause come off first, in white, in the same order.
    const std::vector<Call> placed = slice(calls(), beep - 5, 5);
    const std::vector<Call> removed = slice(calls(), hide + 1, 5);
    ASSERT_EQ(removed.size(), 5u);
    // Only the colour may differ: position, size, kind of rectangle and order must all match the
    // cells as they were placed.
    for (std::size_t i = 0; i < placed.size(); ++i) {
        Call white = placed[i];
        white.color = RGB(255, 255, 255);
        EXPECT_EQ(removed[i], white) << "cell " << i;
    }
    // The first cell painted is the piece's anchor. Columns count from 1 at 100 and rows from 1 at
    // 70, 50 apart, so column 3, row 2 lies at 200, 120.
    EXPECT_EQ(placed[0].x1, 100 + (full.StackX[11] - 1) * 50);
    EXPECT_EQ(placed[0].y1, 70 + (full.StackY[11] - 1) * 50);
    // The white cells take hide + 1 to hide + 5, so the state kept at this pump has the piece off
    // and nothing new placed.
    EXPECT_EQ(calls().at(hide + 6), kPump);

    const FormState& s = afterFirstPause;
    EXPECT_EQ(s.Depth, 11);
    EXPECT_EQ(s.CurX, full.StackX[11]);
    EXPECT_EQ(s.CurY, full.StackY[11]);
    // Still the orientation just taken off; the search has not yet moved on from it.
    EXPECT_EQ(s.OrientNo, full.StackOrient[11]);
    EXPECT_EQ(s.NextFlag, 0);
    EXPECT_EQ(s.PatternCount, 1);
    EXPECT_EQ(s.PieceLeft[s.PieceOf[s.OrientNo]], 1);
    EXPECT_EQ(s.Board[s.CurX][s.CurY], EMPTY);
}

TEST(PatternPause, NextHasTheFocusAtTheStartAndAgainOnlyOnceTheFocusHasLeftThePanel)
{
    struct Case {
        const char* name;
        std::optional<Control> movedTo; // at the first pass
        // True where the focus went outside the panel; the number box and both buttons count as
        // inside it.
        bool givenBack;
    };
    const Case cases[] = {
        {"left on Next", Control::Command2, false},
        {"Tab to Abort", Control::Command3, false},
        {"Tab on to the number box", Control::Text1, false},
        {"to the canvas", Control::Picture1, true},
        {"to Run", Control::Command1, true},
        {"to no control", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSession session;
        session.serve(shippedText());
        const Action move = Action::focusTo(c.movedTo);
        // Next waits until the third pass so that two more waits follow the move. Focus given
        // again at each pass, rather than once, would then show up between them.
        session.platform.setScript({{Trigger::inPause(1, 1), move},
                                    {Trigger::inPause(1, 3), Action::next()},
                                    {Trigger::inPause(2), Action::abort()}});
        session.load();
        session.run();
        const std::vector<Call>& calls = session.platform.calls();
        std::vector<Call> expected = {kShow, kFocusNext, kWait, Call::event(move.name)};
        if (c.givenBack)
            expected.push_back(kFocusNext);
        expected.insert(expected.end(), {kWait, kWait, Call::event("Command2"), kHide});
        EXPECT_EQ(slice(calls, findNth(calls, kShow, 1), expected.size()), expected);
        // Hidden with the panel, the focus has left it: the next pause gives it to Next at its start.
        const std::vector<Call> second = {kShow, kFocusNext, kWait, Call::event("Command3"), Call::end(0)};
        EXPECT_EQ(slice(calls, findNth(calls, kShow, 2), second.size()), second);
    }
}

TEST(PatternPause, NextFlagIsClearedForTheNextPause)
{
    FakeSession session;
    session.serve(shippedText());
    // Neither value the flag takes here, so a look that never ran fails the check as well.
    int flagAtSecondPause = -1;
    session.platform.setScript(
        {{Trigger::inPause(1, 3), Action::next()},
         {Trigger::inPause(2, 1), Action::call("look", [&](Program& p) { flagAtSecondPause = p.state.NextFlag; })},
         {Trigger::inPause(2, 2), Action::next()},
         {Trigger::inPause(3), Action::abort()}});
    session.load();
    session.run();
    const std::vector<Call>& calls = session.platform.calls();

    // A flag left at 1 would end the second pause after its first pass.
    const std::size_t second = findNth(calls, kShow, 2);
    // The two waits in a row are the proof: Next comes only in the second pass, so the first must
    // have ended without closing the pause.
    const std::vector<Call> secondPause = {kShow, kFocusNext, kWait, kWait, Call::event("Command2"), kHide};
    EXPECT_EQ(slice(calls, second, secondPause.size()), secondPause);
    EXPECT_EQ(flagAtSecondPause, 0);
    // The third pattern is counted before its pause, so it is included although Abort ends the run
    // there.
    EXPECT_EQ(session.program.state.PatternCount, 3);
}

TEST(PatternPause, ASizeChosenDuringAPauseRedrawsNothingAndSizesTheCellsDrawnAfter)
{
    FakeSession session;
    session.serve(shippedText());
    session.platform.setScript({{Trigger::inPause(1, 1), Action::size(30)},
                                {Trigger::inPause(1, 2), Action::next()},
                                {Trigger::inPause(2), Action::quit()}});
    session.load();
    session.run();
    const std::vector<Call>& calls = session.platform.calls();

    const std::size_t chosen = findNth(calls, Call::event("m12"), 1);
    const std::vector<Call> rest = {Call::event("m12"), kWait, Call::event("Command2"), kHide};
    // The calls must be adjacent, so any drawing between the choice and the hiding of the panel
    // would break the match.
    EXPECT_EQ(slice(calls, chosen, rest.size()), rest);
    int before = 0;
    int after = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const Call& c = calls[i];
        if (c.kind != CallKind::DrawRect || c.rectKind != RectKind::Filled)
            continue;
        // A filled cell's second corner is relative, so x2 and y2 hold its size. White cells are
        // checked too: the ones that clear the last piece after the pause already measure 30.
        const float size = i < chosen ? 50.0f : 30.0f;
        EXPECT_EQ(c.x2, size) << describe(c);
        EXPECT_EQ(c.y2, size) << describe(c);
        ++(i < chosen ? before : after);
    }
    // Without these two checks the loop would pass even if no cell had been drawn on one side of
    // the choice.
    EXPECT_GT(before, 0);
    EXPECT_GT(after, 0);
    // The outline fits the board at size 50: ten cells from 100 to 600 and six from 70 to 370,
    // with a margin of 2, or 3 at the bottom.
    EXPECT_EQ(session.platform.callsOf(CallKind::DrawRect).at(2), Call::outline(98, 68, 602, 373));
}
