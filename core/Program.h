// The running program as its routines see it: the state record, the platform, and the way out.
#pragma once

#include "core/Failure.h"
#include "core/FormState.h"
#include "core/Platform.h"
#include "core/SearchWatcher.h"

#include <cstdint>
#include <exception>
#include <new>
#include <string>

class Program {
public:
    explicit Program(Platform& platform) : platform(platform) {}
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    FormState state;
    Platform& platform;

    bool ended() const { return m_ended; }
    int exitStatus() const { return m_exitStatus; }

    // End of program: immediate and silent. Unwinds to the outermost handler.
    [[noreturn]] void endProgram();

    // The event pump before every orientation the search tries. If a handler it ran ended the
    // program, nothing more of the logic runs.
    void pump()
    {
        ++m_pumps;
        platform.pumpEvents();
        if (m_ended) [[unlikely]]
            throw ProgramEnd{};
    }
    // Pumps so far.
    std::int64_t pumpCount() const { return m_pumps; }

    void waitForEvents()
    {
        platform.waitForEvents();
        if (m_ended)
            throw ProgramEnd{};
    }

    // Runs one event handler: nothing once the program has ended. Nothing thrown inside it
    // travels on into the windowing system's own frames: an end is settled here, and anything
    // else (a failure, memory running out, whatever a library throws) is reported and ends the
    // program with status 1.
    template <typename Handler>
    void handle(Handler&& handler) noexcept
    {
        if (m_ended)
            return;
        try {
            handler();
        } catch (const ProgramEnd&) {
        } catch (const RunFailure& failure) {
            failNoThrow(failure.message.c_str());
        } catch (const std::bad_alloc&) {
            failNoThrow("メモリが足りません");
        } catch (const std::exception& unexpected) {
            failUnexpected(unexpected.what());
        } catch (...) {
            failUnexpected(nullptr);
        }
    }

    // Set while the Run button's handler is running the search, so a second press does nothing.
    bool searchRunning = false;

    // Told of each run's start, patterns and end; none: nobody is told.
    SearchWatcher* watcher = nullptr;
    // Placements and removals of the run under way, or of the last one.
    std::int64_t moves = 0;

private:
    void failNoThrow(const char* message) noexcept;
    // An exception the program does not expect, with what it says of itself if anything.
    void failUnexpected(const char* what) noexcept;

    bool m_ended = false;
    int m_exitStatus = 0;
    std::int64_t m_pumps = 0;
};
