// The ways the program ends: by request, or by a failure it does not handle.
#include "Program.h"

#include <cstdio>

namespace {
// Raises index failures as RunFailure and ends the program with status 0 on request or 1 on
// failure. m_ended lets only the first ending set the status and reach the platform. EndProgram
// and Fail then throw ProgramEnd to unwind their caller, while failNoThrow returns.
[[noreturn]] void throwOutOfRange(const char* array, const std::string& indices, int index, int lo, int hi)
{
    throw RunFailure{"配列の添字が範囲外です: " + std::string(array) + "[" + indices + "] (添字 " +
                     std::to_string(index) + " は " + std::to_string(lo) + ".." + std::to_string(hi) + " の外です)"};
}
} // namespace

void throwIndexFailure(const char* array, int index, int lo, int hi)
{
    throwOutOfRange(array, std::to_string(index), index, lo, hi);
}

void throwIndexFailure2(const char* array, int first, int second, int lo, int hi)
{
    // The "][" joins both indices inside the outer brackets, so 3 and 9 read as [3][9]; the range
    // named applies to the second.
    throwOutOfRange(array, std::to_string(first) + "][" + std::to_string(second), second, lo, hi);
}

void Program::EndProgram()
{
    if (!m_ended) {
        m_ended = true;
        m_exitStatus = 0;
        platform.endProgram(0);
    }
    throw ProgramEnd{};
}

void Program::Fail(const std::string& message)
{
    failNoThrow(message);
    throw ProgramEnd{};
}

void Program::failNoThrow(const std::string& message) noexcept
{
    if (m_ended)
        return;
    // Set before reporting, so a failure raised during the report returns early.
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
