// A platform that draws nothing and answers every pause with Next, counting what the search does.
#include "BareRun.h"

#include "app/Form1Events.h"
#include "app/StartUp.h"
#include "core/Program.h"
#include "core/QuietPlatform.h"
#include "draw/BoardDrawing.h"
#include "platform/DiskInput.h"

#include <chrono>
#include <cstdio>

namespace {

class CountingPlatform final : public QuietPlatform {
public:
    explicit CountingPlatform(std::int64_t maxPatterns) : m_maxPatterns(maxPatterns) {}

    // Set after construction, since the program is itself built on this platform; waitForEvents
    // uses it unchecked, so it must be set before the first event.
    Program* program = nullptr;
    RunCounts counts;

    void setVisible(Control control, bool visible) override
    {
        // Only showing the panel counts as a pattern; hiding it again does not.
        if (control == Control::Frame1 && visible)
            ++counts.patterns;
    }
    void drawRect(float, float, float, float, std::int32_t color, RectKind kind, SecondCorner) override
    {
        // Only fills are counted as cells; other kinds of rectangle would upset the division in
        // finish.
        if (kind != RectKind::Filled)
            return;
        if (color == kWhite)
            ++m_whiteCells;
        else
            ++m_coloredCells;
    }
    void waitForEvents() override
    {
        // Zero or less sets no limit. With a limit of 3, the first two pauses click Command2 and
        // the third clicks Command3, all before this call returns.
        if (m_maxPatterns > 0 && counts.patterns >= m_maxPatterns)
            Form1Events::command3Click(*program);
        else
            Form1Events::command2Click(*program);
    }
    OpenedInput openInput(const std::string& name) override { return openFromDisk(name); }
    void endProgram(int status) override { counts.exitStatus = status; }
    void reportFailure(const std::string& message) override { counts.failure = message; }

    void finish()
    {
        // Turns cells into moves of five cells each: 50 colored cells make 10 placements. Until
        // this runs, both counts lack their totals.
        counts.placements = m_coloredCells / 5;
        counts.removals = m_whiteCells / 5;
    }

private:
    std::int64_t m_maxPatterns;
    std::int64_t m_whiteCells = 0;
    std::int64_t m_coloredCells = 0;
};

} // namespace

RunCounts runBare(std::int64_t maxPatterns)
{
    CountingPlatform platform(maxPatterns);
    Program program(platform);
    platform.program = &program;
    // The time measured takes in the load as well as the search.
    const auto start = std::chrono::steady_clock::now();
    Form1Events::load(program);
    Form1Events::command1Click(program);
    const auto stop = std::chrono::steady_clock::now();
    platform.finish();
    platform.counts.pumps = program.pumpCount();
    platform.counts.seconds = std::chrono::duration<double>(stop - start).count();
    return platform.counts;
}

std::string formatCounts(const RunCounts& c)
{
    // Each count takes at most 20 characters, which leaves ample room for the labels; a longer
    // line would be cut short, not overrun the buffer.
    char line[200];
    std::snprintf(line, sizeof line, "patterns %lld pumps %lld placements %lld removals %lld seconds %.3f",
                  static_cast<long long>(c.patterns), static_cast<long long>(c.pumps),
                  static_cast<long long>(c.placements), static_cast<long long>(c.removals), c.seconds);
    return line;
}
