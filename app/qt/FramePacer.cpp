// The frame pacer of the live search, its steady clock, and the environment's word on pacing.
#include "app/qt/FramePacer.h"

#include "pieces/QuotedText.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <cmath>
#include <utility>

SteadyFrameClock::SteadyFrameClock()
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
}

void SteadyFrameClock::wakeAt(TimePoint at)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(at - now());
    m_timer.start(std::max(left, std::chrono::milliseconds::zero()));
}

FramePacer::FramePacer(FrameClock& clock, SearchPace& pace, std::function<double()> refreshRate)
    : m_clock(&clock), m_pace(pace), m_refreshRate(std::move(refreshRate))
{
}

void FramePacer::setClock(FrameClock& clock)
{
    m_clock = &clock;
    m_pace.forgetFrame();
    m_frameDue.reset();
}

std::chrono::nanoseconds FramePacer::periodOf(double rate)
{
    // The rate comes from the display server, which may say anything: zero or less is what Qt
    // reports where it does not know, and a value outside the range of real displays is kept to
    // it, so that the search neither crawls nor floods the screen.
    if (!(rate > 0) || !std::isfinite(rate))
        rate = kDefaultRate;
    rate = std::clamp(rate, kLowestRate, kHighestRate);
    return std::chrono::nanoseconds(std::llround(1e9 / rate));
}

void FramePacer::waitForNextFrame(const std::function<bool()>& stop)
{
    const FrameClock::TimePoint now = m_clock->now();
    const std::chrono::nanoseconds period = periodOf(m_refreshRate());
    const FrameClock::TimePoint due = m_frameDue ? *m_frameDue + period : now + period;
    if (due <= now) {
        // Late (the machine was busy, or drawing took longer than a frame): no frames to catch up
        // on, the pace starts again from here.
        m_frameDue = now;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        m_pace.startFrame();
        return;
    }
    m_frameDue = due;
    // Qt's loop sleeps until something happens: an event of the window, or the wake-up.
    while (!stop() && m_clock->now() < due) {
        m_clock->wakeAt(due);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    m_clock->cancelWake();
    // After the events of the wait: a speed chosen in it is the new frame's.
    m_pace.startFrame();
}

bool FramePacer::unlimitedFrameOver()
{
    const FrameClock::TimePoint now = m_clock->now();
    if (!m_frameDue) {
        m_frameDue = now;
        return false;
    }
    const std::chrono::nanoseconds period = this->period();
    const FrameClock::TimePoint due = *m_frameDue + period;
    if (now < due)
        return false;
    m_frameDue = due + period <= now ? now : due;
    m_pace.startFrame();
    return true;
}

void FramePacer::restart()
{
    m_pace.startFrame();
    m_frameDue = m_clock->now();
}

PacingChoice pacingFromEnvironment()
{
    const QByteArray value = qgetenv(kUnpacedVariable);
    if (value.isEmpty() || value == "0")
        return {};
    if (value == "1")
        return {false, {}};
    return {true, std::string("環境変数 ") + kUnpacedVariable + " には 0 か 1 を指定してください (値: " +
                      quoteOutsideText(std::string_view(value.constData(), static_cast<std::size_t>(value.size())),
                                       static_cast<std::uint64_t>(value.size())) +
                      ")"};
}
