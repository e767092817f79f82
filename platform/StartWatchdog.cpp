// The start's watchdog: one thread that sleeps until the deadline or until the start is over.
#include "platform/StartWatchdog.h"

#include "platform/ErrorOutput.h"

#include <unistd.h>

// Runs a thread that sleeps until a deadline fixed at construction and, unless disarmed first,
// passes a line naming the latest step to the expiry handler. The step and both flags are shared
// under one mutex, so whichever of disarm and expiry takes it first wins. Destruction joins the
// thread.
StartWatchdog::StartWatchdog(std::chrono::milliseconds limit, std::string firstStep, Expiry expiry)
    : m_limit(limit), m_deadline(std::chrono::steady_clock::now() + limit), m_expiry(std::move(expiry)),
      m_step(std::move(firstStep)), m_thread([this] { watch(); })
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
    // The predicate is tested again at the deadline, so a disarm that got the mutex first still
    // counts.
    if (m_wake.wait_until(lock, m_deadline, [this] { return !m_armed; }))
        return;
    m_fired = true;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_limit).count();
    const std::string line =
        "itanarabe: 起動から " + std::to_string(seconds) + " 秒たっても窓を出せません (" + m_step + ")\n";
    // Released first, so the handler may itself call step, disarm or armed without deadlock.
    lock.unlock();
    m_expiry(line);
}

void StartWatchdog::expire(const std::string& line)
{
    ErrorOutput::write(line);
    ::_exit(1);
}
