// The paced run: the window as main builds it, Run pressed, frames timed, processor time and wake-ups read from /proc.
#include "PacedRun.h"

#include "app/Form1Events.h"
#include "app/qt/Canvas.h"
#include "app/qt/CanvasMapping.h"
#include "app/qt/Form1.h"
#include "app/qt/FramePacer.h"
#include "app/qt/QtPlatform.h"
#include "app/qt/SearchPace.h"
#include "core/Program.h"
#include "core/QuietPlatform.h"
#include "platform/DiskInput.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

namespace {

using Clock = std::chrono::steady_clock;

// Fractional milliseconds, so a gap of 16.7 ms is not cut to 16.
double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Context switches of one thread, from its status file: voluntary ones (it slept and was woken)
// and the others (the system gave its core to another process, which says more of the machine).
struct Switches {
    long voluntary = 0, other = 0;
    // Adds the counts of one thread to a running total, as allThreadsSwitches does for each
    // thread.
    Switches& operator+=(const Switches& s)
    {
        voluntary += s.voluntary;
        other += s.other;
        return *this;
    }
};

// Both counts stay 0 when the file cannot be opened, as for a thread that ended after it was
// listed: the first getline then fails.
Switches contextSwitches(const std::string& statusPath)
{
    std::ifstream in(statusPath);
    std::string line;
    Switches switches;
    while (std::getline(in, line)) {
        // The name must match at the start of the line, since "nonvoluntary_ctxt_switches:" holds
        // the other name inside it and a plain search would take one count for the other.
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            switches.voluntary = std::stol(line.substr(line.find(':') + 1));
        else if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            switches.other = std::stol(line.substr(line.find(':') + 1));
    }
    return switches;
}

// Sums the threads alive at this moment. The counts grow from each thread's start, so callers take
// the difference of two readings.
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
    // The second field is the command name in parentheses, which may hold spaces or a ')' of its
    // own. Only after the last ')' can the fields be split at spaces.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    // The text now begins at field 3, so i is the field's number in the whole line: 14 is user
    // time and 15 system time, both in clock ticks. With 100 ticks a second, 250 and 50 give 3.0
    // s.
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Covers every thread of this process, in microseconds rather than the clock ticks that
// processCpuSeconds has to work with.
double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Hands each event of the objects it is installed on to onEvent, before the object itself handles
// it: a Paint is thus timed as painting begins. Returning false lets the event go on, so the
// window behaves as it would unwatched.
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

// Times the repaints of one window part: the first few settle it, then the given number of
// frames are measured, and whenDone runs once they are in.
class FrameMeter {
public:
    // Must be built on the thread whose wake-ups are to count as the main thread's, because gettid
    // is read here and the path kept. The figures are written in place through the reference and
    // must outlive the meter.
    FrameMeter(PacedFigures& figures, int frames, int serverPid, std::function<void()> whenDone)
        : m_figures(figures), m_frames(frames), m_serverPid(serverPid), m_whenDone(std::move(whenDone)),
          m_mainStatus("/proc/self/task/" + std::to_string(gettid()) + "/status")
    {
    }

    bool done() const { return m_done; }
    // Nothing more is measured: the run ended some other way.
    void stop() { m_done = true; }

