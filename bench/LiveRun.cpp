// The live run: the real window and platform, with probes that watch it through Qt's events.
#include "LiveRun.h"

#include "Canvas.h"
#include "Form1.h"
#include "Program.h"
#include "QtPlatform.h"
#include "StartUp.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Presses a button the way a user at the keyboard does: Space down and up, through the queue.
void pressButton(QPushButton* button)
{
    QCoreApplication::postEvent(button, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
    QCoreApplication::postEvent(button, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " "));
}

// Calls a function whenever one kind of event reaches one object, and lets the event go on.
class EventWatch final : public QObject {
public:
    EventWatch(QObject* target, QEvent::Type type, std::function<void()> onEvent)
        : m_type(type), m_onEvent(std::move(onEvent))
    {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            m_onEvent();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_onEvent;
};

// An event stamped with the moment another thread posted it.
class StampedEvent final : public QEvent {
public:
    static QEvent::Type kind()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    explicit StampedEvent(Clock::time_point posted) : QEvent(kind()), posted(posted) {}
    Clock::time_point posted;
};

class LatencyProbe final : public QObject {
public:
    explicit LatencyProbe(std::vector<double>& samples) : m_samples(samples) {}

    bool event(QEvent* event) override
    {
        if (event->type() != StampedEvent::kind())
            return QObject::event(event);
        m_samples.push_back(msBetween(static_cast<StampedEvent*>(event)->posted, Clock::now()));
        return true;
    }

private:
    std::vector<double>& m_samples;
};

// The program as main puts it together.
struct LiveProgram {
    LiveProgram() { form.attach(program); }
    Form1 form;
    QtPlatform platform{form};
    Program program{platform};

    void loadAndRun()
    {
        Form1Events::load(program);
        if (program.ended())
            return;
        form.show();
        form.Command1()->click();
    }
};

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

} // namespace

RunCounts runLive(std::int64_t maxPatterns, LiveFigures& figures)
{
    QApplication::setQuitOnLastWindowClosed(false);
    LiveProgram live;
    RunCounts counts;

    // Each pause is answered as soon as its panel is painted, as a user answers one who presses
    // the moment it appears: a press cannot come before there is a panel on the screen to see.
    std::int64_t pauses = 0;
    bool panelNew = false;
    EventWatch countPauses(live.form.Frame1(), QEvent::Show, [&] {
        ++pauses;
        panelNew = true;
    });
    EventWatch answerPauses(live.form.Frame1(), QEvent::Paint, [&] {
        if (!panelNew)
            return;
        panelNew = false;
        const bool last = maxPatterns > 0 && pauses >= maxPatterns;
        pressButton(last ? live.form.Command3() : live.form.Command2());
    });
    // Gaps between repaints, leaving out those with a pause in them: nothing new is drawn then.
    Clock::time_point lastRepaint{};
    std::int64_t pausesAtLastRepaint = -1;
    EventWatch repaints(live.form.Picture1(), QEvent::Paint, [&] {
        const Clock::time_point now = Clock::now();
        if (pausesAtLastRepaint == pauses)
            figures.repaintGapMaxMs = std::max(figures.repaintGapMaxMs, msBetween(lastRepaint, now));
        lastRepaint = now;
        pausesAtLastRepaint = pauses;
        ++figures.repaints;
    });

    // Another thread posts stamped events every few milliseconds while the search runs.
    LatencyProbe latency(figures.latencyMs);
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        while (!stop.load()) {
            std::this_thread::sleep_for(std::chrono::microseconds(2500));
            QCoreApplication::postEvent(&latency, new StampedEvent(Clock::now()));
        }
    });

    const auto start = Clock::now();
    live.loadAndRun();
    counts.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    stop.store(true);
    poster.join();
    QCoreApplication::removePostedEvents(&latency);

    counts.patterns = live.program.state.PatternCount;
    counts.pumps = live.platform.pumpCount();
    counts.placements = live.platform.colourFillCount() / 5;
    counts.removals = live.platform.whiteFillCount() / 5;
    counts.exitStatus = live.program.exitStatus();
    if (counts.exitStatus != 0)
        counts.failure = "the program ended with status " + std::to_string(counts.exitStatus);
    return counts;
}

double measurePausedCpu(double seconds)
{
    QApplication::setQuitOnLastWindowClosed(false);
    LiveProgram live;
    double share = 0;
    // The first pattern is left standing for a while, then Abort ends the program.
    EventWatch holdFirstPause(live.form.Frame1(), QEvent::Show, [&] {
        const double cpuAtPause = cpuSeconds();
        const Clock::time_point wallAtPause = Clock::now();
        QTimer::singleShot(static_cast<int>(seconds * 1000), [&live, &share, cpuAtPause, wallAtPause] {
            const double wall = std::chrono::duration<double>(Clock::now() - wallAtPause).count();
            share = 100.0 * (cpuSeconds() - cpuAtPause) / wall;
            pressButton(live.form.Command3());
        });
    });
    live.loadAndRun();
    return share;
}
