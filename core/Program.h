// The running program as its routines see it: the state record, the platform, and the way out.
#pragma once

#include "core/Failure.h"
#include "core/FormState.h"
#include "core/Platform.h"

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

    // The event pump before every orientation the search tries: well over a billion in a full
    // run. Most calls only count; the platform is called when its budget of skipped pumps has run
    // out (every call, for a budget of 1), and if a handler it ran ended the program, nothing more
    // of the logic runs.
    void pump()
    {
        if (pumpDue()) [[unlikely]]
            pumpPlatform();
    }
    void pumpPlatform();
    // For a loop that keeps the count of pumps left in a register, as the search does with its
    // other fields: it counts down itself, calls pumpPlatform() when it reaches 0 and writes the
    // count back before anything can look at the program, so pumpCount() stays exact.
    std::int32_t pumpsLeft() const { return m_pumpsLeft; }
    void setPumpsLeft(std::int32_t left) { m_pumpsLeft = left; }
    // Pumps so far, counted here whatever the platform's budget.
    std::int64_t pumpCount() const { return m_pumpsBeforeBudget + (m_budget - m_pumpsLeft); }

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

private:
    bool pumpDue() { return --m_pumpsLeft <= 0; }
    void failNoThrow(const char* message) noexcept;
    // An exception the program does not expect, with what it says of itself if anything.
    void failUnexpected(const char* what) noexcept;

    bool m_ended = false;
    int m_exitStatus = 0;
    // The first pump calls the platform; after each call it grants a new budget.
    std::int32_t m_pumpsLeft = 1;
    std::int32_t m_budget = 1;
    std::int64_t m_pumpsBeforeBudget = 0;
};