    // Called once for each repaint. With 100 frames asked for, the 10th repaint starts the
    // measure, the 11th to the 110th each add a gap, and the 110th works out the figures: 100 gaps
    // that together span the measured wall time.
    void repainted()
    {
        if (m_done)
            return;
        const Clock::time_point now = Clock::now();
        ++m_repaints;
        // All starting readings are taken at this one repaint, so every rate below is over the
        // same stretch. No gap is stored yet; the first one runs from here to the next repaint.
        if (m_repaints == kSettleFrames) {
            m_measuring = true;
            m_first = now;
            m_cpuAtFirst = ownCpuSeconds();
            m_serverAtFirst = m_serverPid > 0 ? processCpuSeconds(m_serverPid) : -1;
            m_switchesAtFirst = allThreadsSwitches();
            m_mainAtFirst = contextSwitches(m_mainStatus);
        } else if (m_measuring) {
            // m_last still holds the previous repaint here; it is moved on only after the gap is
            // stored.
            m_figures.gapsMs.push_back(msBetween(m_last, now));
        }
        m_last = now;
        if (!m_measuring || static_cast<int>(m_figures.gapsMs.size()) != m_frames)
            return;
        // Set before whenDone is called, so that repaints during the ending are ignored and a
        // pattern that appears from now on is no failure.
        m_done = true;
        const double wall = msBetween(m_first, now) / 1000.0;
        m_figures.frames = m_frames;
        m_figures.seconds = wall;
        // Processor seconds over wall seconds: 0.5 s used in 10 s is 5 per cent of one core.
        // Several busy threads can bring it above 100.
        m_figures.programCpu = 100.0 * (ownCpuSeconds() - m_cpuAtFirst) / wall;
        // Without a server process, or when its first reading failed, serverCpu keeps its -1 for
        // "not measured".
        if (m_serverPid > 0 && m_serverAtFirst >= 0)
            m_figures.serverCpu = 100.0 * (processCpuSeconds(m_serverPid) - m_serverAtFirst) / wall;
        const Switches all = allThreadsSwitches(), main = contextSwitches(m_mainStatus);
        m_figures.wakeUps = static_cast<double>(all.voluntary - m_switchesAtFirst.voluntary) / wall;
        m_figures.mainWakeUps = static_cast<double>(main.voluntary - m_mainAtFirst.voluntary) / wall;
        m_figures.preemptions = static_cast<double>(all.other - m_switchesAtFirst.other) / wall;
        m_whenDone();
    }

private:
    // The first frames after the start settle the window; the measure starts after them.
    static constexpr int kSettleFrames = 10;

    PacedFigures& m_figures;
    int m_frames;
    int m_serverPid;
    std::function<void()> m_whenDone;
    std::string m_mainStatus;
    bool m_measuring = false, m_done = false;
    int m_repaints = 0;
    Clock::time_point m_first{}, m_last{};
    double m_cpuAtFirst = 0, m_serverAtFirst = 0;
    Switches m_switchesAtFirst, m_mainAtFirst;
};

// The search's rectangles in the frames the pacer would cut them into, for the floor to replay.
class RecordingPlatform final : public QuietPlatform {
public:
    // cellsPerFrame counts filled rectangles only. The program pointer is set afterwards, because
    // Program itself needs the platform to be constructed, and it must be set before the last
    // frame fills.
    RecordingPlatform(std::size_t frames, int cellsPerFrame) : m_frames(frames), m_cellsPerFrame(cellsPerFrame) {}

    Program* program = nullptr;
    // Starts with one empty frame, so that back() is valid for the first rectangle.
    std::vector<std::vector<CanvasRect>> recorded{1};

