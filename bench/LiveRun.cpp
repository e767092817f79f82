// The live run: a thin counting layer between the program and the real Qt platform, and probes.
#include "LiveRun.h"

#include "BoardDrawing.h"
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
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Presses a button the way a user at the keyboard does: Space down and up, through the queue.
void pressButton(QPushButton* button)
{
    QCoreApplication::postEvent(button, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
    QCoreApplication::postEvent(button, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " "));
}

// Forwards every call to the Qt platform, counting the search's pumps and the painted cells, and
// answering each pause the moment its panel shows.
class CountingLayer final : public Platform {
public:
    CountingLayer(QtPlatform& inner, Form1& form, std::int64_t maxPatterns)
        : m_inner(inner), m_form(form), m_maxPatterns(maxPatterns)
    {
    }

    RunCounts counts;
    Clock::time_point firstUnpainted{};
    bool unpainted = false;
    // When set, the pause is left alone: something else presses Next.
    bool holdPauses = false;

    void setVisible(Control control, bool visible) override
    {
        m_inner.setVisible(control, visible);
        if (control != Control::Frame1 || !visible)
            return;
        ++counts.patterns;
        if (holdPauses)
            return;
        const bool last = m_maxPatterns > 0 && counts.patterns >= m_maxPatterns;
        pressButton(last ? m_form.Command3() : m_form.Command2());
    }
    void setText(Control control, const std::string& text) override { m_inner.setText(control, text); }
    void setFocus(Control control) override { m_inner.setFocus(control); }
    void setCanvasScale(float width, float height, float top, float left) override
    {
        m_inner.setCanvasScale(width, height, top, left);
    }
    void drawRect(float x1, float y1, float x2, float y2, std::int32_t colour, RectKind kind,
                  SecondCorner corner) override
    {
        m_inner.drawRect(x1, y1, x2, y2, colour, kind, corner);
        if (!unpainted) {
            unpainted = true;
            firstUnpainted = Clock::now();
        }
        if (kind == RectKind::Filled)
            ++(colour == kWhite ? m_whiteCells : m_colouredCells);
    }
    void pumpEvents() override
    {
        ++counts.pumps;
        m_inner.pumpEvents();
    }
    void waitForEvents() override { m_inner.waitForEvents(); }
    void beep() override {}
    FileText readTextFile(const std::string& name) override { return m_inner.readTextFile(name); }
    void endProgram(int status) override
    {
        counts.exitStatus = status;
        m_inner.endProgram(status);
    }
    void reportFailure(const std::string& message) override
    {
        counts.failure = message;
        m_inner.reportFailure(message);
    }

    void finish()
    {
        counts.placements = m_colouredCells / 5;
        counts.removals = m_whiteCells / 5;
    }

private:
    QtPlatform& m_inner;
    Form1& m_form;
    std::int64_t m_maxPatterns;
    std::int64_t m_whiteCells = 0;
    std::int64_t m_colouredCells = 0;
};

// Measures how late the canvas repaints after something new was drawn.
class RepaintProbe final : public QObject {
public:
    RepaintProbe(CountingLayer& layer, LiveFigures& figures) : m_layer(layer), m_figures(figures) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_layer.unpainted) {
            const double delay = msSince(m_layer.firstUnpainted);
            if (delay > m_figures.screenDelayMaxMs)
                m_figures.screenDelayMaxMs = delay;
            ++m_figures.repaints;
            m_layer.unpainted = false;
        }
        return false;
    }

private:
    CountingLayer& m_layer;
    LiveFigures& m_figures;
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
    explicit LatencyProbe(LiveFigures& figures) : m_figures(figures) {}

    bool event(QEvent* event) override
    {
        if (event->type() != StampedEvent::kind())
            return QObject::event(event);
        const double ms =
            std::chrono::duration<double, std::milli>(Clock::now() - static_cast<StampedEvent*>(event)->posted).count();
        if (ms > m_figures.latencyMaxMs)
            m_figures.latencyMaxMs = ms;
        m_total += ms;
        ++m_figures.latencySamples;
        m_figures.latencyMeanMs = m_total / static_cast<double>(m_figures.latencySamples);
        return true;
    }

private:
    LiveFigures& m_figures;
    double m_total = 0;
};

struct LiveWindow {
    explicit LiveWindow(std::int64_t maxPatterns) : platform(form), layer(platform, form, maxPatterns), program(layer)
    {
        form.attach(program);
    }
    Form1 form;
    QtPlatform platform;
    CountingLayer layer;
    Program program;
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
    LiveWindow live(maxPatterns);
    RepaintProbe repaints(live.layer, figures);
    live.form.Picture1()->installEventFilter(&repaints);
    LatencyProbe latency(figures);

    // Another thread posts stamped events every few milliseconds while the search runs.
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        while (!stop.load()) {
            std::this_thread::sleep_for(std::chrono::microseconds(2500));
            QCoreApplication::postEvent(&latency, new StampedEvent(Clock::now()));
        }
    });

    const auto start = Clock::now();
    Form1Events::load(live.program);
    if (!live.program.ended()) {
        live.form.show();
        live.form.Command1()->click();
    }
    live.layer.counts.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    stop.store(true);
    poster.join();
    QCoreApplication::removePostedEvents(&latency);
    live.layer.finish();
    return live.layer.counts;
}

double measurePausedCpu(double seconds)
{
    QApplication::setQuitOnLastWindowClosed(false);
    LiveWindow live(1);
    live.layer.holdPauses = true;
    double cpuAtPause = 0;
    Clock::time_point wallAtPause{};
    double share = 0;
    // Once the first pattern shows, let it stand, then measure and abort.
    QTimer watch;
    watch.setInterval(1);
    watch.callOnTimeout([&] {
        if (!live.form.Frame1()->isVisible() || cpuAtPause != 0)
            return;
        watch.stop();
        cpuAtPause = cpuSeconds();
        wallAtPause = Clock::now();
        QTimer::singleShot(static_cast<int>(seconds * 1000), [&] {
            const double wall = std::chrono::duration<double>(Clock::now() - wallAtPause).count();
            share = 100.0 * (cpuSeconds() - cpuAtPause) / wall;
            pressButton(live.form.Command3());
        });
    });
    watch.start();
    Form1Events::load(live.program);
    if (!live.program.ended()) {
        live.form.show();
        live.form.Command1()->click();
    }
    return share;
}
