// The ways the program ends, by request or by a failure, and the platform's turn in the pump.
#include "core/Program.h"

#include <algorithm>
#include <cstdio>

void Program::endProgram()
{
    if (!m_ended) {
        m_ended = true;
        m_exitStatus = 0;
        platform.endProgram(0);
    }
    throw ProgramEnd{};
}

void Program::pumpPlatform()
{
    m_pumpsBeforeBudget += m_budget;
    m_budget = std::max(platform.pumpBudget(), 1);
    m_pumpsLeft = m_budget;
    platform.pumpEvents();
    if (m_ended) [[unlikely]]
        throw ProgramEnd{};
}

void Program::failNoThrow(const std::string& message) noexcept
{
    if (m_ended)
        return;
    m_ended = true;
    m_exitStatus = 1;
    try {
        platform.reportFailure(message);
    } catch (...) {
        std::fputs(message.c_str(), stderr);
        std::fputc('\n', stderr);
    }
    platform.endProgram(1);
}
