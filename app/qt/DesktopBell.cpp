// The desktop sound theme's bell, played with libcanberra on a thread of its own.
#include "app/qt/DesktopBell.h"

#include <QGuiApplication>
#include <QString>

#include <canberra.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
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

    // Every bell is played under this one id, so that a new one can stop the one before.
    static constexpr std::uint32_t kBellId = 1;

    void run()
    {
        ca_context* context = nullptr;
        bool played = false; // a bell on this connection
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
                if (Clock::now() < nextConnection || !makeContext(context)) {
                    nextConnection = Clock::now() + kReconnectInterval;
                    continue;
                }
            }
            // A bell that lasts longer than the time to the next pattern would pile up on the
            // server, one stream a pattern: the new one takes the place of the one still sounding.
            // Only once a bell has been played on this connection: there is none to stop before.
            if (played)
                ca_context_cancel(context, kBellId);
            const int result = ca_context_play(context, kBellId, CA_PROP_EVENT_ID, "bell",
                                               CA_PROP_CANBERRA_CACHE_CONTROL, "permanent", nullptr);
            if (result == CA_SUCCESS) {
                played = true;
                continue;
            }
            if (isConnectionLost(result)) {
                // Tried afresh with a new connection, a while later: the server may come back.
                ca_context_destroy(context);
                context = nullptr;
                played = false;
                nextConnection = Clock::now() + kReconnectInterval;
                continue;
            }
            // Any other failure is the sound's: the theme has no bell, or one that cannot be read or
            // played (a broken or truncated file, a device, a folder, a file of gigabytes). It stays
            // so, and libcanberra keeps the file open after each failed play, one descriptor a
            // pattern: the bell is given up for the rest of the run.
            ca_context_destroy(context);
            return;
        }
    }

    // Failures of the connection to the sound server, rather than of the sound.
    static bool isConnectionLost(int result)
    {
        switch (result) {
        case CA_ERROR_STATE:
        case CA_ERROR_NODRIVER:
        case CA_ERROR_NOTAVAILABLE:
        case CA_ERROR_DISCONNECTED:
        case CA_ERROR_DESTROYED:
        case CA_ERROR_CANCELED:
        case CA_ERROR_FORKED:
        case CA_ERROR_OOM:
            return true;
        default:
            return false;
        }
    }

    // A context connected to the sound server, or none. Connected here rather than by the first
    // play: libcanberra refuses everything but a play on a context that is not open yet, and the
    // first bell must find it ready.
    static bool makeContext(ca_context*& context)
    {
        if (ca_context_create(&context) != CA_SUCCESS) {
            context = nullptr;
            return false;
        }
        // Only the sound server: libcanberra would otherwise fall back to ALSA's own devices, and
        // ALSA prints its complaints on standard error where there is no sound card.
        ca_context_set_driver(context, "pulse");
        ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "板並べ", CA_PROP_APPLICATION_ID, "itanarabe",
                                nullptr);
        if (ca_context_open(context) == CA_SUCCESS)
            return true;
        ca_context_destroy(context);
        context = nullptr;
        return false;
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
