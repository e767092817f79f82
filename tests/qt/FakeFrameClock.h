// Test support: a clock for the frame pacer that stands still until the pacer asks to be woken.
#pragma once

#include "app/qt/FramePacer.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

// Time stands still until the pacer asks to be woken; the wake-up comes as a timer of Qt's loop
// a couple of real milliseconds later and moves the time on to the moment asked for. A wait that
// went round its loop without sleeping would ask again and again meanwhile.
class FakeFrameClock final : public FrameClock {
public:
    using TimePoint = FrameClock::TimePoint;

    FakeFrameClock()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_now = std::max(m_now, m_wake); });
    }

    // Each reading moves the time on by tick first (none unless the test sets it), as the work
    // between two readings would.
    TimePoint now() override
    {
        m_now += tick;
        if (onRead)
            onRead(m_now);
        return m_now;
    }
    void wakeAt(TimePoint at) override
    {
        asked.push_back(at);
        // The same wake-up asked for again keeps its timer, which a loop that never sleeps would
        // otherwise put off for ever.
        if (!m_timer.isActive() || at != m_wake)
            m_timer.start(std::chrono::milliseconds(2));
        m_wake = at;
        if (onWakeAsked)
            onWakeAsked();
    }
    void cancelWake() override { m_timer.stop(); }

    void advance(std::chrono::nanoseconds by) { m_now += by; }
    bool wakeStands() const { return m_timer.isActive(); }

    std::vector<TimePoint> asked;      // every wake-up asked for, in order
    std::function<void()> onWakeAsked; // runs inside the wait, once for each wake-up asked for
    std::chrono::nanoseconds tick{0};
    std::function<void(TimePoint)> onRead;

private:
    TimePoint m_now{std::chrono::seconds(1000)};
    TimePoint m_wake{};
    QTimer m_timer;
};
