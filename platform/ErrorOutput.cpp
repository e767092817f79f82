// Standard error through a descriptor that never blocks, with a bounded wait for room.
#include "platform/ErrorOutput.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Way {
    Plain,    // a file, or what else never waits on a reader: written as it is
    Reopened, // a pipe or a terminal, opened again on a descriptor of its own that never blocks
    Socket,   // a socket (a desktop's journal): each write asks not to wait
    Polled,   // a pipe or terminal that could not be opened again: a write only once it has room
    Nowhere,  // no standard error, or a pipe nobody will ever read
};

struct Target {
    int fd = -1;
    Way way = Way::Nowhere;
};

Target openTarget()
{
    struct stat status {};
    if (::fstat(STDERR_FILENO, &status) != 0)
        return {};
    if (S_ISSOCK(status.st_mode))
        return {STDERR_FILENO, Way::Socket};
    if (!S_ISFIFO(status.st_mode) && !S_ISCHR(status.st_mode))
        return {STDERR_FILENO, Way::Plain};
    // Setting O_NONBLOCK on descriptor 2 itself would change it for every process that shares
    // it, the shell that started the program among them: a new open of the same pipe or
    // terminal has flags of its own.
    const int fd = ::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0)
        return {fd, Way::Reopened};
    if (errno == ENXIO)
        return {}; // a pipe with no reader left
    return {STDERR_FILENO, Way::Polled};
}

// The descriptor the writes go through, and how; set by open() alone.
Target current;
std::atomic<bool> opened{false};

// A write to a pipe whose reader has gone raises SIGPIPE, which would end the program for a
// message nobody can read: held back in the writing thread while it writes, and taken if the
// write raised it.
class PipeSignalHeld {
public:
    PipeSignalHeld()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_before);
        sigset_t pending;
        m_pendingBefore = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }
    ~PipeSignalHeld()
    {
        if (m_raised && !m_pendingBefore) {
            const timespec now{};
            sigtimedwait(&m_pipe, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

    void raised() { m_raised = true; }

private:
    sigset_t m_pipe{};
    sigset_t m_before{};
    bool m_pendingBefore = false;
    bool m_raised = false;
};

// Set once a write had to drop: later writes do not wait until one goes through whole.
std::atomic<bool> dropping{false};

// Waits until the descriptor has room or the deadline passes; false when it passed, or the
// descriptor has failed.
bool waitForRoom(int fd, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd waited{fd, POLLOUT, 0};
        const int ready = ::poll(&waited, 1, left > 0 ? static_cast<int>(left) : 0);
        if (ready > 0)
            return (waited.revents & POLLOUT) != 0;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

void ErrorOutput::open()
{
    if (current.way == Way::Reopened)
        ::close(current.fd);
    current = openTarget();
    dropping.store(false);
    opened.store(true);
}

bool ErrorOutput::write(std::string_view text, std::chrono::milliseconds patience)
{
    if (!opened.load())
        open();
    const Target& to = current;
    if (to.way == Way::Nowhere)
        return false;
    const auto deadline =
        std::chrono::steady_clock::now() + (dropping.load() ? std::chrono::milliseconds(0) : patience);
    PipeSignalHeld held;
    std::size_t written = 0;
    while (written < text.size()) {
        if (to.way == Way::Polled && !waitForRoom(to.fd, deadline))
            break;
        const char* rest = text.data() + written;
        const std::size_t size = text.size() - written;
        const ssize_t n =
            to.way == Way::Socket ? ::send(to.fd, rest, size, MSG_DONTWAIT | MSG_NOSIGNAL) : ::write(to.fd, rest, size);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EPIPE)
            held.raised();
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && to.way != Way::Polled && waitForRoom(to.fd, deadline))
            continue;
        break;
    }
    const bool whole = written == text.size();
    dropping.store(!whole);
    return whole;
}
