// The start's watchdog: it fires once its deadline passes with the start not over, and never after.
#include "platform/StartWatchdog.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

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

// The thread that made the watchdog waits in poll on a local socket whose server never answers:
// the line names the socket's path. The watchdog may look at this thread before it has entered
// the poll, and then names no socket: each try gives it a longer deadline, until it has seen the
// thread in the poll.
TEST(StartWatchdog, NamesTheSocketTheStartIsWaitingOn)
{
    char folder[] = "/tmp/itanarabe-watchdog-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/silent";
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 64), 0);

    std::vector<std::string> lines;
    bool named = false;
    for (int attempt = 1; attempt <= 40 && !named; ++attempt) {
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(client, 0);
        ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        Reports reports;
        {
            StartWatchdog watchdog(std::chrono::milliseconds(attempt * attempt), "waiting",
                                   [&](const std::string& line) {
                                       reports.expiry()(line);
                                       ::shutdown(client, SHUT_RDWR); // ends the poll below
                                   });
            pollfd waiting{client, POLLIN, 0};
            ASSERT_EQ(::poll(&waiting, 1, 60000), 1) << "no report within a minute";
        }
        ASSERT_EQ(reports.lines.size(), 1u);
        lines.push_back(reports.lines[0]);
        named = reports.lines[0].find("答えを待っていたソケット: " + path + ")") != std::string::npos;
        ::close(client);
        if (const int accepted = ::accept(server, nullptr, nullptr); accepted >= 0)
            ::close(accepted);
    }
    EXPECT_TRUE(named) << "the last line: " << lines.back();
    ::close(server);
    ::unlink(path.c_str());
    ::rmdir(folder);
}
