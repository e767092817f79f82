// The paced run: the window as main builds it, Run pressed, frames timed, processor time and wake-ups read from /proc.
#include "PacedRun.h"

#include "app/qt/Canvas.h"
#include "app/qt/Form1.h"
#include "app/qt/FramePacer.h"
#include "app/qt/QtPlatform.h"
#include "core/Program.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Context switches of one thread, from its status file: voluntary ones (it slept and was woken)
// and the others (the system gave its core to another process, which says more of the machine).
struct Switches {
    long voluntary = 0, other = 0;
    Switches& operator+=(const Switches& s)
    {
        voluntary += s.voluntary;
        other += s.other;
        return *this;
    }
};

// A line is taken by its start: rfind with position 0 looks nowhere else, so the voluntary name is
// not found inside the nonvoluntary line. A thread that ended after it was listed has no status
// file to read and adds zero.
Switches contextSwitches(const std::string& statusPath)
{
    std::ifstream in(statusPath);
    std::string line;
    Switches switches;
    while (std::getline(in, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            switches.voluntary = std::stol(line.substr(line.find(':') + 1));
        else if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            switches.other = std::stol(line.substr(line.find(':') + 1));
    }
    return switches;
}

Switches allThreadsSwitches()
{
    Switches total;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        total += contextSwitches("/proc/self/task/" + task.toStdString() + "/status");
    return total;
}

// User and system time of a process in seconds, from /proc/PID/stat; -1 when it cannot be read.
double processCpuSeconds(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program's name stands in parentheses and may itself hold spaces or a closing
    // parenthesis, so the fields are counted from the last one.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Skipping the parenthesis and its space leaves the process state first, which is field 3;
    // hence the loop starts at 3 to reach user time at 14 and system time at 15.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15) {
            stime = std::stol(field);
            break;
        }
    }
    // Both times are in clock ticks: 250 ticks at 100 a second make 2.5 seconds.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Reports each filtered event by object and type, then returns false so that the object still
// handles it.
class Watch final : public QObject {
public:
    std::function<void(QObject*, QEvent::Type)> onEvent;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (onEvent)
            onEvent(watched, event->type());
        return false;
    }
};

} // namespace

// The measure is driven by events inside runForm. The window's first paint queues the press of
// Run, canvas paints during the search are then counted and timed, and the last one needed fills
// in the figures. The flag done is shared by both watches, so whichever finishes first, the frames
// or a pattern, settles the result.
PacedFigures runPaced(int frames, int serverPid)
{
    PacedFigures figures;
    QApplication::setQuitOnLastWindowClosed(false);
    const Clock::time_point made = Clock::now();
    Form1 form;
    QtPlatform platform(form);
    Program program(platform);
    form.attach(program);
    platform.setPaced(true);

    // Must be taken on the thread that runs the window, since its id picks the status file behind
    // mainWakeUps.
    const std::string mainStatus = "/proc/self/task/" + std::to_string(gettid()) + "/status";
    bool shown = false, measuring = false, done = false;
    // The first frames after Run settle the window; the measure starts after them.
    constexpr int kSettleFrames = 10;
    int repaints = 0;
    Clock::time_point first{}, last{};
    double cpuAtFirst = 0, serverAtFirst = 0;
    Switches switchesAtFirst, mainAtFirst;
    Watch watch;
    watch.onEvent = [&](QObject* watched, QEvent::Type type) {
        if (type != QEvent::Paint || done)
            return;
        const Clock::time_point now = Clock::now();
        if (watched == &form && !shown) {
            shown = true;
            // Taken before Run is queued, so the search has no part in the start-up time. The zero
            // timer lets this paint finish before the click is handled.
            figures.startUpMs = msBetween(made, now);
            // Run as a user presses it, once the window is on the screen.
            QTimer::singleShot(0, [&form] { form.Command1()->click(); });
            return;
        }
        // Canvas paints outside the search, such as the one when the window appears, are not
        // frames of it.
        if (watched != form.Picture1() || !program.searchRunning)
            return;
        ++repaints;
        // The tenth repaint sets the starting values and gives no gap; the eleventh gives the
        // first. For 300 frames the measure therefore ends at repaint 310, which must come before
        // the first pattern.
        if (repaints == kSettleFrames) {
            measuring = true;
            first = now;
            cpuAtFirst = ownCpuSeconds();
            // Without a server process the start stays at -1, and serverCpu keeps the -1 that
            // means not measured.
            serverAtFirst = serverPid > 0 ? processCpuSeconds(serverPid) : -1;
            switchesAtFirst = allThreadsSwitches();
            mainAtFirst = contextSwitches(mainStatus);
        } else if (measuring) {
            figures.gapsMs.push_back(msBetween(last, now));
        }
        // Set at every counted repaint, the settling ones too, so each gap runs from the repaint
        // just before it.
        last = now;
        if (measuring && static_cast<int>(figures.gapsMs.size()) == frames) {
            // Set before anything else, so later paints and a later pattern leave the figures as
            // they are.
            done = true;
            const double wall = msBetween(first, now) / 1000.0;
            figures.frames = frames;
            figures.seconds = wall;
            // Seconds of processor time over seconds on the wall: 0.15 over 5 gives 3 per cent.
            // Several busy threads can bring it above 100.
            figures.programCpu = 100.0 * (ownCpuSeconds() - cpuAtFirst) / wall;
            if (serverPid > 0 && serverAtFirst >= 0)
                figures.serverCpu = 100.0 * (processCpuSeconds(serverPid) - serverAtFirst) / wall;
            const Switches all = allThreadsSwitches(), main = contextSwitches(mainStatus);
            figures.wakeUps = static_cast<double>(all.voluntary - switchesAtFirst.voluntary) / wall;
            figures.mainWakeUps = static_cast<double>(main.voluntary - mainAtFirst.voluntary) / wall;
            figures.preemptions = static_cast<double>(all.other - switchesAtFirst.other) / wall;
            QTimer::singleShot(0, [&form] { form.m2()->trigger(); });
        }
    };
    form.installEventFilter(&watch);
    form.Picture1()->installEventFilter(&watch);
    // A pattern before the frames are in: the measure cannot be made at this pace.
    Watch pause;
    // Showing the pattern's panel ends the attempt. The click on its button is queued, as this
    // code runs while the panel is still being shown.
    pause.onEvent = [&](QObject*, QEvent::Type type) {
        if (type == QEvent::Show && !done) {
            done = true;
            figures.failure = "a pattern came before the frames were measured";
            QTimer::singleShot(0, [&form] { form.Command3()->click(); });
        }
    };
    form.Frame1()->installEventFilter(&pause);

    // A failure already noted says more than the exit status, so it is not overwritten.
    if (runForm(form, program) != 0 && figures.failure.empty())
        figures.failure = "the program ended with status " + std::to_string(program.exitStatus());
    const QScreen* screen = form.screen();
    // The period is counted in nanoseconds: 16,666,667 becomes about 16.667 ms.
    figures.periodMs = FramePacer::periodOf(screen != nullptr ? screen->refreshRate() : 0).count() / 1e6;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives this in kilobytes, and it is the peak of the whole process, not of the measured
    // stretch.
    figures.peakKb = usage.ru_maxrss;
    // Catches a run that ended normally with too few repaints and no pattern, which would
    // otherwise pass with zero figures.
    if (figures.failure.empty() && !done)
        figures.failure = "the program ended before the frames were measured";
    return figures;
}
