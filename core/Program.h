// The running program as its routines see it: the state record, the platform, and the way out.
#pragma once

#include "core/Failure.h"
#include "core/FormState.h"
#include "core/Platform.h"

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

    // The event pump as the logic uses it: if a handler ended the program, nothing more runs.
    void pump()
    {
        platform.pumpEvents();
        if (m_ended) [[unlikely]]
            throw ProgramEnd{};
    }
    void waitForEvents()
    {
        platform.waitForEvents();
        if (m_ended)
            throw ProgramEnd{};
    }

    // Runs one event handler: nothing once the program has ended; an end or a failure inside it
    // is settled here so that it never travels into the windowing system's own frames.
    template <typename Handler>
    void handle(Handler&& handler) noexcept
    {
        if (m_ended)
            return;
        try {
            handler();
        } catch (const ProgramEnd&) {
        } catch (const RunFailure& failure) {
            failNoThrow(failure.message);
        }
    }

    // Set while the Run button's handler is running the search, so a second press does nothing.
    bool searchRunning = false;

private:
    void failNoThrow(const std::string& message) noexcept;

    bool m_ended = false;
    int m_exitStatus = 0;
};
