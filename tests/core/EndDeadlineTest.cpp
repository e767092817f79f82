// The end's deadline: a teardown that never returns is cut off with the program's status, one that does is left alone.
#include "platform/EndDeadline.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// Runs body in a child process and returns how the child ended: its exit status, or 200 and the
// signal. A child that outlives its alarm (a deadline that never fired) ends by SIGALRM.
int inChild(const std::function<void()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(60);
        body();
        ::_exit(100);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// A teardown that waits for a thread that never ends: a wait for a condition nobody signals.
void waitForEver()
{
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock<std::mutex> lock(mutex);
    never.wait(lock, [] { return false; });
}

} // namespace

TEST(EndDeadline, EndsATeardownThatNeverReturnsWithTheProgramsStatus)
{
    for (const int status : {0, 1, 7}) {
        EXPECT_EQ(inChild([status] {
                      EndDeadline::arm(50ms, status);
                      waitForEver();
                  }),
                  status);
    }
}

TEST(EndDeadline, LeavesATeardownThatEndsInTimeItsOwnEnd)
{
    // The exit handlers run as ever, and the sleeping thread does not hold the process's end.
    EXPECT_EQ(inChild([] {
                  EndDeadline::arm(std::chrono::hours(1), 7);
                  std::exit(3);
              }),
              3);
}
