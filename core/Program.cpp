// The ways the program ends, by request or by a failure.
#include "core/Program.h"

#include <cstdio>
#include <string>

void Program::endProgram()
{
    if (!m_ended) {
        m_ended = true;
        m_exitStatus = 0;
        platform.endProgram(0);
    }
    throw ProgramEnd{};
}

void Program::failNoThrow(const char* message) noexcept
{
    if (m_ended)
        return;
    m_ended = true;
    m_exitStatus = 1;
    try {
        platform.reportFailure(message);
    } catch (...) {
        // The report itself failed (memory again, say): the message still goes somewhere.
        std::fputs(message, stderr);
        std::fputc('\n', stderr);
    }
    platform.endProgram(1);
}

void Program::failUnexpected(const char* what) noexcept
{
    static constexpr const char* kUnexpected = "予期しない例外が発生しました";
    try {
        const std::string message =
            what != nullptr && *what != '\0' ? std::string(kUnexpected) + ": " + what : std::string(kUnexpected);
        failNoThrow(message.c_str());
    } catch (...) {
        failNoThrow(kUnexpected);
    }
}
