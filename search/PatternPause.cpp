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
    if (program.watcher != nullptr)
        program.watcher->patternFound(s);
    program.platform.setText(Control::Text1, patternText(s.PatternCount));
    program.platform.setVisible(Control::Frame1, true);
    WaitForNext(program);
    program.platform.setVisible(Control::Frame1, false);
    s.NextFlag = 0;
}

void WaitForNext(Program& program)
{
    // Next has the focus when the pause begins, so that Return or Space answers it at once. After
    // that the focus is the user's: Tab goes on round Abort and the number box, and a screen
    // reader can read the number again. It is taken back to Next only once it has left the panel
    // (for the canvas, Run, or no control at all), on the pass after it left: taken back on every
    // pass, it would keep Tab from ever reaching Abort or the number box.
    bool starting = true;
    do {
        if (starting || program.platform.focusLeft(Control::Frame1))
            program.platform.setFocus(Control::Command2);
        starting = false;
        program.waitForEvents();
    } while (program.state.NextFlag != 1);
}
