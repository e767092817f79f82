// The desktop sound theme's bell, played with libcanberra on a thread of its own.
#include "app/qt/DesktopBell.h"

#include <QGuiApplication>
#include <QString>

#include <canberra.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Opening libcanberra's connection waits for the sound server's answer (and, where the system
// allows it, for PulseAudio to be started on demand), and each sound is looked up in the theme
// and handed to the server with a round trip. None of that may hold the pause, so one thread does
// it all, woken by each ring. Rings that come while one waits to be played make one sound: a
// pattern is never announced twice, and a search that finds patterns faster than sounds start
// does not pile them up.
class BellPlayer {
public:
    static BellPlayer& instance()
    {
        // Never destroyed: at exit the thread may be inside a call to a sound server that does not
        // answer, and nothing may wait for it then. The process's end takes it with everything else.
        static BellPlayer* const player = new BellPlayer;
        return *player;
    }

    void ring()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_pending = true;
        }
        m_wake.notify_one();
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kReconnectInterval = std::chrono::seconds(2);

    BellPlayer()
    {
        std::thread([this] { run(); }).detach();
    }

    void run()
    {
        ca_context* context = nullptr;
        Clock::time_point nextConnection{};
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_pending; });
                m_pending = false;
            }
            if (!context) {
                // Each try loads libcanberra's PulseAudio driver anew and asks for a connection:
                // without a server, patterns that come fast (a user who holds Return) are not worth
                // a try each.
                if (Clock::now() < nextConnection || !makeContext(context))
                    continue;
            }
            const int result = ca_context_play(context, 0, CA_PROP_EVENT_ID, "bell", CA_PROP_CANBERRA_CACHE_CONTROL,
                                               "permanent", nullptr);
            // A theme without the bell stays so; any other failure (no server, a server that went
            // away) is tried afresh with a new connection, a while later.
            if (result != CA_SUCCESS && result != CA_ERROR_NOTFOUND) {
                ca_context_destroy(context);
                context = nullptr;
                nextConnection = Clock::now() + kReconnectInterval;
            }
        }
    }

    static bool makeContext(ca_context*& context)
    {
        if (ca_context_create(&context) != CA_SUCCESS)
            return false;
        // Only the sound server: libcanberra would otherwise fall back to ALSA's own devices, and
        // ALSA prints its complaints on standard error where there is no sound card.
        ca_context_set_driver(context, "pulse");
        ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "板並べ", CA_PROP_APPLICATION_ID, "itanarabe",
                                nullptr);
        return true;
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_pending = false;
};

} // namespace

bool DesktopBell::soundsFor(const QString& platformName)
{
    return platformName.startsWith(QLatin1String("wayland"));
}

bool DesktopBell::ring()
{
    if (!soundsFor(QGuiApplication::platformName()))
        return false;
    BellPlayer::instance().ring();
    return true;
}