    void drawRect(float x1, float y1, float x2, float y2, std::int32_t color, RectKind kind,
                  SecondCorner corner) override
    {
        // Frames are kept with absolute corners: a relative 10, 5 drawn from 100, 50 is stored as
        // 110, 55.
        if (corner == SecondCorner::Relative) {
            x2 += x1;
            y2 += y1;
        }
        recorded.back().push_back(CanvasRect{x1, y1, x2, y2, color, kind});
        // Other kinds of rectangle join the current frame without counting towards its size. The
        // filled cell that completes the count closes the frame, and the last frame wanted ends
        // the program.
        if (kind == RectKind::Filled && ++m_cells == m_cellsPerFrame) {
            m_cells = 0;
            if (recorded.size() == m_frames)
                program->endProgram();
            recorded.emplace_back();
        }
    }
    // Answers every wait at once with a click on Next, so the recording passes patterns without a
    // user.
    void waitForEvents() override { Form1Events::command2Click(*program); }
    OpenedInput openInput(const std::string& name) override { return openFromDisk(name); }

private:
    std::size_t m_frames;
    int m_cellsPerFrame;
    int m_cells = 0;
};

// The floor: a window as small as Qt Widgets allows that shows the same frames, each painting
// only the cells whose colour changed in it, on a timer at the display's period.
class FloorCanvas final : public QWidget {
public:
    FloorCanvas(QWidget* parent, std::vector<std::vector<CanvasRect>> frames)
        : QWidget(parent), m_frames(std::move(frames))
    {
        // Tells Qt that the widget paints all of its area, so no background is filled in beneath
        // it first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    std::function<void()> onPaint;

    // Call it once the canvas has been shown, when its size and pixel ratio are settled. The image
    // is in device pixels: 600 by 369 at a ratio of 2 becomes 1200 by 738.
    void start(std::chrono::nanoseconds period)
    {
        m_image = QImage(size() * devicePixelRatio(), QImage::Format_RGB32);
        m_image.fill(Qt::white);
        m_mapping = CanvasMapping(m_image.size(), 640, 400, 0, 0);
        m_period = period;
        m_due = Clock::now();
        nextFrame();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        const double ratio = devicePixelRatio();
        // Copies only the parts Qt asks for. The target is in widget units and the source in image
        // pixels: x 10, width 20 at a ratio of 2 reads from x 20, width 40.
        for (const QRect& dirty : event->region())
            painter.drawImage(QRectF(dirty), m_image,
                              QRectF(dirty.x() * ratio, dirty.y() * ratio, dirty.width() * ratio,
                                     dirty.height() * ratio));
        if (onPaint)
            onPaint();
    }

private:
    using Key = std::tuple<float, float, float, float>;

    // Draws one recorded frame into the image, asks for a repaint of the area touched, and sets
    // the timer for the next. It ends by setting no timer once the frames run out.
    void nextFrame()
    {
        if (m_next == m_frames.size())
            return;
        // Only the last colour given to a cell within the frame counts. A cell coloured and then
        // cleared again in one frame ends as it was and costs no painting.
        std::map<Key, CanvasRect> last;
        QRect box;
        for (const CanvasRect& rect : m_frames[m_next]) {
            if (rect.kind == RectKind::Filled) {
                last[Key{rect.x1, rect.y1, rect.x2, rect.y2}] = rect;
                continue;
            }
            m_mapping.paint(m_image, rect);
            box |= m_mapping.pixelArea(rect);
        }
        for (const auto& [key, rect] : last) {
            // A cell painted for the first time has no entry and counts as changed.
            const auto painted = m_painted.find(key);
            if (painted != m_painted.end() && painted->second == rect.color)
                continue;
            m_painted[key] = rect.color;
            m_mapping.paint(m_image, rect);
            box |= m_mapping.pixelArea(rect);
        }
        ++m_next;
        // A frame that changes nothing asks for no repaint, and so is not counted by the meter.
        if (!box.isEmpty()) {
            const double ratio = devicePixelRatio();
            // Back from image pixels to widget units, rounded outwards so that no edge is left
            // stale: at a ratio of 1.5, pixels 10 to 20 are 6.67 to 13.33, and units 6 to 14 are
            // updated.
            update(QRectF(box.x() / ratio, box.y() / ratio, box.width() / ratio, box.height() / ratio).toAlignedRect());
        }
        // The due time moves by whole periods from the start, not from now, so a late timer does
        // not delay all later frames. Rounding up keeps a frame from coming early: at 16.667 ms
        // the timers are 17, 17 and 16 ms if each fires on time. An overdue frame comes at the
        // next pass of the loop.
        m_due += m_period;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_due - Clock::now());
        QTimer::singleShot(std::max(left, std::chrono::milliseconds::zero()), Qt::PreciseTimer, this,
                           [this] { nextFrame(); });
    }

    std::vector<std::vector<CanvasRect>> m_frames;
    std::size_t m_next = 0;
    QImage m_image;
    CanvasMapping m_mapping;
    std::map<Key, std::int32_t> m_painted;
    std::chrono::nanoseconds m_period{};
    Clock::time_point m_due{};
};

} // namespace

