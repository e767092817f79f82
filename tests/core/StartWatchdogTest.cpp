// The start's watchdog: it fires once its deadline passes with the start not over, and never after.
#include "platform/StartWatchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// What the watchdog reported, kept in place of ending the process.
struct Reports {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> lines;

    StartWatchdog::Expiry expiry()
    {
        return [this](const std::string& line) {
            const std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(line);
            arrived.notify_all();
        };
    }

    // Waits, up to a bound far beyond the short deadlines below, for one line.
    bool waitForOne(std::chrono::seconds bound = 30s)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, bound, [this] { return !lines.empty(); });
    }
};

} // namespace

TEST(StartWatchdog, ReportsTheStepUnderWayOnceTheDeadlinePasses)
{
    Reports reports;
    {
        StartWatchdog watchdog(1ms, "the first step", reports.expiry());
        watchdog.step("the display");
        ASSERT_TRUE(reports.waitForOne()) << "no report";
        EXPECT_FALSE(watchdog.armed());
        watchdog.disarm(); // too late: changes nothing
    }
    ASSERT_EQ(reports.lines.size(), 1u);
    const std::string& line = reports.lines[0];
    EXPECT_EQ(line.rfind("itanarabe: 起動から 0 秒たっても窓を出せません (", 0), 0u) << line;
    EXPECT_TRUE(line.find("the display") != std::string::npos || line.find("the first step") != std::string::npos)
        << line;
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
}

TEST(StartWatchdog, NeverFiresOnceDisarmedNorWhenDestroyedBeforeItsDeadline)
{
    Reports reports;
    const auto started = std::chrono::steady_clock::now();
    {
        StartWatchdog watchdog(std::chrono::hours(1), "start", reports.expiry());
        EXPECT_TRUE(watchdog.armed());
        watchdog.disarm();
        EXPECT_FALSE(watchdog.armed());
    }
    {
        StartWatchdog watchdog(std::chrono::hours(1), "start", reports.expiry());
    }
    // Its thread woke at once: nothing waited for the hour.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10min);
    EXPECT_TRUE(reports.lines.empty());
}
