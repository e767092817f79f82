// The window's events arriving in the middle of the search and the pause: Quit, Abort, Run, the sizes.
#include "DataFiles.h"
#include "FakePlatform.h"
#include "app/Form1Events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <stdexcept>

namespace {

// Runs the program on a fake platform and checks what it does when a window event arrives inside
// the search or a pause. A script pairs triggers, such as a pump number or a pass of a pause, with
// actions, and the platform performs them from within its own pump or wait call, so a handler runs
// while the search is still under way. Recorded actions leave an event entry among the platform's
// calls, and the tests judge by what comes before and after that entry. The file is served and the
// script set before loading, and the run comes last.
void loadAndRun(FakeSession& session, std::vector<ScriptEntry> script)
{
    session.serve(shippedText());
    session.platform.setScript(std::move(script));
    session.load();
    ASSERT_FALSE(session.program.ended());
    session.run();
}

// Finds the first match, and gives calls.size() when there is none; the tests compare with the
// size before they use the index.
std::size_t indexOf(const std::vector<Call>& calls, const Call& wanted)
{
    return static_cast<std::size_t>(std::find(calls.begin(), calls.end(), wanted) - calls.begin());
}

// The calls after the one at index, which is in calls.
std::vector<Call> callsAfter(const std::vector<Call>& calls, std::size_t index)
{
    // An index equal to calls.size() would make the range begin past its end, which is why callers
    // assert on the index first.
    return std::vector<Call>(calls.begin() + static_cast<std::ptrdiff_t>(index) + 1, calls.end());
}

// Presses Next and has Quit come ten pumps later, in the search between two pauses.
void quitSoonAfterNext(Program& p)
{
    // Pump triggers hold absolute numbers, so the current count has to be read while the look
    // runs. A number fixed in the table would depend on how long the search before the first pause
    // takes.
    auto& platform = static_cast<FakePlatform&>(p.platform);
    platform.addToScript(Trigger::atPump(platform.counts().pumps + 10), Action::quit());
    Form1Events::command2Click(p);
}

// The entries of before go into the script ahead of the request. A request in the second pause,
// for instance, needs a Next in the first one, or the search would never get there.
struct EndCase {
    const char* name;
    std::vector<ScriptEntry> before; // what happens on the way to the request
    Trigger when;
    Action request;
};

void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << c.name;
}

class EndRequestTest : public ::testing::TestWithParam<EndCase> {};

} // namespace

TEST_P(EndRequestTest, StopsEverythingAtOnceWithStatusZero)
{
    const EndCase& c = GetParam();
    std::vector<ScriptEntry> script = c.before;
    // Pumps are numbered from 1, so the row with atPump(0) adds an entry that never falls due.
    // There the quit comes from the look, and it is found below all the same because both carry
    // the same event name.
    script.push_back({c.when, c.request});
    FakeSession session;
    loadAndRun(session, script);

    const std::vector<Call>& calls = session.platform.calls();
    const std::size_t request = indexOf(calls, Call::event(c.request.name));
    ASSERT_LT(request, calls.size()) << "the request never came";
    // Nothing is drawn, sounded, pumped or waited for after the request: the end is all.
    EXPECT_EQ(callsAfter(calls, request), std::vector<Call>{Call::end(0)});
    EXPECT_TRUE(session.program.ended());
    EXPECT_EQ(session.program.exitStatus(), 0);
    // An end that was asked for is not a failure and reports none.
    EXPECT_EQ(session.platform.counts().failures, 0);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(session.platform.oddities().empty()) << session.platform.oddities().front();
}