// Everything happens in event watches while runForm holds the loop: the window's first paint
// queues the press of Run, canvas paints feed the meter, and the full meter or an early pattern
// queues the ending. The figures left over are filled in after the loop.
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

    bool shown = false;
    // whenDone runs inside the canvas's paint event, so the action is left to a zero timer and
    // comes after the painting is over.
    FrameMeter meter(figures, frames, serverPid, [&form] { QTimer::singleShot(0, [&form] { form.m2()->trigger(); }); });
    Watch watch;
    watch.onEvent = [&](QObject* watched, QEvent::Type type) {
        if (type != QEvent::Paint || meter.done())
            return;
        if (watched == &form && !shown) {
            shown = true;
            figures.startUpMs = msBetween(made, Clock::now());
            // Run as a user presses it, once the window is on the screen.
            QTimer::singleShot(0, [&form] { form.Command1()->click(); });
            return;
        }
        // Canvas paints before the search starts are left out, and so do not use up the settling
        // frames.
        if (watched == form.Picture1() && program.searchRunning)
            meter.repainted();
    };
    // The watches are declared after the form and so go before it. Qt drops a filter that is
    // destroyed, so events sent while the window is taken down do not reach them.
    form.installEventFilter(&watch);
    form.Picture1()->installEventFilter(&watch);
    // A pattern before the frames are in: the measure cannot be made at this pace.
    Watch pause;
    pause.onEvent = [&](QObject*, QEvent::Type type) {
        if (type == QEvent::Show && !meter.done()) {
            meter.stop();
            figures.failure = "a pattern came before the frames were measured";
            // Queued for the same reason as the ending above: the panel is still in the middle of
            // being shown.
            QTimer::singleShot(0, [&form] { form.Command3()->click(); });
        }
    };
    form.Frame1()->installEventFilter(&pause);

    // A failure already noted is kept, since it tells more than the exit status that follows from
    // it.
    if (runForm(form, program) != 0 && figures.failure.empty())
        figures.failure = "the program ended with status " + std::to_string(program.exitStatus());
    const QScreen* screen = form.screen();
    figures.periodMs = FramePacer::periodOf(screen != nullptr ? screen->refreshRate() : 0).count() / 1e6;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // In kilobytes on Linux, and the peak of the whole process so far: an earlier run in the same
    // process counts too.
    figures.peakKb = usage.ru_maxrss;
    if (figures.failure.empty() && figures.frames == 0)
        figures.failure = "the program ended before the frames were measured";
    return figures;
}

// First runs the search with no window to collect its frames, then replays them. The start-up time
// is taken from after the recording, so it covers the small window alone.
PacedFigures runFloor(int frames, int serverPid)
{
    PacedFigures figures;
    // The window starts at ふつう: so many moves a frame, of five cells each.
    const int cellsPerFrame = SearchPace::movesPerFrame(SearchPace::kStartSpeed) * 5;
    // The frames the search draws from Run on, more than will be shown.
    RecordingPlatform recorder(static_cast<std::size_t>(frames) + 20, cellsPerFrame);
    {
        Program program(recorder);
        recorder.program = &program;
        Form1Events::load(program);
        // Returns once the search is over; the recorder answers its waits and ends it when enough
        // frames are in.
        Form1Events::command1Click(program);
        // For 100 frames this asks for 120. The meter needs 110 repaints, its 10 settling ones
        // included, which leaves some over for frames that change nothing.
        if (recorder.recorded.size() < static_cast<std::size_t>(frames) + 20) {
            figures.failure = "the search ended before the frames were recorded";
            return figures;
        }
    }

    const Clock::time_point made = Clock::now();
    QWidget window;
    window.resize(640, 480);
    FloorCanvas canvas(&window, std::move(recorder.recorded));
    canvas.setGeometry(20, 60, 600, 369);
    QEventLoop loop;
    // Leaves the loop from a timer, after the paint event that completed the measure.
    FrameMeter meter(figures, frames, serverPid, [&loop] { QTimer::singleShot(0, &loop, &QEventLoop::quit); });
    bool started = false;
    canvas.onPaint = [&] {
        if (!started) {
            started = true;
            figures.startUpMs = msBetween(made, Clock::now());
            const QScreen* screen = window.screen();
            const std::chrono::nanoseconds period = FramePacer::periodOf(screen != nullptr ? screen->refreshRate() : 0);
            figures.periodMs = static_cast<double>(period.count()) / 1e6;
            // The first paint only marks the window as shown; the image does not exist until start
            // has run. Start is queued because it asks for repaints, and the period is copied
            // since this handler will have returned.
            QTimer::singleShot(0, &canvas, [&canvas, period] { canvas.start(period); });
            return;
        }
        meter.repainted();
    };
    window.show();
    // However the frames go, the floor is over well within a minute.
    QTimer::singleShot(std::chrono::minutes(1), &loop, &QEventLoop::quit);
    // Ends through the meter or through the minute's timer, which is tied to the loop and goes
    // with it.
    loop.exec();
    // The meter sets frames only when its measure is complete, so 0 means time or frames ran out
    // first.
    if (figures.frames == 0)
        figures.failure = "the floor ended before the frames were measured";
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    figures.peakKb = usage.ru_maxrss;
    return figures;
}
