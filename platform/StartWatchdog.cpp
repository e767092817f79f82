// The start's watchdog: one thread that sleeps until the deadline or until the start is over.
#include "platform/StartWatchdog.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// The sockets a thread of this process is blocked on in poll or ppoll, by the paths their peers
// listen on: the server that does not answer. Linux tells a thread's current system call and its
// arguments in /proc; the descriptors are read from the thread's own poll array, in this process's
// memory, with process_vm_readv, which fails cleanly where a plain read could fault. Empty when
// the thread is not in such a call or none of its descriptors is a connected local socket.
std::string socketsWaitedOn(pid_t thread)
{
    char name[64];
    std::snprintf(name, sizeof name, "/proc/self/task/%d/syscall", static_cast<int>(thread));
    std::FILE* file = std::fopen(name, "re");
    if (file == nullptr)
        return {};
    long number = -1;
    std::uintptr_t fds = 0;
    std::uintmax_t count = 0;
    const int read = std::fscanf(file, "%ld 0x%" SCNxPTR " 0x%jx", &number, &fds, &count);
    std::fclose(file);
    bool polling = false;
#ifdef SYS_poll
    polling = polling || number == SYS_poll;
#endif
#ifdef SYS_ppoll
    polling = polling || number == SYS_ppoll;
#endif
    if (read != 3 || !polling || count == 0 || count > 64)
        return {};
    std::vector<pollfd> waited(count);
    iovec local{waited.data(), waited.size() * sizeof(pollfd)};
    iovec remote{reinterpret_cast<void*>(fds), local.iov_len};
    if (::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) != static_cast<ssize_t>(local.iov_len))
        return {};
    std::string found;
    for (const pollfd& entry : waited) {
        sockaddr_un peer{};
        socklen_t length = sizeof peer;
        if (entry.fd < 0 || ::getpeername(entry.fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
            peer.sun_family != AF_UNIX || length <= offsetof(sockaddr_un, sun_path))
            continue;
        std::string path(peer.sun_path, length - offsetof(sockaddr_un, sun_path));
        if (!path.empty() && path.front() == '\0')
            path.front() = '@'; // an abstract name, as ss and netstat show one
        while (!path.empty() && path.back() == '\0')
            path.pop_back();
        if (path.empty())
            continue;
        for (char& c : path) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                c = '?'; // the line stays one line of text
        }
        found += (found.empty() ? "" : ", ") + path;
    }
    return found;
}

} // namespace

StartWatchdog::StartWatchdog(std::chrono::milliseconds limit, std::string firstStep, Expiry expiry)
    : m_limit(limit), m_deadline(std::chrono::steady_clock::now() + limit), m_expiry(std::move(expiry)),
      m_step(std::move(firstStep)), m_watched(::gettid()), m_thread([this] { watch(); })
{
}

StartWatchdog::~StartWatchdog()
{
    disarm();
    m_thread.join();
}

void StartWatchdog::step(std::string what)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_step = std::move(what);
}

void StartWatchdog::disarm()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_fired)
            return;
        m_armed = false;
    }
    m_wake.notify_all();
}

bool StartWatchdog::armed() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_armed && !m_fired;
}

void StartWatchdog::watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_wake.wait_until(lock, m_deadline, [this] { return !m_armed; }))
        return;
    m_fired = true;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_limit).count();
    const std::string sockets = socketsWaitedOn(m_watched);
    const std::string line = "itanarabe: 起動から " + std::to_string(seconds) + " 秒たっても窓を出せません (" + m_step +
                             (sockets.empty() ? std::string() : "; 答えを待っていたソケット: " + sockets) + ")\n";
    lock.unlock();
    m_expiry(line);
}

void StartWatchdog::expire(const std::string& line)
{
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    ::_exit(1);
}
