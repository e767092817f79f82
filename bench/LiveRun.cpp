// The live run: the real window and platform, with probes that watch it through Qt's events.
#include "LiveRun.h"

#include "app/Form1Events.h"
#include "app/StartUp.h"
#include "app/qt/Canvas.h"
#include "app/qt/Form1.h"
#include "app/qt/QtPlatform.h"
#include "core/Program.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <pthread.h>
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

double cpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// An event stamped with the moment another thread posted it, by the clock on the wall and by
// the processor time the program's own thread had used by then.
class StampedEvent final : public QEvent {
public:
    static QEvent::Type kind()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    StampedEvent(Clock::time_point posted, double postedCpuMs, bool postedInSearch, std::int64_t pausesAtPost)
        : QEvent(kind()), posted(posted), postedCpuMs(postedCpuMs), postedInSearch(postedInSearch),
          pausesAtPost(pausesAtPost)
    {
    }
    Clock::time_point posted;
    double postedCpuMs;
    bool postedInSearch; // the search was running, not paused at a pattern
    std::int64_t pausesAtPost;
};

// Where the program is, as the thread that posts the stamped events sees it.
struct SearchPhase {
    std::atomic<bool> searching{false};
    std::atomic<std::int64_t> pausesBegun{0};
    std::atomic<std::int64_t> pausesEnded{0};
    bool inSearch() const { return searching.load() && pausesBegun.load() == pausesEnded.load(); }
};

class LatencyProbe final : public QObject {
public:
    LatencyProbe(LiveFigures& figures, const SearchPhase& phase) : m_figures(figures), m_phase(phase) {}

    bool event(QEvent* event) override
    {
        if (event->type() != StampedEvent::kind())
            return QObject::event(event);
        const auto* stamped = static_cast<StampedEvent*>(event);
        m_figures.latencyMs.push_back(msBetween(stamped->posted, Clock::now()));
        // Only what waited on the search alone: not start-up, and no pause began meanwhile.
        if (stamped->postedInSearch && m_phase.inSearch() && m_phase.pausesBegun.load() == stamped->pausesAtPost)
            m_figures.searchLatencyMs.push_back(cpuMs(CLOCK_THREAD_CPUTIME_ID) - stamped->postedCpuMs);
        return true;
    }

private:
    LiveFigures& m_figures;
    const SearchPhase& m_phase;
};

// The program as main puts it together.
struct LiveProgram {
    LiveProgram()
    {
        form.attach(program);
        platform.setPaced(false); // the search as fast as it goes, as nobody watches
    }
    Form1 form;
    QtPlatform platform{form};
    Program program{platform};

    void loadAndRun(const std::function<void()>& beforeRun = {})
    {
        Form1Events::load(program);
        if (program.ended())
            return;
        form.show();
        // A user sees the window before pressing Run: Qt puts it on the screen first.
        QCoreApplication::processEvents();
        if (beforeRun)
            beforeRun();
        form.Command1()->click();
    }
};

} // namespace

RunCounts runLive(std::int64_t maxPatterns, LiveFigures& figures)
{
    QApplication::setQuitOnLastWindowClosed(false);
    LiveProgram live;
    RunCounts counts;

    // Each pause is answered as soon as its panel is painted, as a user answers one who presses
    // the moment it appears: a press cannot come before there is a panel on the screen to see.
    bool panelNew = false;
    SearchPhase phase;
    EventWatch countPauses(live.form.Frame1(), QEvent::Show, [&] {
        ++phase.pausesBegun;
        panelNew = true;
    });
    // The pause sets the number's text, shows the panel, waits and hides it again.
    Clock::time_point pauseStart{};
    double pauseStartCpu = 0;
    QObject::connect(live.form.Text1(), &QLineEdit::textChanged, [&] {
        pauseStart = Clock::now();
        pauseStartCpu = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    });
    EventWatch countPauseEnds(live.form.Frame1(), QEvent::Hide, [&] {
        phase.pausesEnded.store(phase.pausesBegun);
        figures.pauseMs += msBetween(pauseStart, Clock::now());
        figures.pauseCpuMs += cpuMs(CLOCK_THREAD_CPUTIME_ID) - pauseStartCpu;
        ++figures.pauses;
    });
    EventWatch answerPauses(live.form.Frame1(), QEvent::Paint, [&] {
        if (!panelNew)
            return;
        panelNew = false;
        const bool last = maxPatterns > 0 && phase.pausesBegun >= maxPatterns;
        pressButton(last ? live.form.Command3() : live.form.Command2());
    });
    // Gaps between repaints, leaving out those with a pause in them: nothing new is drawn then.
    Clock::time_point lastRepaint{};
    std::int64_t pausesAtLastRepaint = -1;
    EventWatch repaints(live.form.Picture1(), QEvent::Paint, [&] {
        const Clock::time_point now = Clock::now();
        const std::int64_t pauses = phase.pausesBegun;
        if (pausesAtLastRepaint == pauses)
            figures.repaintGapMaxMs = std::max(figures.repaintGapMaxMs, msBetween(lastRepaint, now));
        lastRepaint = now;
        pausesAtLastRepaint = pauses;
        ++figures.repaints;
    });

    // Another thread posts stamped events every few milliseconds while the search runs.
    LatencyProbe latency(figures, phase);
    clockid_t programClock{};
    pthread_getcpuclockid(pthread_self(), &programClock);
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        while (!stop.load()) {
            std::this_thread::sleep_for(std::chrono::microseconds(2500));
            QCoreApplication::postEvent(&latency, new StampedEvent(Clock::now(), cpuMs(programClock), phase.inSearch(),
                                                                   phase.pausesBegun.load()));
        }
    });

    const auto start = Clock::now();
    live.loadAndRun([&] { phase.searching.store(true); });
    counts.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    stop.store(true);
    poster.join();
    QCoreApplication::removePostedEvents(&latency);

    counts.patterns = live.program.state.PatternCount;
    counts.pumps = live.program.pumpCount();
    counts.placements = live.platform.colorFillCount() / 5;
    counts.removals = live.platform.whiteFillCount() / 5;
    counts.exitStatus = live.program.exitStatus();
    if (counts.exitStatus != 0)
        counts.failure = "the program ended with status " + std::to_string(counts.exitStatus);
    return counts;
}

std::vector<double> measureDisplayRoundTripsMs(int queries)
{
    std::vector<double> samples;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return samples;
    for (int i = 0; i < queries; ++i) {
        // A server that has been idle a while answers several times slower than one asked again at
        // once, on a virtual machine above all; the patterns of a full run come about a millisecond
        // apart, so the questions do too.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const Clock::time_point before = Clock::now();
        [[maybe_unused]] const QPoint where = QCursor::pos();
        samples.push_back(msBetween(before, Clock::now()));
    }
    return samples;
}

double measurePausedCpu(double seconds)
{
    QApplication::setQuitOnLastWindowClosed(false);
    LiveProgram live;
    double share = 0;
    // The first pattern is left standing for a while, then Abort ends the program.
    EventWatch holdFirstPause(live.form.Frame1(), QEvent::Show, [&] {
        const double cpuAtPause = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        const Clock::time_point wallAtPause = Clock::now();
        QTimer::singleShot(static_cast<int>(seconds * 1000), [&live, &share, cpuAtPause, wallAtPause] {
            const double wall = std::chrono::duration<double>(Clock::now() - wallAtPause).count();
            share = 100.0 * (cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuAtPause) / 1000.0 / wall;
            pressButton(live.form.Command3());
        });
    });
    live.loadAndRun();
    return share;
}
