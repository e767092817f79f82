// The pace of the live search: a frame of placements and removals, then the event loop until the next frame.
#pragma once

#include "app/qt/SearchPace.h"

#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Where the pacer reads the time and how Qt's event loop is woken when a frame is due: the steady
// clock and a timer in the program, a clock of their own in tests.
class FrameClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~FrameClock() = default;
    virtual TimePoint now() = 0;
    // Qt's event loop, should it be sleeping then, wakes at this moment or soon after. One wake-up
    // stands at a time: a new one takes the place of the last.
    virtual void wakeAt(TimePoint at) = 0;
    virtual void cancelWake() = 0;
};

class SteadyFrameClock final : public FrameClock {
public:
    SteadyFrameClock();

    TimePoint now() override { return std::chrono::steady_clock::now(); }
    // A timer of whole milliseconds, rounded up: the wait it ends is never cut short, and at most
    // a millisecond longer, while the frames keep to the period the pacer works out.
    void wakeAt(TimePoint at) override;
    void cancelWake() override { m_timer.stop(); }

private:
    QTimer m_timer; // its timeout is connected to nothing: it only wakes the loop
};

// While the search runs in the window, each frame the display shows gets at most a number of
// placements and removals, the speed the user chose. The pace (SearchPace) counts the moves of the
// frame, and once it is full it shows the canvas and lets the pacer run Qt's event
// loop, asleep between events, until the next frame is due: the search goes on from there.
// Without it the search outruns any display, and a person sees only the finished patterns.
class FramePacer {
public:
    // The moves of a frame until told otherwise: the normal pace.
    static constexpr int kMovesPerFrame = SearchPace::kNormalMovesPerFrame;
    // A placement or a removal draws the five cells of one orientation, five filled rectangles:
    // what a full frame at the normal pace draws.
    static constexpr int kCellsPerMove = 5;
    static constexpr int kCellsPerFrame = kMovesPerFrame * kCellsPerMove;

    // The frame rate where the screen gives none, and the range a rate it gives is kept to.
    static constexpr double kDefaultRate = 60;
    static constexpr double kLowestRate = 20;
    static constexpr double kHighestRate = 600;

    // refreshRate: the display's frames per second as the screen reports it, asked at every frame.
    // Each frame the pacer starts, it starts in pace; with no limit on its moves a frame is never
    // full, and the platform shows the canvas at the display's rate itself.
    FramePacer(FrameClock& clock, SearchPace& pace, std::function<double()> refreshRate);
    // From now on the pace keeps to this clock; the frame being drawn starts afresh.
    void setClock(FrameClock& clock);
    // The time between two frames at the rate the screen reports now.
    std::chrono::nanoseconds period() const { return periodOf(m_refreshRate()); }
    // The frame drawn is on its way to the screen: runs Qt's event loop, sleeping while nothing
    // happens, until the next frame is due or stop() says to stop (the program has ended). The
    // next frame is due a period after this one was; one that is already late does not wait, but
    // the events waiting are still handled, and the frames after it keep the period from then on.
    void waitForNextFrame(const std::function<bool()>& stop);
    // For a frame with no limit on its moves: whether it has had its time on the screen, a
    // period after the last one was due. If so the next one starts, due a period on (or now,
    // when this one is late), with the moves asked again.
    bool unlimitedFrameOver();
    // Something else held the search, a pause at a pattern: the next frame starts now, empty, and
    // is shown as soon as it is full.
    void restart();

    // The time between two frames at a rate the screen reports: kDefaultRate where it is not a
    // positive number, and kept between kLowestRate and kHighestRate.
    static std::chrono::nanoseconds periodOf(double rate);

private:
    FrameClock* m_clock;
    SearchPace& m_pace;
    std::function<double()> m_refreshRate;
    // When the frame being drawn was due to start; none before the first, which starts when it is shown.
    std::optional<FrameClock::TimePoint> m_frameDue;
};

// What the environment asks of the pace: ITANARABE_UNPACED=1 runs the search as fast as it goes,
// for tests and measurements; unset, empty or 0 paces it. Any other value is refused, with a message.
struct PacingChoice {
    bool paced = true;
    std::string error; // the message when the value is refused
};
PacingChoice pacingFromEnvironment();
inline constexpr const char* kUnpacedVariable = "ITANARABE_UNPACED";
