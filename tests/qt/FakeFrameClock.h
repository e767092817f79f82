// Test support: a clock for the frame pacer that stands still until the pacer asks to be woken.
#pragma once

#include "app/qt/FramePacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

// Time stands still until the pacer asks to be woken; the wake-up is an event posted to Qt's loop
// then, after anything the test posted before it (onWakeAsked runs first), and moves the time on to
// the moment asked for. No real time is involved, so a busy machine cannot reorder it. A test can
// hold a wake-up back while a condition of its own holds (the program has ended, say): the wait
// must then end without it, and should it ask to be woken again, that wake-up comes.
class FakeFrameClock final : public FrameClock {
public:
    using TimePoint = FrameClock::TimePoint;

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
        if (onWakeAsked)
            onWakeAsked();
        // The same wake-up asked for again keeps the one on its way.
        if (m_pending && at == m_wake && !m_held)
            return;
        m_askedAgain = m_held;
        m_held = false;
        m_wake = at;
        m_pending = true;
        QCoreApplication::postEvent(&m_receiver, new WakeEvent(++m_generation));
    }
    void cancelWake() override
    {
        m_pending = false;
        m_held = false;
        ++m_generation;
    }

    void advance(std::chrono::nanoseconds by) { m_now += by; }
    bool wakeStands() const { return m_pending; }

    std::vector<TimePoint> asked;      // every wake-up asked for, in order
    std::function<void()> onWakeAsked; // runs inside the wait, once for each wake-up asked for
    std::function<bool()> holdWhile;   // a wake-up that comes while this says so is held back
    std::chrono::nanoseconds tick{0};
    std::function<void(TimePoint)> onRead;

private:
    class WakeEvent final : public QEvent {
    public:
        static QEvent::Type kind()
        {
            static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
            return type;
        }
        explicit WakeEvent(std::uint64_t generation) : QEvent(kind()), generation(generation) {}
        std::uint64_t generation;
    };
    class Receiver final : public QObject {
    public:
        explicit Receiver(FakeFrameClock& clock) : m_clock(clock) {}
        bool event(QEvent* event) override
        {
            if (event->type() != WakeEvent::kind())
                return QObject::event(event);
            m_clock.woken(static_cast<WakeEvent*>(event)->generation);
            return true;
        }

    private:
        FakeFrameClock& m_clock;
    };

    void woken(std::uint64_t generation)
    {
        if (!m_pending || generation != m_generation)
            return; // cancelled, or another asked for since
        if (holdWhile && holdWhile() && !m_askedAgain) {
            m_held = true;
            return;
        }
        m_pending = false;
        m_now = std::max(m_now, m_wake);
    }

    TimePoint m_now{std::chrono::seconds(1000)};
    TimePoint m_wake{};
    bool m_pending = false;
    bool m_held = false;
    bool m_askedAgain = false; // the wait went round again after a wake-up was held back
    std::uint64_t m_generation = 0;
    Receiver m_receiver{*this};
};
