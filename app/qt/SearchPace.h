// The pace of the live search: one of four speeds, a hold, single moves while held, and the frame being drawn.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

// What the speed menu chooses and the pump reads, and the moves of the frame being drawn. A move
// is one placement or one removal, its five cells drawn. Plain state with no Qt in it, so that the
// frame pacer and the menu meet here and tests can drive it alone.
class SearchPace {
public:
    enum class Speed { Slow, Normal, Fast, Fastest };
    static constexpr std::array<Speed, 4> kSpeeds = {Speed::Slow, Speed::Normal, Speed::Fast, Speed::Fastest};

    // Moves a frame. At the normal pace the pieces placed first hold still, the working edge moves
    // and backtracks show as clearings, and the shipped file's first pattern comes some seconds
    // after Run. A third of it lets the eye follow each backtrack piece by piece; a little over
    // three times as many is as fast as the board still reads as pieces being laid. Fastest has no
    // limit. docs/performance.md has what each gives on a 60 Hz screen.
    static constexpr int kSlowMovesPerFrame = 10;
    static constexpr int kNormalMovesPerFrame = 30;
    static constexpr int kFastMovesPerFrame = 100;
    // Every start is at the normal pace; the choice is not kept.
    static constexpr Speed kStartSpeed = Speed::Normal;

    // The moves a frame may hold at a speed; 0 for Fastest, which draws every move as it comes and
    // shows the canvas at the display's rate.
    static constexpr int movesPerFrame(Speed speed)
    {
        switch (speed) {
        case Speed::Slow:
            return kSlowMovesPerFrame;
        case Speed::Normal:
            return kNormalMovesPerFrame;
        case Speed::Fast:
            return kFastMovesPerFrame;
        case Speed::Fastest:
            return 0;
        }
        return kNormalMovesPerFrame;
    }

    Speed speed() const { return m_speed; }
    int movesPerFrame() const { return movesPerFrame(m_speed); }
    void setSpeed(Speed speed) { m_speed = speed; }
    // The next speed up or down the list; at either end it stays. The speed now chosen.
    Speed faster();
    Speed slower();

    // Held, the search makes no move but those granted by step(); released, it goes on at the
    // chosen speed, and steps granted but not made are forgotten.
    bool held() const { return m_held; }
    void setHeld(bool held);
    // While held, one more move; otherwise nothing. Steps granted one after another add up, one
    // move each.
    void step();
    std::int64_t stepsLeft() const { return m_steps; }

    // Whether a pattern goes on by itself, as if Next were pressed, once it has stood on the
    // screen for its showing time. Off at every start; the choice is not kept.
    bool autoNext() const { return m_autoNext; }
    void setAutoNext(bool on) { m_autoNext = on; }
    // How long a pattern stands before it goes on by itself: long enough at the slower speeds to
    // look at the board and hear the bell, shorter as the search runs faster. Zero at Fastest,
    // where it stands for one frame of the display.
    static constexpr std::chrono::milliseconds showingTime(Speed speed)
    {
        switch (speed) {
        case Speed::Slow:
            return std::chrono::milliseconds(3000);
        case Speed::Normal:
            return std::chrono::milliseconds(2000);
        case Speed::Fast:
            return std::chrono::milliseconds(1000);
        case Speed::Fastest:
            return std::chrono::milliseconds(0);
        }
        return std::chrono::milliseconds(2000);
    }

    // Whether the search may make its next move now.
    bool mayMove() const { return !m_held || m_steps > 0; }
    // A move was made: a step granted for it is used up, and it counts for the frame. The first
    // frame starts with its first move: the speed may have been chosen before.
    void moveMade()
    {
        if (!m_frameStarted) [[unlikely]]
            startFrame();
        ++m_frameMoves;
        if (m_held && m_steps > 0)
            --m_steps;
    }

    // The frame being drawn (FramePacer): it starts empty, with the moves the speed gives now as
    // its limit; a speed chosen while it is drawn is for the next one.
    void startFrame()
    {
        m_frameStarted = true;
        m_frameMoves = 0;
        m_frameLimit = movesPerFrame();
    }
    // The next move starts a frame afresh.
    void forgetFrame() { m_frameStarted = false; }
    // This frame's limit: 0 for none.
    int frameLimit() const { return m_frameLimit; }
    bool frameFull() const { return m_frameLimit > 0 && m_frameMoves >= m_frameLimit; }

private:
    Speed m_speed = kStartSpeed;
    bool m_held = false;
    bool m_autoNext = false;
    std::int64_t m_steps = 0;
    bool m_frameStarted = false;
    int m_frameLimit = kNormalMovesPerFrame;
    std::int64_t m_frameMoves = 0;
};
