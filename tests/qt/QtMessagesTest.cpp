// Qt's messages through the program's handler: a repeat is counted whatever the line's pattern, and the last one is
// never lost.
#include "app/qt/QtMessages.h"
#include "platform/ErrorOutput.h"

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs body in a child process with the program's handler installed and standard error a pipe,
// and returns the lines the child wrote there, each less the time its line pattern begins with.
// The handler is the process's own: the test's stays as it was.
std::vector<std::string> linesOfChild(const std::function<void()>& body)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return {"no pipe"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(60);
        ::close(ends[0]);
        ::dup2(ends[1], STDERR_FILENO);
        ErrorOutput::open();
        QtMessages::install();
        QtMessages::applicationStands();
        qSetMessagePattern(QStringLiteral("[%{time process}] %{message}"));
        body();
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string all;
    char chunk[4096];
    for (ssize_t n; (n = ::read(ends[0], chunk, sizeof chunk)) > 0;)
        all.append(chunk, static_cast<std::size_t>(n));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {"the child ended with " + std::to_string(status)};
    std::vector<std::string> lines;
    std::istringstream in(all);
    static const std::regex time(R"(\[ *[0-9.]+\] )");
    for (std::string line; std::getline(in, line);)
        lines.push_back(std::regex_replace(line, time, ""));
    return lines;
}

long countOf(const std::vector<std::string>& lines, const std::string& line)
{
    return std::count(lines.begin(), lines.end(), line);
}

} // namespace

TEST(QtMessages, ARepeatIsCountedThoughItsLineHasTheTimeInIt)
{
    const std::vector<std::string> lines = linesOfChild([] {
        for (int i = 0; i < 100; ++i)
            qWarning("the same warning");
    });
    EXPECT_EQ(countOf(lines, "the same warning"), 3) << ::testing::PrintToString(lines);
    EXPECT_EQ(countOf(lines, "itanarabe: 同じメッセージが 10 回来ました: the same warning"), 1);
    EXPECT_EQ(countOf(lines, "itanarabe: 同じメッセージが 100 回来ました: the same warning"), 1);
}

TEST(QtMessages, DebugMessagesLeaveWarningsTheirKindsAndTheLastMessageIsPrintedAtTheEnd)
{
    const std::vector<std::string> lines = linesOfChild([] {
        for (int i = 0; i < 500; ++i)
            qDebug("chatter %d", i);
        qWarning("a warning after the chatter");
        qDebug("the last words");
        // What the end of the process does (the watchdog's, or exit's).
        QtMessages::writeHeldIfFree();
    });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(countOf(lines, "a warning after the chatter"), 1) << ::testing::PrintToString(lines);
    EXPECT_EQ(countOf(lines, "chatter 100"), 0) << "counted among the other debug messages";
    EXPECT_EQ(lines.back(), "the last words");
    EXPECT_EQ(countOf(lines, "the last words"), 1);
}
