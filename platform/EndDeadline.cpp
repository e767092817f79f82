// The end's deadline: a detached thread that ends the process if the teardown outlasts it.
#include "platform/EndDeadline.h"

#include <system_error>
#include <thread>
#include <unistd.h>

void EndDeadline::arm(std::chrono::milliseconds limit, int status)
{
    try {
        std::thread([limit, status] {
            std::this_thread::sleep_for(limit);
            ::_exit(status);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the teardown runs unwatched, as it would have.
    }
}
