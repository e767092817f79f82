// itanarabe-pace-bench: what the speed menu gives a user, in the real window on the display it runs on.
//
//     itanarabe-pace-bench [patterns]     (under X, from the folder that holds ita_data2.txt)
//
// For each of ゆっくり, ふつう and はやく: Run to the first pattern on the screen. At 最速: Next to the
// next pattern on the screen, for the first patterns (100 unless told). Then, held after Next, the
// program's share of a core and its wake-ups a second, beside those of a pause; and the time from
// 1 手進める to its move on the screen. "On the screen" is the canvas's first paint after the moment
// that counts, which Qt sends on to the display server at once.
#include "bench/Measure.h"

#include "app/Form1Events.h"
#include "app/qt/Canvas.h"
#include "app/qt/Form1.h"
#include "app/qt/QtPlatform.h"
#include "app/qt/SpeedMenu.h"
#include "core/Program.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace bench;

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5)];
}

// Presses a button as a user at the keyboard does: Space down and up, through the queue.
void pressButton(QPushButton* button)
{
    QCoreApplication::postEvent(button, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
    QCoreApplication::postEvent(button, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " "));
}

// The program as main builds it, paced; whatever the bench does is done from its event watches.
class Session final : public QObject {
public:
    Session()
    {
        form.attach(program);
        form.Frame1()->installEventFilter(this);
        form.Picture1()->installEventFilter(this);
    }
    // The window's children send events as it goes, when the window is no longer a Form1.
    ~Session() override
    {
        form.Frame1()->removeEventFilter(this);
        form.Picture1()->removeEventFilter(this);
    }

    // Load, show, choose, Run: returns when the program has ended or the search has tried everything.
    void run(SearchPace::Speed speed)
    {
        Form1Events::load(program);
        if (program.ended())
            return;
        form.show();
        QCoreApplication::processEvents();
        form.speedMenu()->speedAction(speed)->trigger();
        runPressed = Clock::now();
        form.Command1()->click();
    }
    // Runs action at the canvas's first paint from now on.
    void atNextPaint(std::function<void()> action) { m_onPaint = std::move(action); }

    Form1 form;
    QtPlatform platform{form};
    Program program{platform};
    std::function<void(int pattern)> onPause; // as the panel shows
    Clock::time_point runPressed{};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == form.Frame1() && event->type() == QEvent::Show && onPause)
            onPause(++m_pauses);
        else if (watched == form.Picture1() && event->type() == QEvent::Paint && m_onPaint)
            std::exchange(m_onPaint, {})();
        return false;
    }

private:
    int m_pauses = 0;
    std::function<void()> m_onPaint;
};

double secondsToFirstPattern(SearchPace::Speed speed)
{
    Session session;
    double seconds = 0;
    session.onPause = [&](int) {
        session.atNextPaint([&] {
            seconds = msSince(session.runPressed) / 1e3;
            session.form.m2()->trigger();
        });
    };
    session.run(speed);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    int patterns = argc > 1 ? std::atoi(argv[1]) : 100;
    patterns = std::clamp(patterns, 2, 9000);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    const double slow = secondsToFirstPattern(SearchPace::Speed::Slow);
    const double normal = secondsToFirstPattern(SearchPace::Speed::Normal);
    const double fast = secondsToFirstPattern(SearchPace::Speed::Fast);

    Session session;
    std::vector<double> nextToPattern;
    std::vector<double> stepToScreen;
    Spent paused{}, held{};
    Clock::time_point nextPressed{};
    constexpr int kSteps = 20;
    std::function<void()> step = [&] {
        const Clock::time_point stepped = Clock::now();
        session.atNextPaint([&, stepped] {
            stepToScreen.push_back(msSince(stepped));
            if (static_cast<int>(stepToScreen.size()) < kSteps)
                QTimer::singleShot(50, step);
            else
                session.form.m2()->trigger();
        });
        session.form.speedMenu()->m37()->trigger();
    };
    session.onPause = [&](int pattern) {
        session.atNextPaint([&, pattern] {
            if (pattern > 1)
                nextToPattern.push_back(msSince(nextPressed));
            if (pattern < patterns) {
                nextPressed = Clock::now();
                pressButton(session.form.Command2());
                return;
            }
            // The last pattern: a pause as it is, then held after Next, then steps.
            QTimer::singleShot(500, [&] {
                measureWait(3.0, paused, [&] {
                    session.form.speedMenu()->m36()->trigger();
                    pressButton(session.form.Command2());
                    QTimer::singleShot(500, [&] { measureWait(3.0, held, step); });
                });
            });
        });
    };
    session.run(SearchPace::Speed::Fastest);

    // The goals the speed menu is held to, which no timed test holds.
    std::printf("first pattern after Run: ゆっくり %.2f s, ふつう %.2f s, はやく %.2f s; ゆっくり %.1f and はやく "
                "%.1f times ふつう's (goals: over 2, under 0.5)\n",
                slow, normal, fast, slow / normal, fast / normal);
    std::printf("最速, Next to the next pattern on the screen, patterns 2 to %d: median %.1f ms, 95th %.1f ms, "
                "longest %.1f ms\n",
                patterns, percentile(nextToPattern, 0.5), percentile(nextToPattern, 0.95),
                percentile(nextToPattern, 1.0));
    std::printf("at a pause: %.3f %% of a core, %.1f wake-ups a second\n", 100 * paused.cpuShare,
                paused.wakeUpsPerSecond);
    std::printf("held: %.3f %% of a core, %.1f wake-ups a second (goals: under 2 %%, under 50)\n", 100 * held.cpuShare,
                held.wakeUpsPerSecond);
    std::printf("1 手進める to its move on the screen, %d steps: median %.2f ms, longest %.2f ms\n", kSteps,
                percentile(stepToScreen, 0.5), percentile(stepToScreen, 1.0));
    return session.program.exitStatus();
}
