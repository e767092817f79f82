// What the window benches measure a stretch of the program by: wall time, processor time and wake-ups.
#pragma once

#include <QDir>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

inline double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Context switches of every thread of the program: each sleep that ends is one.
inline long long wakeUps()
{
    long long total = 0;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        std::ifstream status("/proc/self/task/" + task.toStdString() + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::atoll(line.substr(line.find(':') + 1).c_str());
        }
    }
    return total;
}

struct Spent {
    double cpuShare; // of one core
    double wakeUpsPerSecond;
};

// Measures a stretch of waiting in Qt's loop, then runs then.
inline void measureWait(double seconds, Spent& spent, std::function<void()> then)
{
    const double cpu = processCpuMs();
    const long long woken = wakeUps();
    const Clock::time_point start = Clock::now();
    QTimer::singleShot(static_cast<int>(seconds * 1e3), [=, &spent] {
        const double ms = msSince(start);
        spent = {(processCpuMs() - cpu) / ms, static_cast<double>(wakeUps() - woken) * 1e3 / ms};
        then();
    });
}

} // namespace bench
