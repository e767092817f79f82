// File input from the real file system: a regular file read in order, or the reason why not.
#include "platform/DiskInput.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::string systemReason(int error)
{
    return std::strerror(error);
}

OpenedInput failure(int error)
{
    return {nullptr, systemReason(error), currentFolder()};
}

OpenedInput failure(std::string reason)
{
    return {nullptr, std::move(reason), currentFolder()};
}

// What the file is when it is not a regular file, for the reason given to the user.
const char* kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "ディレクトリ";
    if (S_ISFIFO(mode))
        return "名前付きパイプ (FIFO)";
    if (S_ISSOCK(mode))
        return "ソケット";
    if (S_ISCHR(mode))
        return "キャラクタデバイス";
    if (S_ISBLK(mode))
        return "ブロックデバイス";
    return "通常のファイル以外のもの";
}

class DiskInput final : public InputFile {
public:
    explicit DiskInput(int fd) : m_fd(fd) {}
    ~DiskInput() override { ::close(m_fd); }
    DiskInput(const DiskInput&) = delete;
    DiskInput& operator=(const DiskInput&) = delete;

    std::size_t read(char* buffer, std::size_t size) override
    {
        if (!m_error.empty())
            return 0;
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, size);
            if (got >= 0)
                return static_cast<std::size_t>(got);
            if (errno != EINTR) {
                m_error = systemReason(errno);
                return 0;
            }
        }
    }

    const std::string& error() const override { return m_error; }

private:
    int m_fd;
    std::string m_error;
};

} // namespace

OpenedInput openFromDisk(const std::string& name)
{
    // Without O_NONBLOCK, opening a named pipe waits until something writes to it, which may be
    // never; O_NOCTTY keeps a terminal named so from becoming the program's own.
    int fd = -1;
    do
        fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return failure(errno);

    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return failure(error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return failure(std::string("通常のファイルではなく") + kindOf(info.st_mode) + "です");
    }
    // A regular file never blocks, but reads on a network file system may return early with
    // EAGAIN while O_NONBLOCK is set.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        return failure(error);
    }
    return {std::make_unique<DiskInput>(fd), {}};
}

std::string currentFolder()
{
    // ERANGE: the buffer is too small for the name. Past a megabyte the name counts as unknown.
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() >= (1u << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
    // Older C libraries give a folder that is no longer reachable from the root as
    // "(unreachable)/...": no name the user could go to.
    if (buffer[0] != '/')
        return {};
    return buffer.data();
}
