// Tests of the frame pacer on a clock of its own: frames of 30 moves on the display's period, Qt's loop between.
#include "WindowSession.h"

#include "FakeFrameClock.h"
#include "app/qt/FramePacer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;
using TimePoint = FrameClock::TimePoint;

// Holds one pacer with its clock, move counter and display rate. gtest builds a new one for each
// test, so no schedule or count carries over between tests.
struct PacerFixture : QtTest {
    // What the application posted itself on its way up is handled before the first frame, so that
    // every pass of the loop in a wait is the pacer's own.
    PacerFixture() { QCoreApplication::processEvents(); }

    FakeFrameClock clock;
    double rate = 60;
    SearchPace pace;
    // Declared after the clock, the rate and the pace because members are initialised in order of
    // declaration. The lambda reads the rate at each call, so a test changes the display just by
    // assigning to it.
    FramePacer pacer{clock, pace, [this] { return rate; }};
    bool ended = false;

    void drawMoves(int moves)
    {
        for (int i = 0; i < moves; ++i)
            pace.moveMade();
    }
    // The predicate reads the flag afresh at each call, so a handler that sets it during the wait
    // can end that same wait.
    void waitForNextFrame()
    {
        pacer.waitForNextFrame([this] { return ended; });
    }
};

// Works out the expected period apart from the pacer's own code, to the nearest nanosecond: 60 Hz
// gives 16,666,667 ns and 144 Hz gives 6,944,444 ns. The rate must be above zero.
nanoseconds periodAt(double rate)
{
    return nanoseconds(std::llround(1e9 / rate));
}

using FramePacerFrames = PacerFixture;

TEST_F(FramePacerFrames, AFrameIsFullAtTheConstantsMovesAndNotBefore)
{
    static_assert(FramePacer::kMovesPerFrame == 30 && FramePacer::kCellsPerFrame == 150);
    drawMoves(FramePacer::kMovesPerFrame - 1);
    EXPECT_FALSE(pace.frameFull());
    drawMoves(1);
    EXPECT_TRUE(pace.frameFull());
    waitForNextFrame();
    EXPECT_FALSE(pace.frameFull()) << "a new frame starts empty";
    // Moves left over from the first frame would fill this one before its thirtieth move.
    drawMoves(FramePacer::kMovesPerFrame - 1);
    EXPECT_FALSE(pace.frameFull());
    drawMoves(1);
    EXPECT_TRUE(pace.frameFull());
}

TEST_F(FramePacerFrames, FramesFallOnTheDisplaysPeriodWhateverTheDrawingTook)
{
    for (const double screenRate : {60.0, 144.0, 59.94, 30.0}) {
        SCOPED_TRACE(testing::Message() << screenRate << " Hz");
        rate = screenRate;
        // Starts the schedule again at the clock's present time; otherwise the first frame at this
        // rate would be timed from the last one of the rate before.
        pacer.restart();
        clock.asked.clear();
        const nanoseconds period = periodAt(screenRate);
        const TimePoint start = clock.now();
        for (int frame = 1; frame <= 8; ++frame) {
            drawMoves(FramePacer::kMovesPerFrame);
            // A pacer that slept a whole period after the drawing would take four thirds of a
            // period a frame: at 60 Hz the first would end near 22.2 ms instead of 16.7.
            clock.advance(period / 3); // drawing and showing take a third of a frame
            waitForNextFrame();
            // The times must match to the nanosecond, so no error may build up: at 60 Hz the
            // eighth frame falls at 133,333,336 ns.
            EXPECT_EQ((clock.now() - start).count(), (frame * period).count()) << "frame " << frame;
        }
        // One wake-up for each frame: the loop slept until it came.
        EXPECT_EQ(clock.asked.size(), 8u);
    }
}

TEST_F(FramePacerFrames, TheNextFrameKeepsToTheRateTheScreenReportsNow)
{
    const TimePoint start = clock.now();
    drawMoves(FramePacer::kMovesPerFrame);
    waitForNextFrame();
    rate = 144; // the window went to another screen
    drawMoves(FramePacer::kMovesPerFrame);
    waitForNextFrame();
    // One period of each screen, 16,666,667 + 6,944,444 = 23,611,111 ns.
    EXPECT_EQ(clock.now() - start, periodAt(60) + periodAt(144));
}

