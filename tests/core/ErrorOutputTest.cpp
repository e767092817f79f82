// Standard error without waiting for good: a full pipe nobody reads drops the text, a pipe with room takes it.
#include "platform/ErrorOutput.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

using namespace std::chrono_literals;

namespace {

// Runs body in a child process whose standard error is the write end of a new pipe (the child
// opens ErrorOutput on it after prepare has had the pipe), and returns the child's exit status:
// what ErrorOutput keeps is the process's own. A child that blocks is ended by its alarm.
int inChild(const std::function<void(int readEnd, int writeEnd)>& prepare, const std::function<int(int readEnd)>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(60);
        int ends[2];
        if (::pipe(ends) != 0 || ::dup2(ends[1], STDERR_FILENO) < 0)
            ::_exit(100);
        prepare(ends[0], ends[1]);
        ErrorOutput::open();
        ::_exit(body(ends[0]));
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

void fill(int /*readEnd*/, int writeEnd)
{
    ::fcntl(writeEnd, F_SETFL, ::fcntl(writeEnd, F_GETFL) | O_NONBLOCK);
    const std::string block(65536, 'x');
    while (::write(writeEnd, block.data(), block.size()) > 0) {
    }
    // Back to blocking, as a pipe a shell makes is: a plain write would now wait for ever.
    ::fcntl(writeEnd, F_SETFL, ::fcntl(writeEnd, F_GETFL) & ~O_NONBLOCK);
}

// Reads what the pipe holds; the line written last is at its end.
std::string drain(int readEnd)
{
    ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) | O_NONBLOCK);
    std::string all;
    char chunk[65536];
    for (ssize_t n; (n = ::read(readEnd, chunk, sizeof chunk)) > 0;)
        all.append(chunk, static_cast<std::size_t>(n));
    return all;
}

} // namespace

TEST(ErrorOutput, AFullPipeNobodyReadsDropsTheTextAndAPipeWithRoomTakesItAgain)
{
    EXPECT_EQ(inChild(fill,
                      [](int readEnd) {
                          if (ErrorOutput::write("dropped\n", 50ms))
                              return 1;
                          if (ErrorOutput::write("dropped at once\n", 1h)) // no second wait
                              return 2;
                          const std::string held = drain(readEnd);
                          if (held.find("dropped") != std::string::npos)
                              return 3;
                          if (!ErrorOutput::write("taken\n"))
                              return 4;
                          return drain(readEnd) == "taken\n" ? 0 : 5;
                      }),
              0);
}

TEST(ErrorOutput, APipeWhoseReaderHasGoneTakesNothingAndEndsNothing)
{
    // A plain write there would end the process with SIGPIPE.
    EXPECT_EQ(inChild([](int readEnd, int) { ::close(readEnd); },
                      [](int) { return ErrorOutput::write("nobody\n") ? 1 : 0; }),
              0);
}
