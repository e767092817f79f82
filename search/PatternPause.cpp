// The pause at a complete tiling: beep, show the pattern's number, wait for Next.
#include "search/Search.h"

#include "core/Program.h"

#include <string>

namespace {
// The text shown for a pattern number: three spaces, then the number as it is printed with its
// sign, a space for plus.
std::string patternText(int patternCount)
{
    std::string text = patternCount < 0 ? "   " : "    ";
    text += std::to_string(patternCount);
    return text;
}
} // namespace

void PatternPause(Program& program)
{
    FormState& s = program.state;
    program.platform.beep();
    s.PatternCount = s.PatternCount + 1;
    program.platform.setText(Control::Text1, patternText(s.PatternCount));
    program.platform.setVisible(Control::Frame1, true);
    WaitForNext(program);
    program.platform.setVisible(Control::Frame1, false);
    s.NextFlag = 0;
}

void WaitForNext(Program& program)
{
    // The focus goes back to Next on every pass, whatever the user tabbed or clicked to meanwhile:
    // the pause waits for Next alone, so the keyboard always answers it.
    do {
        program.platform.setFocus(Control::Command2);
        program.waitForEvents();
    } while (program.state.NextFlag != 1);
}