TEST_F(FramePacerFrames, ALateFrameDoesNotWaitButStillRunsTheEvents)
{
    drawMoves(FramePacer::kMovesPerFrame);
    waitForNextFrame();
    drawMoves(FramePacer::kMovesPerFrame);
    // Evaluated from the left, so this is two and a half periods, 41,666,667 ns, and the frame is
    // already one and a half periods overdue. With 5 / 2 in brackets, integer division would make
    // it two.
    clock.advance(periodAt(60) * 5 / 2); // the machine was busy
    const TimePoint late = clock.now();
    clock.asked.clear();
    bool ran = false;
    post([&] { ran = true; });
    waitForNextFrame();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(clock.asked.empty());
    // The clock stands where it did, so the events were run without any sleep.
    EXPECT_EQ(clock.now(), late);
    // No frames to catch up: the next is a period after the late one.
    drawMoves(FramePacer::kMovesPerFrame);
    waitForNextFrame();
    // On the old schedule the next frame would come only half a period after the late one.
    EXPECT_EQ(clock.now(), late + periodAt(60));
}

TEST_F(FramePacerFrames, AfterARestartTheNextFrameGetsAllItsMovesAndIsDueAPeriodOn)
{
    drawMoves(FramePacer::kMovesPerFrame);
    waitForNextFrame();
    drawMoves(20);
    // A pause at a pattern, shorter than a frame, showed the board as it stood.
    clock.advance(1ms);
    // Without this the 20 moves would still count, so 10 more would fill the frame, and it would
    // be due 1 ms less than a period from here.
    pacer.restart();
    const TimePoint resumed = clock.now();
    drawMoves(FramePacer::kMovesPerFrame - 1);
    EXPECT_FALSE(pace.frameFull()) << "the moves before the pause count for no frame after it";
    drawMoves(1);
    ASSERT_TRUE(pace.frameFull());
    waitForNextFrame();
    EXPECT_EQ(clock.now(), resumed + periodAt(60));
}

TEST(FramePacerPeriod, IsTheScreensAndADefaultOrALimitForWhatNoDisplayReports)
{
    struct Case {
        double rate;
        nanoseconds period;
    };
    // The limits are 20 Hz (50 ms) and 600 Hz. A positive finite rate outside them is clamped,
    // while zero, negative and non-finite rates get the 60 Hz period. The smallest double must be
    // clamped before the division, since 1e9 over it overflows to infinity.
    const Case cases[] = {
        {60, 16'666'667ns},
        {144, 6'944'444ns},
        {59.94, 16'683'350ns},
        {FramePacer::kLowestRate, 50ms},
        {FramePacer::kHighestRate, 1'666'667ns},
        {0, 16'666'667ns}, // Qt's word for not known
        {-60, 16'666'667ns},
        {std::numeric_limits<double>::quiet_NaN(), 16'666'667ns},
        {std::numeric_limits<double>::infinity(), 16'666'667ns},
        {-std::numeric_limits<double>::infinity(), 16'666'667ns},
        {std::numeric_limits<double>::denorm_min(), 50ms},
        {1, 50ms},
        {1e12, 1'666'667ns},
        {std::numeric_limits<double>::max(), 1'666'667ns},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FramePacer::periodOf(c.rate).count(), c.period.count()) << c.rate << " Hz";
}

using FramePacerWait = PacerFixture;

TEST_F(FramePacerWait, RunsQtsLoopAsleepAndAHandlerPostedDuringItRunsWithinIt)
{
    drawMoves(FramePacer::kMovesPerFrame);
    const TimePoint due = clock.now() + periodAt(60);
    bool waiting = false;
    std::optional<TimePoint> ranAt;
    std::optional<bool> ranWhileWaiting;
    clock.onWakeAsked = [&] {
        // The pacer asks for a wake-up again after the handler has run; without this check that
        // would post another handler and keep the loop busy.
        if (!ranAt)
            post([&] {
                ranAt = clock.now();
                ranWhileWaiting = waiting;
            });
    };
    waiting = true;
    waitForNextFrame();
    waiting = false;
    ASSERT_TRUE(ranAt.has_value()) << "the handler did not run during the wait";
    EXPECT_TRUE(*ranWhileWaiting);
    EXPECT_LT(*ranAt, due);
    EXPECT_EQ(clock.now(), due);
    // One pass of the loop for the handler, one for the wake-up: none without something to do.
    EXPECT_LE(clock.asked.size(), 2u) << "the loop went round without sleeping";
    EXPECT_FALSE(clock.wakeStands());
}

