// The services of the real system: the standard descriptors opened where closed, and the folder a
// file that cannot be opened was looked up in.
#include "platform/DiskInput.h"
#include "platform/StandardStreams.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct StreamsCase {
    const char* name;
    std::vector<int> closed;
};

void PrintTo(const StreamsCase& c, std::ostream* out)
{
    *out << c.name;
}

class StandardStreamsTest : public ::testing::TestWithParam<StreamsCase> {};

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_rdev == b.st_rdev;
}

} // namespace

// In a child process, which closes the case's descriptors and puts a pipe on the others, so that
// an open descriptor can be told from /dev/null. Its exit status has bit fd set for each
// descriptor that came out wrong, and bit 3 when the call failed.
TEST_P(StandardStreamsTest, OpensDevNullOnTheClosedOnesAndLeavesTheOthers)
{
    const std::vector<int> closed = GetParam().closed;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            ::_exit(64);
        struct stat devNull {};
        struct stat pipe {};
        if (::stat("/dev/null", &devNull) != 0 || ::fstat(pipeEnds[1], &pipe) != 0)
            ::_exit(64);
        for (int fd = 0; fd <= 2; ++fd) {
            if (::dup2(pipeEnds[1], fd) != fd)
                ::_exit(64);
        }
        for (int fd : closed)
            ::close(fd);
        int wrong = openClosedStandardStreams() ? 0 : 8;
        for (int fd = 0; fd <= 2; ++fd) {
            bool isClosed = false;
            for (int c : closed)
                isClosed = isClosed || c == fd;
            struct stat now {};
            if (::fstat(fd, &now) != 0 || !sameFile(now, isClosed ? devNull : pipe))
                wrong |= 1 << fd;
            // Opened for writing as well as reading: standard error must take a message.
            const int flags = ::fcntl(fd, F_GETFL);
            if (isClosed && (flags < 0 || (flags & O_ACCMODE) != O_RDWR))
                wrong |= 1 << fd;
        }
        ::_exit(wrong);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "bits: descriptors that came out wrong (1, 2, 4), failure (8)";
}

INSTANTIATE_TEST_SUITE_P(Descriptors, StandardStreamsTest,
                         ::testing::Values(StreamsCase{"NoneClosed", {}}, StreamsCase{"StandardError", {2}},
                                           StreamsCase{"StandardOutput", {1}}, StreamsCase{"StandardInput", {0}},
                                           StreamsCase{"InputAndError", {0, 2}}, StreamsCase{"AllThree", {0, 1, 2}}),
                         [](const ::testing::TestParamInfo<StreamsCase>& info) {
                             return std::string(info.param.name);
                         });

namespace {

// Runs in a fresh temporary folder, and goes back to the folder it came from afterwards.
class InTemporaryFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(m_previous, 0);
        char name[] = "/tmp/itanarabe-folder-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        char resolved[PATH_MAX];
        ASSERT_NE(::realpath(name, resolved), nullptr);
        m_folder = resolved;
        ASSERT_EQ(::chdir(m_folder.c_str()), 0);
    }

    void TearDown() override
    {
        if (m_previous >= 0) {
            EXPECT_EQ(::fchdir(m_previous), 0);
            ::close(m_previous);
        }
        if (!m_folder.empty())
            ::rmdir((m_folder + "/folder").c_str()), ::rmdir(m_folder.c_str());
    }

    int m_previous = -1;
    std::string m_folder;
};

} // namespace

TEST_F(InTemporaryFolder, AFileThatCannotBeOpenedNamesTheFolderItWasLookedUpIn)
{
    const OpenedInput missing = openFromDisk("ita_data2.txt");
    EXPECT_EQ(missing.file, nullptr);
    EXPECT_EQ(missing.error, "No such file or directory");
    EXPECT_EQ(missing.folder, m_folder);
    EXPECT_EQ(currentFolder(), m_folder);

    ASSERT_EQ(::mkdir("folder", 0700), 0);
    const OpenedInput notAFile = openFromDisk("folder");
    EXPECT_EQ(notAFile.file, nullptr);
    EXPECT_EQ(notAFile.folder, m_folder);
}

TEST_F(InTemporaryFolder, AFolderThatWasRemovedHasNoName)
{
    ASSERT_EQ(::rmdir(m_folder.c_str()), 0);
    EXPECT_EQ(currentFolder(), "");
    const OpenedInput missing = openFromDisk("ita_data2.txt");
    EXPECT_EQ(missing.file, nullptr);
    EXPECT_EQ(missing.folder, "");
}
