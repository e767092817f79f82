// The standard descriptors opened on /dev/null where they are closed.
#include "platform/StandardStreams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool openClosedStandardStreams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lower descriptors are open by now, so open gives this one; dup2 covers the case
        // where it did not.
        int opened = -1;
        do
            opened = ::open("/dev/null", O_RDWR | O_NOCTTY);
        while (opened < 0 && errno == EINTR);
        if (opened < 0)
            return false;
        if (opened != fd) {
            const bool moved = ::dup2(opened, fd) == fd;
            ::close(opened);
            if (!moved)
                return false;
        }
    }
    return true;
}