TEST_F(FramePacerWait, EndsAtOnceWhenAHandlerInItEndsTheProgram)
{
    drawMoves(FramePacer::kMovesPerFrame);
    const TimePoint start = clock.now();
    clock.onWakeAsked = [&] { post([&] { ended = true; }); };
    clock.holdWhile = [&] { return ended; };
    waitForNextFrame();
    EXPECT_TRUE(ended);
    EXPECT_EQ(clock.now(), start) << "the wait went on to the frame's end";
    // The end is noticed right after the handler, before a second wake-up is asked for.
    EXPECT_EQ(clock.asked.size(), 1u);
    EXPECT_FALSE(clock.wakeStands()) << "the wake-up outlived the wait";
}

TEST(SteadyFrameClockWait, LastsUntilTheNextFrameAndNoLonger)
{
    SteadyFrameClock clock;
    SearchPace pace;
    FramePacer pacer(clock, pace, [] { return 200.0; }); // 5 ms frames
    bool ran = false;
    // A steady clock never goes back, so a change of the system's time cannot upset the
    // measurement.
    const auto start = std::chrono::steady_clock::now();
    for (int move = 0; move < FramePacer::kMovesPerFrame; ++move)
        pace.moveMade();
    post([&] { ran = true; });
    pacer.waitForNextFrame([] { return false; });
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(ran);
    EXPECT_GE(waited, 5ms);
}

// A refused value still leaves pacing on, so paced and refused are separate expectations.
struct EnvironmentCase {
    const char* name;
    std::optional<QByteArray> value; // none: the variable is not set
    bool paced;
    bool refused;
};

// gtest would otherwise print the case as its raw bytes in every test name and failure.
void PrintTo(const EnvironmentCase& c, std::ostream* os)
{
    *os << c.name;
}

class PacingFromEnvironment : public QtTest, public testing::WithParamInterface<EnvironmentCase> {
protected:
    void TearDown() override
    {
        // Done here rather than in the test body, so that the variable is cleared for later tests
        // however the body ends.
        qunsetenv(kUnpacedVariable);
        QtTest::TearDown();
    }
};

TEST_P(PacingFromEnvironment, PacesUnlessTheVariableIsOneAndRefusesAnythingElse)
{
    const EnvironmentCase& c = GetParam();
    // The unset case clears the variable explicitly, since the test program may have inherited one
    // from its environment.
    if (c.value)
        qputenv(kUnpacedVariable, *c.value);
    else
        qunsetenv(kUnpacedVariable);
    const PacingChoice choice = pacingFromEnvironment();
    EXPECT_EQ(choice.paced, c.paced);
    EXPECT_EQ(!choice.error.empty(), c.refused) << choice.error;
    if (c.refused) {
        EXPECT_NE(choice.error.find(kUnpacedVariable), std::string::npos) << choice.error;
        EXPECT_LT(choice.error.size(), 300u) << "the message quotes a bounded part of the value";
        EXPECT_EQ(choice.error.find('\n'), std::string::npos) << "the message is one line";
    }
}

// Only the exact value 1 turns pacing off: a leading space is not trimmed, and a value that merely
// begins with 1 is refused.
INSTANTIATE_TEST_SUITE_P(Values, PacingFromEnvironment,
                         testing::Values(EnvironmentCase{"Unset", std::nullopt, true, false},
                                         EnvironmentCase{"Empty", QByteArray(""), true, false},
                                         EnvironmentCase{"Zero", QByteArray("0"), true, false},
                                         EnvironmentCase{"One", QByteArray("1"), false, false},
                                         EnvironmentCase{"Yes", QByteArray("yes"), true, true},
                                         EnvironmentCase{"Two", QByteArray("2"), true, true},
                                         EnvironmentCase{"OneWithASpace", QByteArray(" 1"), true, true},
                                         EnvironmentCase{"OneAndALineBreak", QByteArray("1\n2"), true, true},
                                         EnvironmentCase{"Long", QByteArray(100000, 'x'), true, true}),
                         [](const testing::TestParamInfo<EnvironmentCase>& info) {
                             // gtest makes this part of the test's name, so the case names must be
                             // unique and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

} // namespace
