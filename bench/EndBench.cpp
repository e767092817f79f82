// itanarabe-end-bench: the whole search going on by itself at 最速, and what the status bar costs, in the real window.
//
//     itanarabe-end-bench [whole] [bar ROUNDS] [idle]     (under X, from the folder that holds ita_data2.txt)
//
// whole: 最速 with 「自動で次へ」, from Run to the totals in the status bar, beside the search with
// nothing drawn and the frames its patterns stand for (one each). bar: paced at ふつう, the
// program's processor time over the same stretch of frames with the status bar shown and hidden,
// ROUNDS of each taken in turn. idle: at a pause and held, the program's share of a core and its
// wake-ups a second, with the status bar shown. With no word, all three, three rounds of bar.
#include "BareRun.h"
#include "bench/Measure.h"

#include "app/Form1Events.h"
#include "app/qt/Canvas.h"
#include "app/qt/Form1.h"
#include "app/qt/FramePacer.h"
#include "app/qt/QtPlatform.h"
#include "app/qt/SearchStatus.h"
#include "app/qt/SpeedMenu.h"
#include "core/Program.h"
#include "search/Tilings.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace bench;

// The program as main builds it, paced; whatever the bench does is done from its event watches.
class Session final : public QObject {
public:
    Session()
    {
        form.attach(program);
        form.Frame1()->installEventFilter(this);
        form.Picture1()->installEventFilter(this);
    }
    ~Session() override
    {
        form.Frame1()->removeEventFilter(this);
        form.Picture1()->removeEventFilter(this);
    }

    // Load, show, Run: returns when the program has ended.
    void run(const std::function<void()>& beforeRun)
    {
        Form1Events::load(program);
        if (program.ended())
            return;
        form.show();
        QCoreApplication::processEvents();
        beforeRun();
        runPressed = Clock::now();
        form.Command1()->click();
        if (!program.ended())
            QApplication::exec(); // the search has tried everything: the window stays until told
    }
    void quit() { QTimer::singleShot(0, form.m2(), &QAction::trigger); }

    Form1 form;
    QtPlatform platform{form};
    Program program{platform};
    std::function<void(int pattern)> onPause; // as the panel shows
    std::function<void()> onPaint;            // at each paint of the canvas
    Clock::time_point runPressed{};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == form.Frame1() && event->type() == QEvent::Show && onPause)
            onPause(++m_pauses);
        else if (watched == form.Picture1() && event->type() == QEvent::Paint && onPaint)
            onPaint();
        return false;
    }

private:
    int m_pauses = 0;
};

double framePeriodMs(const Form1& form)
{
    const QScreen* screen = form.screen();
    return FramePacer::periodOf(screen != nullptr ? screen->refreshRate() : 0).count() / 1e6;
}

void whole()
{
    const RunCounts bare = runBare(0);
    Session session;
    double seconds = 0;
    QObject::connect(session.form.searchStatus(), &SearchStatus::runFinished, [&] {
        seconds = msSince(session.runPressed) / 1e3;
        session.quit();
    });
    session.run([&] {
        session.form.speedMenu()->m34()->trigger();
        session.form.speedMenu()->m39()->trigger();
    });
    const int patterns = session.program.state.PatternCount;
    const double period = framePeriodMs(session.form);
    const double floor = bare.seconds + patterns * period / 1e3;
    std::printf("whole search at 最速 going on by itself: %.1f s to the totals (%d patterns, %d tilings, %lld moves); "
                "nothing drawn %.2f s + %d frames of %.2f ms = %.1f s; ratio %.3f (goal 1.25)\n",
                seconds, patterns, session.form.tilings().distinctCount(),
                static_cast<long long>(session.program.moves), bare.seconds, patterns, period, floor, seconds / floor);
}

// The program's processor time over frames 60 to 60 + frames of the search at ふつう, Next pressed
// at once at each pattern.
double cpuOverFrames(bool barShown, int frames)
{
    Session session;
    if (!barShown)
        session.form.statusBar()->hide();
    int paints = 0;
    double cpuAtStart = 0;
    double cpu = 0;
    session.onPaint = [&] {
        ++paints;
        if (paints == 60)
            cpuAtStart = processCpuMs();
        if (paints == 60 + frames) {
            cpu = processCpuMs() - cpuAtStart;
            session.onPaint = {};
            session.quit();
        }
    };
    // Next at once, as a user who watches the search rather than the patterns.
    session.onPause = [&](int) { QTimer::singleShot(0, session.form.Command2(), &QPushButton::click); };
    session.run([] {});
    return cpu;
}

void bar(int rounds)
{
    constexpr int kFrames = 1800;
    std::vector<double> shown;
    std::vector<double> hidden;
    for (int round = 0; round < rounds; ++round) {
        // Taken in turn, each first in every other round, so that what the machine does meanwhile
        // falls on both alike.
        const bool shownFirst = round % 2 == 0;
        for (int i = 0; i < 2; ++i) {
            const bool barShown = (i == 0) == shownFirst;
            const double ms = cpuOverFrames(barShown, kFrames);
            (barShown ? shown : hidden).push_back(ms);
            std::printf("round %d, status bar %s: %.1f ms of processor over %d frames\n", round + 1,
                        barShown ? "shown" : "hidden", ms, kFrames);
        }
    }
    const double sumShown = std::accumulate(shown.begin(), shown.end(), 0.0);
    const double sumHidden = std::accumulate(hidden.begin(), hidden.end(), 0.0);
    std::printf("status bar shown/hidden at ふつう: processor %.3f over %d rounds (goal within 1.05)\n",
                sumShown / sumHidden, rounds);
}

void idle()
{
    Session session;
    Spent paused{}, held{};
    session.onPause = [&](int pattern) {
        if (pattern > 1)
            return; // Next below, into the hold
        QTimer::singleShot(500, [&] {
            measureWait(3.0, paused, [&] {
                session.form.speedMenu()->m36()->trigger();
                session.form.Command2()->click();
                QTimer::singleShot(500, [&] { measureWait(3.0, held, [&] { session.quit(); }); });
            });
        });
    };
    session.run([] {});
    std::printf("status bar shown, at a pause: %.3f %% of a core, %.1f wake-ups a second\n", 100 * paused.cpuShare,
                paused.wakeUpsPerSecond);
    std::printf("status bar shown, held: %.3f %% of a core, %.1f wake-ups a second\n", 100 * held.cpuShare,
                held.wakeUpsPerSecond);
}

} // namespace

int main(int argc, char** argv)
{
    bool doWhole = argc == 1;
    int barRounds = argc == 1 ? 3 : 0;
    bool doIdle = argc == 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "whole") == 0) {
            doWhole = true;
        } else if (std::strcmp(argv[i], "bar") == 0 && i + 1 < argc) {
            barRounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "idle") == 0) {
            doIdle = true;
        } else {
            std::fputs("usage: itanarabe-end-bench [whole] [bar ROUNDS] [idle]\n", stderr);
            return 2;
        }
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (barRounds > 0)
        bar(barRounds);
    if (doIdle)
        idle();
    if (doWhole)
        whole();
    return 0;
}
