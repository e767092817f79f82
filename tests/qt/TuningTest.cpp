// The rationed pump and the canvas's flushes as a user meets them: events and drawing wait little search time.
#include "WindowSession.h"

#include "app/qt/Canvas.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <sstream>
#include <thread>

namespace {

// Processor time the program's own thread has used, in milliseconds: the search's time, which a
// busy machine does not stretch the way it stretches time on the wall.
class SearchClock {
public:
    SearchClock() { pthread_getcpuclockid(pthread_self(), &m_clock); }
    double ms() const
    {
        timespec t{};
        clock_gettime(m_clock, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
    }

private:
    clockid_t m_clock{};
};

// Posted by another thread, as the window system's events arrive: stamped with the search clock
// when the search was running, or with -1.
class StampedEvent final : public QEvent {
public:
    static QEvent::Type kind()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    explicit StampedEvent(double postedMs) : QEvent(kind()), postedMs(postedMs) {}
    double postedMs;
};

// What a user would see of the search, on the search clock.
struct Watch {
    const SearchClock clock;
    std::atomic<double> searchStart{-1}; // -1 until the search runs
    int events = 0;
    double longestWait = 0;
    int repaints = 0;
    double lastRepaint = -1;
    double longestUnpainted = 0;

    void repainted()
    {
        const double now = clock.ms();
        if (searchStart.load() < 0)
            return;
        ++repaints;
        longestUnpainted = std::max(longestUnpainted, now - lastRepaint);
        lastRepaint = now;
    }
};

// Takes the stamped events and, once the search has run long enough, chooses Quit.
class EventReceiver final : public QObject {
public:
    EventReceiver(Watch& watch, Form1& form, double watchedMs) : m_watch(watch), m_form(form), m_watchedMs(watchedMs) {}
    bool event(QEvent* event) override
    {
        if (event->type() != StampedEvent::kind())
            return QObject::event(event);
        const double posted = static_cast<StampedEvent*>(event)->postedMs;
        if (posted < 0 || m_ended)
            return true;
        const double now = m_watch.clock.ms();
        ++m_watch.events;
        m_watch.longestWait = std::max(m_watch.longestWait, now - posted);
        if (now - m_watch.searchStart.load() > m_watchedMs) {
            m_ended = true;
            m_watch.longestUnpainted = std::max(m_watch.longestUnpainted, now - m_watch.lastRepaint);
            m_form.m2()->trigger();
        }
        return true;
    }

private:
    Watch& m_watch;
    Form1& m_form;
    double m_watchedMs;
    bool m_ended = false;
};

class RepaintWatch final : public QObject {
public:
    explicit RepaintWatch(Watch& watch) : m_watch(watch) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_watch.repainted();
        return false;
    }

private:
    Watch& m_watch;
};

// The shipped orientations with the piece that has a single orientation made piece 0, which is
// never placed: no tiling exists, and the search draws on with no pattern to pause at.
std::string withoutAPattern(const std::string& shipped)
{
    std::string values = shipped;
    std::replace(values.begin(), values.end(), '\n', ',');
    std::vector<int> numbers;
    std::istringstream in(values);
    for (std::string value; std::getline(in, value, ',');)
        if (value.find_first_of("-0123456789") != std::string::npos)
            numbers.push_back(std::stoi(value));
    std::map<int, int> orientationsOf;
    for (std::size_t record = 0; record + 11 <= numbers.size(); record += 11)
        ++orientationsOf[numbers[record]];
    for (std::size_t record = 0; record + 11 <= numbers.size(); record += 11)
        if (orientationsOf[numbers[record]] == 1)
            numbers[record] = 0;
    std::ostringstream out;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        out << numbers[i] << (i % 11 == 10 ? "\n" : ",");
    return out.str();
}

using Tuning = QtTest;

// The pump runs Qt only now and then and the canvas is flushed only now and then, for speed. The
// bounds are generous, many times what the program needs; a pump or a flush rationed too hard (an
// event left for a fifth of a second, drawing kept off the screen for a tenth) fails them.
TEST_F(Tuning, EventsWaitLittleSearchTimeAndTheCanvasIsRepaintedOftenWhileTheSearchDraws)
{
    constexpr double kLongestWaitMs = 50;
    constexpr double kLongestUnpaintedMs = 100;
    constexpr double kWatchedMs = 1000; // of search time: many events and repaints, a short test

    QFile shipped(QStringLiteral("ita_data2.txt"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly)) << "run from the folder of the program";
    const std::string data = withoutAPattern(shipped.readAll().toStdString());
    const QString previous = QDir::currentPath();
    QTemporaryDir folder;
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    QFile file(QStringLiteral("ita_data2.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data.data(), static_cast<qint64>(data.size()));
    file.close();

    WindowSession session;
    Form1& form = session.form;
    Watch watch;
    EventReceiver receiver(watch, form, kWatchedMs);
    RepaintWatch repaints(watch);
    form.Picture1()->installEventFilter(&repaints);
    session.platform.atPump(1, [&] {
        watch.lastRepaint = watch.clock.ms();
        watch.searchStart = watch.lastRepaint;
    });

    std::atomic<bool> stop{false};
    std::thread poster([&] {
        while (!stop.load()) {
            const double posted = watch.searchStart.load() < 0 ? -1 : watch.clock.ms();
            QCoreApplication::postEvent(&receiver, new StampedEvent(posted));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // Run is pressed once the window is on the screen, as a user presses it: the window's first
    // paint is not the search's to pay for.
    QTimer::singleShot(1, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        QCoreApplication::processEvents();
        clickButton(form.Command1());
    });
    const int status = session.run();
    stop = true;
    poster.join();
    QCoreApplication::removePostedEvents(&receiver);
    QDir::setCurrent(previous);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(session.platform.pauses(), 0);
    EXPECT_GE(watch.events, 50) << "too few events to tell";
    EXPECT_LE(watch.longestWait, kLongestWaitMs) << "an event waited this long, in ms of search time";
    EXPECT_GE(watch.repaints, 5) << "too few repaints to tell";
    EXPECT_LE(watch.longestUnpainted, kLongestUnpaintedMs) << "drawing stayed off the screen this long, in ms";
}

} // namespace