INSTANTIATE_TEST_SUITE_P(
    Requests, EndRequestTest,
    ::testing::Values(EndCase{"QuitInMidSearch", {}, Trigger::atPump(1000), Action::quit()},
                      EndCase{"QuitAtTheFirstPump", {}, Trigger::atPump(1), Action::quit()},
                      EndCase{"CloseInMidSearch", {}, Trigger::atPump(1000), Action::close()},
                      EndCase{"QuitDuringAPause", {}, Trigger::inPause(1), Action::quit()},
                      EndCase{"QuitAtTheSecondPassOfAPause", {}, Trigger::inPause(1, 2), Action::quit()},
                      EndCase{"AbortDuringAPause", {}, Trigger::inPause(1), Action::abort()},
                      EndCase{"AbortDuringTheSecondPause",
                              {{Trigger::inPause(1), Action::next()}},
                              Trigger::inPause(2),
                              Action::abort()},
                      EndCase{"QuitBetweenPauses",
                              {{Trigger::inPause(1), Action::call("next, and quit soon after", quitSoonAfterNext)}},
                              Trigger::atPump(0), // scheduled by the look
                              Action::quit()}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST(Events, QuitBeforeRunEndsAndRunThenDoesNothing)
{
    FakeSession session;
    session.serve(shippedText());
    session.load();
    Form1Events::m2Click(session.program);
    session.run();
    const std::vector<Call>& calls = session.platform.calls();
    // Loading makes the first three calls and the quit the fourth; a run that did anything would
    // add more.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[3], Call::end(0));
    EXPECT_EQ(session.program.exitStatus(), 0);
}

TEST(Events, HandlersDoNothingOnceTheProgramHasEnded)
{
    FakeSession session;
    // Only records of piece 0, which the search never places, so the run comes back without a
    // script.
    session.serve(tableText({}));
    session.load();
    session.run();
    Form1Events::m2Click(session.program);
    ASSERT_TRUE(session.program.ended());
    Program& p = session.program;
    // Values no handler would leave, so that any of them working would show.
    p.state.CellSize = 7;
    p.state.PieceLeft[1] = 0;
    const std::size_t callsAtEnd = session.platform.calls().size();

    // The clicks are run directly and not through the script, so they add no event entries of
    // their own and the number of calls must stay exactly the same.
    const std::vector<Action> clicks = {Action::run1(),   Action::next(),
                                        Action::abort(),  Action::size(20),
                                        Action::size(30), Action::size(40),
                                        Action::size(50), Action::quit(),
                                        Action::close(),  {"load", [](Program& q) { Form1Events::load(q); }}};
    for (const Action& click : clicks) {
        click.run(p);
        EXPECT_EQ(session.platform.calls().size(), callsAtEnd) << click.name;
        EXPECT_EQ(p.state.CellSize, 7) << click.name;
        EXPECT_EQ(p.state.NextFlag, 0) << click.name;
        EXPECT_EQ(p.state.PieceLeft[1], 0) << click.name; // start-up would give it a copy
    }
    EXPECT_EQ(p.exitStatus(), 0);
    // The quit and close clicks in the list must not end the program a second time.
    EXPECT_EQ(session.platform.counts().ends, 1);
}

// Compares two runs with the same answers to their pauses, one of them with extra Run presses.
// Once the press entries are taken out, the two records must match call for call.
TEST(Events, ASecondRunPressDuringTheSearchOrAPauseChangesNothing)
{
    const std::vector<ScriptEntry> common = {{Trigger::inPause(1), Action::next()},
                                             {Trigger::inPause(2), Action::abort()}};
    FakeSession plain;
    loadAndRun(plain, common);

    std::vector<ScriptEntry> withPresses = {{Trigger::atPump(1), Action::run1()},
                                            {Trigger::atPump(5000), Action::run1()},
                                            {Trigger::inPause(1), Action::run1()}};
    // The presses stand before the common entries, so in the first pause Run is pressed before
    // Next, while the pause is still unanswered.
    withPresses.insert(withPresses.end(), common.begin(), common.end());
    FakeSession pressed;
    loadAndRun(pressed, withPresses);

    std::vector<Call> calls = pressed.platform.calls();
    // erase returns how many entries it removed, which shows that all three presses really came.
    const auto presses = std::erase(calls, Call::event("Command1"));
    EXPECT_EQ(presses, 3u);
    EXPECT_EQ(calls.size(), plain.platform.calls().size());
    EXPECT_TRUE(calls == plain.platform.calls()) << "the presses changed what the search did";
    EXPECT_EQ(pressed.program.state.PatternCount, 2);
}

TEST(Events, ASizeChosenInMidSearchSizesOnlyTheCellsDrawnAfterIt)
{
    FakeSession session;
    loadAndRun(session, {{Trigger::atPump(2000), Action::size(20)}, {Trigger::atPump(4000), Action::quit()}});
    const std::vector<Call>& calls = session.platform.calls();
    // The event entry is recorded before its handler runs, so every cell after this index is drawn
    // with the new size already set.
    const std::size_t chosen = indexOf(calls, Call::event("m11"));
    ASSERT_LT(chosen, calls.size());

    int outlines = 0;
    int before = 0;
    int after = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const Call& c = calls[i];
        if (c.kind != CallKind::DrawRect)
            continue;
        // Outlines are kept out of the size check, and they must all lie before the choice: a new
        // size does not redraw the frame.
        if (c.rectKind == RectKind::Outline) {
            EXPECT_LT(i, chosen) << "the frame was drawn again";
            ++outlines;
            continue;
        }
        const int size = i < chosen ? 50 : 20;
        ++(i < chosen ? before : after);
        // A cell's second corner is relative, so x2 and y2 hold its width and height.
        EXPECT_EQ(c.x2, size) << describe(c);
        EXPECT_EQ(c.y2, size) << describe(c);
        // Every cell lies on the grid of its own size.
        EXPECT_EQ(static_cast<int>(c.x1 - 100) % size, 0) << describe(c);
        EXPECT_EQ(static_cast<int>(c.y1 - 70) % size, 0) << describe(c);
    }
    EXPECT_EQ(outlines, 3);
    EXPECT_GT(before, 0);
    EXPECT_GT(after, 0);
    // The outline runs one unit outside ten by six cells of size 50: from 100 - 1 to 100 + 500 + 1
    // across, and from 70 - 1 to 70 + 300 + 1 down.
    EXPECT_EQ(calls.at(3), Call::outline(99, 69, 601, 371));
    EXPECT_EQ(session.program.state.CellSize, 20);
}

namespace {

// raise is a function and not a stored exception, so a row can throw any type, even an int.
struct ThrowCase {
    const char* name;
    Trigger when;
    std::function<void()> raise;
    std::string message; // what the failure report says
};

void PrintTo(const ThrowCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnexpectedExceptionTest : public ::testing::TestWithParam<ThrowCase> {};

} // namespace

// Whatever a handler throws, the window's handler wrapper reports it and ends the program with
// status 1; nothing reaches the windowing system, and nothing of the search runs afterwards.
TEST_P(UnexpectedExceptionTest, IsReportedAndEndsWithStatusOne)
{
    const ThrowCase& c = GetParam();
    FakeSession session;
    loadAndRun(session, {{c.when, Action{"throw", [&](Program&) { c.raise(); }}}});

    const std::vector<Call>& calls = session.platform.calls();
    const std::size_t thrown = indexOf(calls, Call::event("throw"));
    ASSERT_LT(thrown, calls.size()) << "the handler never ran";
    // The comparison is exact: one report, then one end, and no other call between or after them.
    EXPECT_EQ(callsAfter(calls, thrown), (std::vector<Call>{Call::failure(c.message), Call::end(1)}));
    EXPECT_TRUE(session.program.ended());
    EXPECT_EQ(session.program.exitStatus(), 1);
    EXPECT_TRUE(session.platform.oddities().empty()) << session.platform.oddities().front();
}

// Running out of memory has a message of its own. Other standard exceptions append their what()
// after a colon, which is dropped when what() is empty, and a thrown int has no text to append.
INSTANTIATE_TEST_SUITE_P(
    Kinds, UnexpectedExceptionTest,
    ::testing::Values(
        ThrowCase{"OutOfMemoryInTheSearch", Trigger::atPump(1000), [] { throw std::bad_alloc(); },
                  "メモリが足りません"},
        ThrowCase{"OutOfMemoryDuringAPause", Trigger::inPause(1), [] { throw std::bad_alloc(); }, "メモリが足りません"},
        ThrowCase{"StandardException", Trigger::atPump(1000), [] { throw std::runtime_error("disk on fire"); },
                  "予期しない例外が発生しました: disk on fire"},
        ThrowCase{"StandardExceptionSayingNothing", Trigger::atPump(1000), [] { throw std::logic_error(""); },
                  "予期しない例外が発生しました"},
        ThrowCase{"SomethingElse", Trigger::atPump(1000), [] { throw 7; }, "予期しない例外が発生しました"}),
    [](const ::testing::TestParamInfo<ThrowCase>& info) { return std::string(info.param.name); });
