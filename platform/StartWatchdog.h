// A deadline for the program's start: the window up in time, or one line saying what it waited for.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// Starting, the program waits on servers of the session inside Qt: the display server, the
// session's D-Bus bus, the accessibility bus. One that accepts the connection and never answers
// holds the program for ever, with no window and no word. A watchdog is armed for the whole start;
// if the start is not over by its deadline, it ends the program from a thread of its own: one
// line on standard error naming the step that was under way and the servers that step uses, and
// status 1.
class StartWatchdog {
public:
    // What the watchdog does at the deadline, given the line to report. The program's writes the
    // line and ends the process at once (see expire); tests give their own.
    using Expiry = std::function<void(const std::string& line)>;

    StartWatchdog(std::chrono::milliseconds limit, std::string firstStep, Expiry expiry = expire);
    // Disarms the watchdog, if still armed, and waits for its thread, which wakes at once.
    ~StartWatchdog();
    StartWatchdog(const StartWatchdog&) = delete;
    StartWatchdog& operator=(const StartWatchdog&) = delete;

    // The step of the start now under way, for the line.
    void step(std::string what);
    // The start is over: the watchdog will not fire. Once the deadline has passed it may have
    // fired already; then this comes too late and changes nothing.
    void disarm();
    bool armed() const;

    // Writes the line on standard error, with write(2) alone, since the thread that is stuck may
    // hold any lock of the C library's, and waiting a bounded time at most for a reader (see
    // ErrorOutput); then ends the process with status 1 without running any of its exit
    // handlers, which could wait for that same thread.
    [[noreturn]] static void expire(const std::string& line);

private:
    void watch();

    const std::chrono::milliseconds m_limit;
    const std::chrono::steady_clock::time_point m_deadline;
    Expiry m_expiry;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_step;
    bool m_armed = true;
    bool m_fired = false;
    std::thread m_thread; // last: started once everything it reads is set
};
