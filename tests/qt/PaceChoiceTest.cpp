// Tests of the pace the user sets in the running program: each speed's frames, 最速, hold and single moves.
#include "PacedSession.h"

#include "app/qt/Canvas.h"
#include "app/qt/FramePacer.h"
#include "app/qt/SpeedMenu.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

namespace {

using Speed = SearchPace::Speed;
using TimePoint = FrameClock::TimePoint;

// Rounds to 16,666,667 ns. Due times are compared with this exactly, so it has to be rounded to
// whole nanoseconds.
const std::chrono::nanoseconds kPeriod(std::llround(1e9 / 60)); // the offscreen screen's
// Counted in moves, where covering cells and clearing them each make a move; the tests multiply it
// by kCells before comparing it with cells drawn.
constexpr std::int64_t kMovesToFirstPattern = 10508;
constexpr int kCells = FramePacer::kCellsPerMove; // of a move

// Runs action from the event loop once the search holds, in a hold that began after this call.
void whenHeldAfter(PacedSession& s, std::int64_t holdsBefore, std::function<void()> action)
{
    // Each check that finds no new hold posts another, so other events get their turn between
    // checks. The lambda is mutable because action is moved on into the next check. Session s is
    // held by reference and must outlive the chain.
    post([&s, holdsBefore, action = std::move(action)]() mutable {
        // Ends the chain without running action, so a test that relies on action must check
        // afterwards that it ran, by a flag or a count.
        if (s.program.ended())
            return;
        // holding() alone is not enough: just after a step is asked for, the old hold may still be
        // on. The count must have grown as well.
        if (s.qt.holding() && s.qt.holdCount() > holdsBefore)
            action();
        else
            whenHeldAfter(s, holdsBefore, std::move(action));
    });
}
// The count is read at the call, so call this before the awaited hold can begin. Called inside a
// hold, it waits for the one after it.
void whenHeldNext(PacedSession& s, std::function<void()> action)
{
    whenHeldAfter(s, s.qt.holdCount(), std::move(action));
}

// As whenHeldNext, for a hold that must come at once: not there within turns of the event loop, it
// is a failure, and the program ends.
void whenHeldNextWithin(PacedSession& s, int turns, std::function<void()> action, std::int64_t holdsBefore = -1)
{
    // A negative value means the count is read now. Retries hand the first count on, since reading
    // it afresh each turn could take in the very hold being waited for.
    if (holdsBefore < 0)
        holdsBefore = s.qt.holdCount();
    // The hold is looked for before turns is tested, so turns of 1000 allows 1001 checks before
    // the failure.
    post([&s, turns, holdsBefore, action = std::move(action)]() mutable {
        if (s.program.ended())
            return;
        if (s.qt.holding() && s.qt.holdCount() > holdsBefore) {
            action();
        } else if (turns <= 0) {
            ADD_FAILURE() << "no hold came";
            // Without this the run would go on with nothing left to end it, and the test would
            // hang instead of failing.
            s.form.m2()->trigger();
        } else {
            whenHeldNextWithin(s, turns - 1, std::move(action), holdsBefore);
        }
    });
}

// The canvas's picture at each of the first patterns, with the search unpaced, made once.
const std::vector<QImage>& firstUnpacedPictures()
{
    // Built at the first call and shared by the later tests in the process, so the unpaced search
    // is not repeated for each of them.
    static const std::vector<QImage> pictures = unpacedPictures(3);
    return pictures;
}

// Next at the patterns before the last, Abort at it.
std::function<void(int)> nextUntil(PacedSession& s, int last)
{
    // With last 3, Command2 is clicked at patterns 1 and 2 and Command3 at 3. The lambda keeps a
    // reference to s, so it must not outlive the session.
    return [&s, last](int pattern) {
        QPushButton* button = pattern < last ? s.form.Command2() : s.form.Command3();
        // Posted, so that the click comes from the event loop after the pause callback has
        // returned. The pointer is captured by value because the local is gone by then.
        post([button] { clickButton(button); });
    };
}

struct SpeedCase {
    const char* name;
    Speed speed;
    int movesPerFrame;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of the raw bytes of
// the struct.
void PrintTo(const SpeedCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpeedFrames : public QtTest, public testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedFrames, EachFrameHoldsTheSpeedsMovesOnThePeriodAndThePatternIsTheUnpacedOne)
{
    const SpeedCase& c = GetParam();
    const std::vector<QImage>& expected = firstUnpacedPictures();
    ASSERT_GE(expected.size(), 1u);
    PacedSession s;
    // Chosen before Run, so that the very first recorded frame already has this speed's moves.
    s.speed().speedAction(c.speed)->trigger();
    s.onPause = nextUntil(s, 1);
    EXPECT_EQ(s.runAndPressRun(), 0);

    ASSERT_EQ(s.pictures.size(), 1u);
    EXPECT_TRUE(s.pictures[0] == expected[0]) << "the board at pattern 1 is not the unpaced one";
    ASSERT_FALSE(s.frames.empty());
    // Every frame is checked, not a sample, so one short or late frame fails with its number. Due
    // times are compared, not times of arrival, which allows exact equality.
    for (std::size_t i = 0; i < s.frames.size(); ++i) {
        EXPECT_EQ(s.frames[i].cells, c.movesPerFrame * kCells) << "frame " << i + 1;
        if (i > 0) {
            EXPECT_EQ((s.frames[i].due - s.frames[i - 1].due).count(), kPeriod.count()) << "frame " << i + 1;
        }
    }
    EXPECT_EQ(s.cellsAtPause[0], kMovesToFirstPattern * kCells);
    // The division drops the moves of the unfinished frame: at 30 moves, 10508 gives 350 whole
    // frames and 8 moves over. Those 8 are drawn, as the cell count above demands, but make no
    // recorded frame.
    EXPECT_EQ(static_cast<std::int64_t>(s.frames.size()), kMovesToFirstPattern / c.movesPerFrame)
        << "whole frames before the first pattern";
}

// The expected frames before pattern 1 are 1050, 350 and 105; each speed leaves 8 moves over, so
// each case also covers a pattern that falls inside a frame.
INSTANTIATE_TEST_SUITE_P(Speeds, SpeedFrames,
                         testing::Values(SpeedCase{"Slow", Speed::Slow, 10}, SpeedCase{"Normal", Speed::Normal, 30},
                                         SpeedCase{"Fast", Speed::Fast, 100}),
                         [](const testing::TestParamInfo<SpeedCase>& info) { return std::string(info.param.name); });

using PaceChoice = QtTest;

TEST_F(PaceChoice, FastestDrawsEveryMoveShowsTheCanvasOnThePeriodAndNeverSleepsForAFrame)
{
    const std::vector<QImage>& expected = firstUnpacedPictures();
    ASSERT_EQ(expected.size(), 3u);
    PacedSession s;
    // The search's work between two readings of the clock, made to take a quarter of a frame.
    s.clock.tick = kPeriod / 4;
    std::vector<TimePoint> shown; // when each frame's canvas was shown, before pattern 1
    std::int64_t flushes = 0;
    TimePoint lastRead{};
    // A flush is noticed at the first reading after it, so the time recorded is that of the
    // reading before, lastRead. The first reading has none before it and records nothing, and
    // flushes from the first pause on are left out.
    s.clock.onRead = [&](TimePoint now) {
        if (s.qt.flushCount() != flushes && s.pauses == 0 && lastRead != TimePoint{})
            shown.push_back(lastRead); // shown right after the reading that found the frame over
        // Updated at every reading, recorded or not, so that one flush is not counted twice.
        flushes = s.qt.flushCount();
        lastRead = now;
    };
    s.speed().m34()->trigger();
    ASSERT_EQ(s.speed().pace().speed(), Speed::Fastest);
    s.onPause = nextUntil(s, 3);
    EXPECT_EQ(s.runAndPressRun(), 0);

    // Each request to be woken is kept in asked, so an empty list means the run did not once wait
    // for a frame's time.
    EXPECT_TRUE(s.clock.asked.empty()) << "a wait for a frame";
    ASSERT_EQ(s.pictures.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(s.pictures[i] == expected[i]) << "the board at pattern " << i + 1;
    EXPECT_EQ(s.cellsAtPause[0], kMovesToFirstPattern * kCells) << "every move drawn";
    ASSERT_GE(shown.size(), 2u);
    for (std::size_t i = 1; i < shown.size(); ++i) {
        const auto gap = shown[i] - shown[i - 1];
        // The clock is read in steps of a quarter period, so a frame's end can be found up to one
        // step off: gaps from 12,500,001 to 20,833,333 ns pass.
        EXPECT_GE(gap, kPeriod - s.clock.tick) << "frame " << i + 1;
        EXPECT_LE(gap, kPeriod + s.clock.tick) << "frame " << i + 1;
    }
}

TEST_F(PaceChoice, AHoldOfManyFramesMakesNoMoveAndSleepsWhileEveryEventIsHandled)
{
    PacedSession s;
    constexpr int kHoldAtFrame = 20;
    constexpr int kEvents = 30;
    std::int64_t cellsHeld = -1, askedHeld = 0, waitsHeld = 0;
    int handled = 0;
    TimePoint released{};
    // Posts itself until kEvents are handled, one event to a turn. It is captured by reference, so
    // it has to live until the run returns, as do the counters beside it.
    std::function<void()> nextEvent = [&] {
        // One size chosen after another, a frame's time apart.
        (handled % 2 == 0 ? s.form.m13() : s.form.m12())->trigger();
        // Moves the fake clock on without a wake-up being asked for, so the hold spans 30 periods
        // in which frames would otherwise have fallen due.
        s.clock.advance(kPeriod);
        if (++handled < kEvents) {
            post(nextEvent);
            return;
        }
        // Posted rather than checked here, so that whatever the last event left in the queue is
        // handled before the counts are compared.
        post([&] {
            EXPECT_EQ(s.cellsDrawn(), cellsHeld) << "a move while held";
            EXPECT_EQ(static_cast<std::int64_t>(s.clock.asked.size()), askedHeld) << "a wake-up while held";
            // About one wait for each event is expected, with two to spare. A hold that polled
            // instead of sleeping would go far beyond 32.
            EXPECT_LE(s.qt.holdWaitCount() - waitsHeld, kEvents + 2) << "the hold went round its loop";
            EXPECT_TRUE(s.qt.holding());
            // Read before the key that ends the hold, because the next frame's due time is
            // measured from this moment.
            released = s.clock.now();
            s.key(Qt::Key_P);
        });
    };
    s.onFrame = [&](int frame) {
        if (frame == kHoldAtFrame) {
            s.key(Qt::Key_P);
            whenHeldNext(s, [&] {
                cellsHeld = s.cellsDrawn();
                askedHeld = static_cast<std::int64_t>(s.clock.asked.size());
                waitsHeld = s.qt.holdWaitCount();
                EXPECT_EQ(cellsHeld, kHoldAtFrame * FramePacer::kCellsPerFrame) << "held at once after the frame";
                EXPECT_FALSE(s.form.Picture1()->hasPending()) << "the board as it stands is not on the screen";
                post(nextEvent);
            });
        } else if (frame == kHoldAtFrame + 1) {
            // The schedule starts afresh at the release. Were it kept from before the hold, the 30
            // periods gone by would make this frame overdue.
            EXPECT_EQ(s.frames.back().due, released + kPeriod) << "the frame after a hold is due a period on";
            EXPECT_EQ(s.frames.back().cells, FramePacer::kCellsPerFrame);
            post([&] { s.form.m2()->trigger(); });
        }
    };
    EXPECT_EQ(s.runAndPressRun(), 0);
    EXPECT_EQ(handled, kEvents);
    // The sizes alternate and the 30th event, with handled at 29, triggers m12, so the size left
    // at the end is the one m12 sets.
    EXPECT_EQ(s.program.state.CellSize, 30);
    EXPECT_EQ(s.qt.holdCount(), 1);
}

TEST_F(PaceChoice, EachStepIsOneMoveDrawnAndShownThenHeldAgainAndQuitEndsAHold)
{
    PacedSession s;
    constexpr int kSteps = 8;
    int steps = 0;
    std::int64_t cellsAtEnd = -1;
    std::function<void()> step = [&] {
        // Both counts are taken before the key, so that the difference at the next hold is this
        // step's work and nothing else.
        const std::int64_t white = s.qt.whiteFillCount(), colour = s.qt.colorFillCount();
        s.key(Qt::Key_Period);
        // The two counts are captured by value because this call of step has returned by the time
        // the hold comes; the rest are locals of the test and still alive.
        whenHeldNext(s, [&, white, colour] {
            const std::int64_t whiteMore = s.qt.whiteFillCount() - white, colourMore = s.qt.colorFillCount() - colour;
            // A move either covers kCells cells or clears kCells, not both. Checking the sum alone
            // would let a mixture of the two through.
            EXPECT_TRUE((whiteMore == kCells && colourMore == 0) || (colourMore == kCells && whiteMore == 0))
                << "step " << steps + 1 << ": " << colourMore << " cells covered, " << whiteMore << " cleared";
            EXPECT_FALSE(s.form.Picture1()->hasPending()) << "step " << steps + 1 << " not on the screen";
            if (++steps < kSteps) {
                post(step);
                return;
            }
            cellsAtEnd = s.cellsDrawn();
            s.form.m2()->trigger();
        });
    };
    s.onFrame = [&](int frame) {
        if (frame == 20) {
            s.key(Qt::Key_P);
            whenHeldNext(s, step);
        }
    };
    EXPECT_EQ(s.runAndPressRun(), 0);
    EXPECT_EQ(steps, kSteps);
    EXPECT_TRUE(s.program.ended());
    EXPECT_EQ(s.cellsDrawn(), cellsAtEnd) << "drawn after Quit";
    // Twenty whole frames at the starting speed, then one move for each of the 8 steps. A move
    // made on entering or leaving a hold would show here.
    EXPECT_EQ(s.cellsDrawn(), (20 * FramePacer::kMovesPerFrame + kSteps) * kCells);
}

TEST_F(PaceChoice, AStepThatCompletesAPatternPausesAndHeldAfterNextTheSearchWaitsBeforeItsFirstMove)
{
    const std::vector<QImage>& expected = firstUnpacedPictures();
    ASSERT_GE(expected.size(), 2u);
    PacedSession s;
    // Held from before Run, with steps granted for every move but the last of pattern 1.
    s.form.show();
    // Key presses reach the shortcuts only in an active window, so this must come before the first
    // key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s.form));
    s.key(Qt::Key_P);
    ASSERT_TRUE(s.speed().m37()->isEnabled());
    // Triggers given before Run add up: 10507 are granted and the search holds when they are used
    // up, one move short of the pattern.
    for (std::int64_t i = 1; i < kMovesToFirstPattern; ++i)
        s.speed().m37()->trigger();
    bool heldAfterNext = false, stepAfterNext = false;
    whenHeldNext(s, [&] {
        EXPECT_EQ(s.pauses, 0);
        EXPECT_EQ(s.cellsDrawn(), (kMovesToFirstPattern - 1) * kCells);
        s.key(Qt::Key_Period);
    });
    s.onPause = [&](int pattern) {
        if (pattern == 1) {
            EXPECT_EQ(s.cellsDrawn(), kMovesToFirstPattern * kCells);
            // Taken before the click is posted, so the hold that follows Next is sure to count as
            // a new one.
            const std::int64_t holds = s.qt.holdCount();
            post([&s] { clickButton(s.form.Command2()); });
            whenHeldAfter(s, holds, [&] {
                heldAfterNext = true;
                EXPECT_FALSE(s.form.Frame1()->isVisible());
                EXPECT_EQ(s.cellsDrawn(), kMovesToFirstPattern * kCells) << "a move after Next while held";
                const std::int64_t white = s.qt.whiteFillCount();
                s.key(Qt::Key_Period);
                whenHeldNext(s, [&, white] {
                    stepAfterNext = true;
                    // Going on from a finished pattern begins by clearing, so the first move adds
                    // kCells to the white fills.
                    EXPECT_EQ(s.qt.whiteFillCount() - white, kCells) << "the last piece taken off";
                    s.key(Qt::Key_P); // on to pattern 2
                });
            });
        } else {
            post([&s] { clickButton(s.form.Command3()); });
        }
    };
    EXPECT_EQ(s.runAndPressRun(), 0);
    EXPECT_TRUE(heldAfterNext);
    EXPECT_TRUE(stepAfterNext);
    ASSERT_EQ(s.pictures.size(), 2u);
    EXPECT_TRUE(s.pictures[0] == expected[0]) << "the pattern a step completed";
    EXPECT_TRUE(s.pictures[1] == expected[1]);
}

TEST_F(PaceChoice, AStepAtAPauseWhileHeldGoesOnFromThePatternByOneMoveAndHoldsThere)
{
    PacedSession s;
    int steps = 0;
    // White is the count from before the key that asked for this step, so the caller reads it
    // first. The function calls itself for the second step, from inside the hold the first one
    // ended in.
    std::function<void(std::int64_t)> step = [&](std::int64_t white) {
        whenHeldNextWithin(s, 1000, [&, white] {
            ++steps;
            EXPECT_FALSE(s.form.Frame1()->isVisible()) << "step " << steps << ": the pause goes on";
            EXPECT_EQ(s.qt.whiteFillCount() - white, kCells) << "step " << steps << ": one piece taken off";
            EXPECT_EQ(s.cellsDrawn(), s.cellsAtPause[0] + steps * kCells) << "step " << steps;
            EXPECT_FALSE(s.form.Picture1()->hasPending()) << "step " << steps << " not on the screen";
            if (steps == 2) {
                s.form.m2()->trigger();
                return;
            }
            const std::int64_t whiteNow = s.qt.whiteFillCount();
            s.key(Qt::Key_Period);
            step(whiteNow);
        });
    };
    s.onPause = [&](int) {
        post([&] {
            s.key(Qt::Key_P);
            // A failed ASSERT leaves just this lambda, not the test.
            ASSERT_TRUE(s.speed().m37()->isEnabled());
            const std::int64_t white = s.qt.whiteFillCount();
            s.key(Qt::Key_Period);
            step(white);
        });
    };
    EXPECT_EQ(s.runAndPressRun(), 0);
    EXPECT_EQ(steps, 2);
    // The steps lead out of the one pause and do not bring on another.
    EXPECT_EQ(s.pauses, 1);
    EXPECT_EQ(s.cellsDrawn(), s.cellsAtPause[0] + 2 * kCells) << "drawn after Quit";
}

TEST_F(PaceChoice, HoldChosenAtAPauseHoldsAfterNextAndQuitThenEndsTheProgram)
{
    PacedSession s;
    std::int64_t cellsAtQuit = -1;
    s.onPause = [&](int) {
        post([&] {
            s.key(Qt::Key_P);
            EXPECT_TRUE(s.speed().pace().held());
            // Two separate things: held() is the user's choice and is set at once, while holding()
            // tells that the search is waiting in a hold, which comes after Next.
            EXPECT_FALSE(s.qt.holding()) << "the pause is no hold";
            // Set up before the click, so the count is read before the hold that Next leads to can
            // begin.
            whenHeldNext(s, [&] {
                EXPECT_FALSE(s.form.Frame1()->isVisible());
                EXPECT_EQ(s.cellsDrawn(), s.cellsAtPause[0]) << "a move after Next while held";
                cellsAtQuit = s.cellsDrawn();
                s.form.m2()->trigger();
            });
            clickButton(s.form.Command2());
        });
    };
    EXPECT_EQ(s.runAndPressRun(), 0);
    EXPECT_EQ(s.pauses, 1);
    EXPECT_EQ(s.cellsDrawn(), cellsAtQuit) << "drawn after Quit";
    EXPECT_EQ(s.program.exitStatus(), 0);
}

TEST_F(PaceChoice, QuitOrClosingTheWindowWhileHeldEndsTheProgramAtOnce)
{
    struct Case {
        const char* name;
        std::function<void(Form1&)> end;
    };
    const Case cases[] = {
        {"Quit", [](Form1& f) { f.m2()->trigger(); }},
        {"closing the window", [](Form1& f) { f.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PacedSession s;
        std::int64_t cellsHeld = -1;
        s.onFrame = [&](int frame) {
            if (frame != 5)
                return;
            s.key(Qt::Key_P);
            whenHeldNext(s, [&] {
                cellsHeld = s.cellsDrawn();
                c.end(s.form);
                // Checked straight after the call, with no return to the event loop between, so
                // the end must take effect inside the call itself.
                EXPECT_TRUE(s.program.ended());
            });
        };
        EXPECT_EQ(s.runAndPressRun(), 0);
        EXPECT_TRUE(s.program.ended());
        EXPECT_EQ(s.cellsDrawn(), cellsHeld) << "drawn after the end";
        // The hold that was ended is the only one; the search did not enter another on its way
        // out.
        EXPECT_EQ(s.qt.holdCount(), 1);
        EXPECT_FALSE(s.form.isVisible());
    }
}

TEST_F(PaceChoice, ASpeedChosenDuringAFrameOrAtAPauseIsTheNextFramesAndAHoldComesBetweenTwoMoves)
{
    // Inside a frame: at a pump of the search, between two of the frame's moves.
    {
        SCOPED_TRACE("during a frame");
        // Declared before the session, so it is destroyed after it and the reference given to the
        // session stays valid.
        FakeFrameClock clock;
        WindowSession session;
        session.qt.setPaced(true);
        session.qt.setFrameClock(clock);
        std::vector<std::int64_t> frames;
        std::int64_t cut = 0;
        const auto cells = [&] { return session.qt.colorFillCount() + session.qt.whiteFillCount(); };
        // A request to be woken marks the end of a frame, and the cells drawn since the last cut
        // are that frame's. A request with nothing drawn since is skipped, as it would add an
        // empty frame.
        clock.onWakeAsked = [&] {
            if (cells() == cut)
                return;
            frames.push_back(cells() - cut);
            cut = cells();
            if (frames.size() == 8)
                post([&] { session.form.m2()->trigger(); });
        };
        std::int64_t cellsAtChoice = -1;
        session.platform.atPump(3000, [&] {
            cellsAtChoice = cells();
            session.form.speedMenu()->m33()->trigger();
        });
        EXPECT_EQ(session.runAndPressRun(), 0);
        ASSERT_GE(frames.size(), 8u);
        ASSERT_GT(cellsAtChoice, 0);
        // Whole frames drawn before the choice, which is also the index of the frame it fell in:
        // after two and a half frames' cells this gives 2, the third frame.
        const std::size_t during = static_cast<std::size_t>(cellsAtChoice / FramePacer::kCellsPerFrame);
        ASSERT_LT(during + 1, frames.size());
        // A remainder of 0 would put the choice on a frame boundary, where the test would not show
        // that a frame under way keeps its moves.
        EXPECT_NE(cellsAtChoice % FramePacer::kCellsPerFrame, 0) << "the choice fell between two frames";
        // The range includes the frame the choice fell in, which still finishes with the old
        // number of moves.
        for (std::size_t i = 0; i <= during; ++i)
            EXPECT_EQ(frames[i], FramePacer::kCellsPerFrame) << "frame " << i + 1;
        EXPECT_EQ(frames[during + 1], 100 * kCells) << "the frame after the choice";
    }
    {
        SCOPED_TRACE("a hold during a frame");
        FakeFrameClock clock;
        WindowSession session;
        session.qt.setPaced(true);
        session.qt.setFrameClock(clock);
        std::int64_t cellsAtChoice = -1, cellsHeld = -1;
        session.platform.atPump(3000, [&] {
            cellsAtChoice = session.qt.colorFillCount() + session.qt.whiteFillCount();
            session.form.speedMenu()->m36()->trigger();
            // One turn of the event loop is all the hold is given; it is not waited for as in the
            // other tests.
            post([&] {
                EXPECT_TRUE(session.qt.holding());
                cellsHeld = session.qt.colorFillCount() + session.qt.whiteFillCount();
                session.form.m2()->trigger();
            });
        });
        EXPECT_EQ(session.runAndPressRun(), 0);
        ASSERT_GT(cellsAtChoice, 0);
        EXPECT_EQ(cellsHeld, cellsAtChoice) << "held at the next pump, between two moves";
        // A remainder would mean the hold had cut a move in two and left a piece partly drawn.
        EXPECT_EQ(cellsHeld % kCells, 0);
    }
    // At a pause: the first frame after Next has the moves of the speed chosen there.
    {
        SCOPED_TRACE("at a pause");
        PacedSession s;
        s.onPause = [&](int) {
            post([&] {
                s.key(Qt::Key_Minus);
                EXPECT_EQ(s.speed().pace().speed(), Speed::Slow);
                EXPECT_TRUE(s.speed().m31()->isChecked());
                clickButton(s.form.Command2());
            });
        };
        // The first frame with one pause before it is the one after Next. Quit is asked for there,
        // so it remains the last recorded and can be read from the back of the list.
        s.onFrame = [&](int) {
            if (s.frames.back().pausesBefore == 1)
                post([&] { s.form.m2()->trigger(); });
        };
        EXPECT_EQ(s.runAndPressRun(), 0);
        ASSERT_EQ(s.frames.back().pausesBefore, 1);
        EXPECT_EQ(s.frames.back().cells, 10 * kCells);
    }
}

} // namespace
