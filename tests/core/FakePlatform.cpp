// The recording, scripted fake platform of the headless tests.
#include "FakePlatform.h"

#include "app/Form1Events.h"
#include "app/StartUp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace {

// Plays the window for headless tests: it counts the program's platform calls, records them in
// Record mode, and acts on the program by script. pumpEvents and waitForEvents look for entries
// that are due and run their handlers at once, inside the call. Two shared states, whether the
// program has ended and whether Frame1 is shown, decide which calls are out of place; those are
// noted as oddities for the test to examine, and the call still goes ahead. Limits on recorded
// calls and on passes of a pause end a run that would otherwise go on for ever. The static Call
// functions build the values that recorded calls are compared with.
std::string colorText(std::int32_t color)
{
    std::ostringstream text;
    text << "(" << redOf(color) << "," << greenOf(color) << "," << blueOf(color) << ")";
    return text.str();
}

} // namespace

// Like the other functions that build a Call, this sets only the fields its kind uses and leaves
// the rest at their defaults, so a call made by a test can equal a recorded one.
Call Call::visibility(Control control, bool visible)
{
    Call c;
    c.kind = CallKind::SetVisible;
    c.control = control;
    c.visible = visible;
    return c;
}

Call Call::textOf(Control control, const std::string& text)
{
    Call c;
    c.kind = CallKind::SetText;
    c.control = control;
    c.text = text;
    return c;
}

Call Call::focus(Control control)
{
    Call c;
    c.kind = CallKind::SetFocus;
    c.control = control;
    return c;
}

// The coordinate fields are reused here: x1 and y1 hold width and height, x2 and y2 hold top and
// left, in the order of the parameters.
Call Call::canvasScale(float width, float height, float top, float left)
{
    Call c;
    c.kind = CallKind::SetCanvasScale;
    c.x1 = width;
    c.y1 = height;
    c.x2 = top;
    c.y2 = left;
    return c;
}

// Both corners are absolute: x2 and y2 are a position, not a size. The colour is black, so an
// outline drawn in another colour will not compare equal.
Call Call::outline(float x1, float y1, float x2, float y2)
{
    Call c;
    c.kind = CallKind::DrawRect;
    c.x1 = x1;
    c.y1 = y1;
    c.x2 = x2;
    c.y2 = y2;
    c.color = RGB(0, 0, 0);
    c.rectKind = RectKind::Outline;
    c.corner = SecondCorner::Absolute;
    return c;
}

// The second corner is relative, so the size stands in both x2 and y2: a cell at (150, 120) of
// size 50 reaches to (200, 170).
Call Call::cell(float left, float top, float size, std::int32_t color)
{
    Call c;
    c.kind = CallKind::DrawRect;
    c.x1 = left;
    c.y1 = top;
    c.x2 = size;
    c.y2 = size;
    c.color = color;
    c.rectKind = RectKind::Filled;
    c.corner = SecondCorner::Relative;
    return c;
}

Call Call::simple(CallKind kind)
{
    Call c;
    c.kind = kind;
    return c;
}

Call Call::readFile(const std::string& name)
{
    Call c;
    c.kind = CallKind::ReadFile;
    c.text = name;
    return c;
}

Call Call::end(int status)
{
    Call c;
    c.kind = CallKind::EndProgram;
    c.status = status;
    return c;
}

Call Call::failure(const std::string& message)
{
    Call c;
    c.kind = CallKind::ReportFailure;
    c.text = message;
    return c;
}

// Not a platform call but a mark in the record, showing between which calls a scripted action was
// performed.
Call Call::event(const std::string& name)
{
    Call c;
    c.kind = CallKind::Event;
    c.text = name;
    return c;
}

// The switch has no default, so a kind added to CallKind gives an empty text until it gets a case
// here.
std::string describe(const Call& c)
{
    std::ostringstream out;
    switch (c.kind) {
    case CallKind::SetVisible:
        out << "setVisible(" << controlName(c.control) << ", " << (c.visible ? "true" : "false") << ")";
        break;
    case CallKind::SetText:
        out << "setText(" << controlName(c.control) << ", \"" << c.text << "\")";
        break;
    case CallKind::SetFocus:
        out << "setFocus(" << controlName(c.control) << ")";
        break;
    case CallKind::SetCanvasScale:
        out << "setCanvasScale(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ")";
        break;
    case CallKind::DrawRect:
        out << "drawRect(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ", " << colorText(c.color) << ", "
            << (c.rectKind == RectKind::Filled ? "filled" : "outline") << ", "
            << (c.corner == SecondCorner::Relative ? "relative" : "absolute") << ")";
        break;
    case CallKind::Pump:
        out << "pumpEvents()";
        break;
    case CallKind::Wait:
        out << "waitForEvents()";
        break;
    case CallKind::Beep:
        out << "beep()";
        break;
    case CallKind::ReadFile:
        out << "openInput(\"" << c.text << "\")";
        break;
    case CallKind::EndProgram:
        out << "endProgram(" << c.status << ")";
        break;
    case CallKind::ReportFailure:
        out << "reportFailure(\"" << c.text << "\")";
        break;
    case CallKind::Event:
        out << "event " << c.text;
        break;
    }
    return out.str();
}

void PrintTo(const Call& call, std::ostream* out)
{
    *out << describe(call);
}

// The name is what the record shows for the press, and tests search for it, so renaming it here
// breaks their lookups. The same goes for the other actions.
Action Action::next()
{
    return {"Command2", [](Program& p) { Form1Events::command2Click(p); }};
}

Action Action::abort()
{
    return {"Command3", [](Program& p) { Form1Events::command3Click(p); }};
}

Action Action::run1()
{
    return {"Command1", [](Program& p) { Form1Events::command1Click(p); }};
}

Action Action::quit()
{
    return {"m2", [](Program& p) { Form1Events::m2Click(p); }};
}

Action Action::close()
{
    return {"close", [](Program& p) { Form1Events::closeRequested(p); }};
}

Action Action::size(int cellSize)
{
    switch (cellSize) {
    case 20:
        return {"m11", [](Program& p) { Form1Events::m11Click(p); }};
    case 30:
        return {"m12", [](Program& p) { Form1Events::m12Click(p); }};
    case 40:
        return {"m13", [](Program& p) { Form1Events::m13Click(p); }};
    case 50:
        return {"m14", [](Program& p) { Form1Events::m14Click(p); }};
    }
    // Fails the running test, yet still returns an action that does nothing, so the script stays
    // usable.
    ADD_FAILURE() << "no menu item sets the cell size " << cellSize;
    return {"none", [](Program&) {}};
}

// An empty control means that the focus is nowhere. The control is captured by value because the
// action runs long after this call returns.
Action Action::focusTo(std::optional<Control> control)
{
    return {std::string("focus ") + (control ? controlName(*control) : "nowhere"), [control](Program& p) {
                // moveFocus is reached through the fake's own type, hence the cast; on another
                // platform the action throws.
                auto* fake = dynamic_cast<FakePlatform*>(&p.platform);
                if (fake == nullptr)
                    throw std::logic_error("Action::focusTo runs on a FakePlatform only");
                fake->moveFocus(control);
            }};
}

// The false keeps the action out of the record, so a test can look at the program or extend the
// script without changing the list of calls it compares.
Action Action::call(std::string name, std::function<void(Program&)> look)
{
    return {std::move(name), std::move(look), false};
}

void FakePlatform::setFile(const std::string& name, std::string text)
{
    FakeFile file;
    file.text = std::move(text);
    setFile(name, std::move(file));
}

// A name is either served or missing, never both, so each setter removes it from the other map.
// Files are shared and constant: an input that is already open keeps reading the old contents
// after its name is set anew.
void FakePlatform::setFile(const std::string& name, FakeFile file)
{
    m_missingFiles.erase(name);
    m_files[name] = std::make_shared<const FakeFile>(std::move(file));
}

void FakePlatform::setMissingFile(const std::string& name, std::string error)
{
    m_files.erase(name);
    m_missingFiles[name] = std::move(error);
}

void FakePlatform::setScript(std::vector<ScriptEntry> script)
{
    // What was derived from the old script is cleared first, since addToScript only ever adds to
    // it.
    m_script.clear();
    m_pumpScriptEveryTime = false;
    m_nextScriptedPump = 0;
    for (ScriptEntry& entry : script)
        addToScript(entry.trigger, std::move(entry.action));
}

// May be called while the program runs, also from an action of the script. A pump trigger whose
// number has already passed is stored but never falls due.
void FakePlatform::addToScript(Trigger trigger, Action action)
{
    m_script.push_back({trigger, std::move(action)});
    if (trigger.when == Trigger::When::EveryPump)
        m_pumpScriptEveryTime = true;
    updatePumpFastPath();
    // m_nextScriptedPump is the lowest pump number still to come, with 0 for none. At pump 50,
    // adding 60 sets it to 60, adding 55 then lowers it to 55, and adding 40 leaves it alone.
    if (trigger.when == Trigger::When::Pump && trigger.number > m_counts.pumps &&
        (m_nextScriptedPump == 0 || trigger.number < m_nextScriptedPump))
        m_nextScriptedPump = trigger.number;
}

std::vector<Call> FakePlatform::callsOf(CallKind kind) const
{
    std::vector<Call> found;
    std::copy_if(m_calls.begin(), m_calls.end(), std::back_inserter(found),
                 [kind](const Call& c) { return c.kind == kind; });
    return found;
}

// Returns the number of recorded calls when there is no such call at or after from.
std::size_t FakePlatform::find(CallKind kind, std::size_t from) const
{
    for (std::size_t i = from; i < m_calls.size(); ++i) {
        if (m_calls[i].kind == kind)
            return i;
    }
    return m_calls.size();
}

// In Count mode the call is dropped, so tests that read the list of calls need Record mode.
void FakePlatform::record(Call call)
{
    if (m_mode == Mode::Record)
        m_calls.push_back(std::move(call));
}

void FakePlatform::noteOddity(const std::string& what)
{
    // A fault that repeats on every call would otherwise fill memory with the same line.
    if (m_oddities.size() < 100)
        m_oddities.push_back(what);
}

// Only makes a note. The caller goes on to record the call, so it still shows in the list.
void FakePlatform::afterEnd(const char* what)
{
    if (m_ended)
        noteOddity(std::string(what) + " after the program ended");
}

namespace {
// The containment is written out by hand: Frame1 holds these four controls, and any other area
// holds only itself. A control added to the frame has to be added here, or hiding the frame will
// not take the focus from it.
bool inside(Control control, Control area)
{
    if (control == area)
        return true;
    if (area != Control::Frame1)
        return false;
    switch (control) {
    case Control::Label2:
    case Control::Text1:
    case Control::Command2:
    case Control::Command3:
        return true;
    default:
        return false;
    }
}
} // namespace

// Showing Frame1 is what begins a pause for the counts and the script, and hiding it ends one.
// Other controls are only recorded.
void FakePlatform::setVisible(Control control, bool visible)
{
    afterEnd("setVisible");
    record(Call::visibility(control, visible));
    if (control != Control::Frame1)
        return;
    if (visible) {
        if (m_frameShown)
            noteOddity("Frame1 shown twice");
        ++m_counts.pauses;
        // The text must be set before the frame is shown: four blanks and the number of the pause,
        // so "    3" for the third. Anything else is noted as an oddity.
        std::string expected = "    ";
        expected += std::to_string(m_counts.pauses);
        if (m_lastText != expected) {
            std::ostringstream what;
            what << "pause " << m_counts.pauses << " shows \"" << m_lastText << "\"";
            noteOddity(what.str());
        }
        // Passes are counted anew in each pause, so a trigger for pass 2 means the second wait of
        // that pause.
        m_passInPause = 0;
    } else if (m_focus && inside(*m_focus, Control::Frame1)) {
        // A hidden control cannot keep the focus, so it moves on to Picture1, and focusLeft then
        // answers true for the frame.
        m_focus = Control::Picture1;
    }
    m_frameShown = visible;
    // Has to follow the assignment above, because the fast path depends on whether the frame is
    // shown.
    updatePumpFastPath();
}

void FakePlatform::setText(Control control, const std::string& text)
{
    afterEnd("setText");
    record(Call::textOf(control, text));
    if (control == Control::Text1)
        m_lastText = text;
}

void FakePlatform::setFocus(Control control)
{
    afterEnd("setFocus");
    record(Call::focus(control));
    m_focus = control;
}

// True also when nothing has the focus. For Frame1, focus on a control inside it, such as Text1,
// does not count as having left.
bool FakePlatform::focusLeft(Control control) const
{
    return !m_focus || !inside(*m_focus, control);
}

void FakePlatform::setCanvasScale(float width, float height, float top, float left)
{
    afterEnd("setCanvasScale");
    record(Call::canvasScale(width, height, top, left));
}

void FakePlatform::drawRect(float x1, float y1, float x2, float y2, std::int32_t color, RectKind kind,
                            SecondCorner corner)
{
    if (m_ended || m_frameShown) [[unlikely]]
        noteOddity(m_ended ? "drawRect after the program ended" : "drawRect during a pause");
    if (kind == RectKind::Outline) {
        ++m_counts.outlines;
    } else {
        // Filled cells are counted in two groups, pure white and every other colour; both count
        // towards the five that moveDrawn expects.
        ++(color == RGB(255, 255, 255) ? m_counts.whiteCells : m_counts.coloredCells);
        ++m_cellsOfMove;
    }
    // The Call is built only when it is kept, so Count mode pays for the counters alone.
    if (m_mode == Mode::Record) {
        Call c;
        c.kind = CallKind::DrawRect;
        c.x1 = x1;
        c.y1 = y1;
        c.x2 = x2;
        c.y2 = y2;
        c.color = color;
        c.rectKind = kind;
        c.corner = corner;
        m_calls.push_back(std::move(c));
    }
}

// Checks that exactly five filled cells were drawn since the last move, one for each cell of a
// piece; outlines do not count. It adds nothing to the record, so lists of calls compare the same
// with or without it.
void FakePlatform::moveDrawn()
{
    if (m_ended) [[unlikely]]
        noteOddity("moveDrawn after the program ended");
    if (m_cellsOfMove != 5) [[unlikely]]
        noteOddity("moveDrawn after " + std::to_string(m_cellsOfMove) + " cells");
    m_cellsOfMove = 0;
    ++m_counts.moves;
}

// Folds four conditions into one flag, so that a pump in a long counting run has little to test.
// Whoever changes the mode, the every-pump marker, the end or the frame must call this afterwards,
// or pumps would go on by the old answer.
void FakePlatform::updatePumpFastPath()
{
    m_pumpFastPath = m_mode == Mode::Count && !m_pumpScriptEveryTime && !m_ended && !m_frameShown;
}

void FakePlatform::pumpEvents()
{
    // The complete run pumps well over a billion times: when counting, only counting happens
    // unless a script entry is due.
    ++m_counts.pumps;
    // The count was raised just above and is at least 1, so a next number of 0 never matches and
    // means that nothing is scheduled.
    if (m_pumpFastPath && m_counts.pumps != m_nextScriptedPump) [[likely]]
        return;
    // Recorded before the script runs, so an event entry comes directly after the pump that
    // delivered it.
    if (m_mode == Mode::Record)
        m_calls.push_back(Call::simple(CallKind::Pump));
    if (m_ended || m_frameShown)
        noteOddity(m_ended ? "pumpEvents after the program ended" : "pumpEvents during a pause");
    if (m_pumpScriptEveryTime || m_counts.pumps == m_nextScriptedPump)
        runPumpScript();
    // Without this a search that never ends would fill memory. Only Record mode can get here, as
    // the list does not grow otherwise, and the check for the end keeps the quit from being sent
    // again.
    if (m_calls.size() > kMaxRecordedCalls && !m_ended) {
        std::ostringstream what;
        what << "runaway: more than " << kMaxRecordedCalls << " calls; quitting";
        noteOddity(what.str());
        perform(Action::quit());
    }
}

void FakePlatform::waitForEvents()
{
    ++m_counts.waits;
    // Raised before the script is consulted, so the first wait of a pause is pass 1.
    ++m_passInPause;
    record(Call::simple(CallKind::Wait));
    if (m_ended || !m_frameShown)
        noteOddity(m_ended ? "waitForEvents after the program ended" : "waitForEvents outside a pause");
    runWaitScript();
    // Comes after the script, so an answer given in this very pass has had its chance. The abort
    // lets a test whose script forgot a pause finish with an oddity instead of hanging.
    if (m_passInPause > kMaxPassesPerPause && !m_ended) {
        std::ostringstream what;
        what << "pause " << m_counts.pauses << " never answered; aborting";
        noteOddity(what.str());
        perform(Action::abort());
    }
}

void FakePlatform::runPumpScript()
{
    const std::int64_t pump = m_counts.pumps;
    // The size is read anew on each turn, because an action may append entries; those are then
    // looked at in this same pass. Nothing more is performed once an action has ended the program.
    for (std::size_t i = 0; i < m_script.size() && !m_ended; ++i) {
        const Trigger& t = m_script[i].trigger;
        if (t.when == Trigger::When::EveryPump || (t.when == Trigger::When::Pump && t.number == pump)) {
            const Action action = m_script[i].action;
            perform(action);
        }
    }
    // Worked out afresh from the whole script: with entries at 5, 9 and 20, pump 9 leaves 20 as
    // the next, and pump 20 leaves 0.
    m_nextScriptedPump = 0;
    for (const ScriptEntry& entry : m_script) {
        const Trigger& t = entry.trigger;
        if (t.when == Trigger::When::Pump && t.number > pump &&
            (m_nextScriptedPump == 0 || t.number < m_nextScriptedPump))
            m_nextScriptedPump = t.number;
    }
}

void FakePlatform::runWaitScript()
{
    const std::int64_t pause = m_counts.pauses;
    for (std::size_t i = 0; i < m_script.size() && !m_ended; ++i) {
        const Trigger& t = m_script[i].trigger;
        bool due = false;
        switch (t.when) {
        case Trigger::When::PausePass:
            // Pause and pass must both match. Several entries for the same pass all run, in the
            // order in which they were added.
            due = t.number == pause && t.pass == m_passInPause;
            break;
        case Trigger::When::EveryWait:
            due = true;
            break;
        case Trigger::When::Pump:
        case Trigger::When::EveryPump:
            break;
        }
        if (due) {
            const Action action = m_script[i].action;
            perform(action);
        }
    }
}

// Callers pass a copy of a script entry's action: a look may add entries to the script as it runs,
// which can move the entries.
void FakePlatform::perform(const Action& action)
{
    // A fake used without a program fails the test here instead of dereferencing null.
    if (m_program == nullptr) {
        ADD_FAILURE() << "the fake platform has no program to send " << action.name << " to";
        return;
    }
    // The entry goes in before the handler runs, so the calls the handler makes follow it, and it
    // is there even when the handler throws.
    if (action.recorded)
        record(Call::event(action.name));
    action.run(*m_program);
}

void FakePlatform::beep()
{
    afterEnd("beep");
    ++m_counts.beeps;
    record(Call::simple(CallKind::Beep));
}

namespace {

// A served file read in order: its three parts one after another, made as they are asked for.
class FakeInput final : public InputFile {
public:
    // Holds its share of the file but only a reference to the count of served bytes, so the object
    // that owns the count has to outlive the input.
    FakeInput(std::shared_ptr<const FakeFile> file, std::uint64_t& served) : m_file(std::move(file)), m_served(served)
    {
    }

    std::size_t read(char* buffer, std::size_t size) override
    {
        // Limits what one read gives, so that a reader meets short reads well before the end; 0
        // means no limit.
        if (m_file->pieceBytes > 0)
            size = std::min(size, m_file->pieceBytes);
        std::size_t given = 0;
        // One read may cross from part to part: with the text "abc" and two filler bytes, a read
        // of 4 gives abc and one filler byte.
        while (given < size) {
            const std::size_t got = readPart(buffer + given, size - given);
            if (got == 0)
                break;
            given += got;
        }
        // The error appears only when a read gives nothing, so all the data arrives first. A
        // reader learns of it by checking error() after the read that returned 0.
        if (given == 0 && !m_file->readError.empty())
            m_error = m_file->readError;
        m_served += given;
        return given;
    }

    const std::string& error() const override { return m_error; }

private:
    // Up to size bytes from the part the position is in; 0 at the end of the last one.
    std::size_t readPart(char* buffer, std::size_t size)
    {
        // The position runs through all three parts, and the length of each part passed is taken
        // off. With 10 bytes of text, 100 of filler and 5 after it, position 112 becomes 102 and
        // then 2, the third byte of the last part.
        const FakeFile& f = *m_file;
        std::uint64_t pos = m_pos;
        if (pos < f.text.size())
            return copy(f.text, pos, buffer, size);
        pos -= f.text.size();
        if (f.fillerBytes == FakeFile::kEndless || pos < f.fillerBytes) {
            // An endless filler fills whatever is asked for, so the part after it is never
            // reached.
            std::uint64_t left = f.fillerBytes == FakeFile::kEndless ? size : f.fillerBytes - pos;
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, size));
            std::memset(buffer, f.filler, n);
            m_pos += n;
            return n;
        }
        pos -= f.fillerBytes;
        if (pos < f.after.size())
            return copy(f.after, pos, buffer, size);
        return 0;
    }

    // Expects pos to lie inside the part, as both callers check; otherwise the subtraction would
    // wrap to a huge length.
    std::size_t copy(const std::string& part, std::uint64_t pos, char* buffer, std::size_t size)
    {
        const std::size_t n = std::min(size, part.size() - static_cast<std::size_t>(pos));
        std::memcpy(buffer, part.data() + pos, n);
        m_pos += n;
        return n;
    }

    std::shared_ptr<const FakeFile> m_file;
    std::uint64_t& m_served;
    std::uint64_t m_pos = 0;
    std::string m_error;
};

} // namespace

// A name that was never set fails like one set as missing, but with the usual system text. On
// success each call gives a new input that starts at the first byte, even when the same file is
// opened twice.
OpenedInput FakePlatform::openInput(const std::string& name)
{
    afterEnd("openInput");
    record(Call::readFile(name));
    if (const auto missing = m_missingFiles.find(name); missing != m_missingFiles.end())
        return {nullptr, missing->second, m_folder};
    const auto found = m_files.find(name);
    if (found == m_files.end())
        return {nullptr, "No such file or directory", m_folder};
    return {std::make_unique<FakeInput>(found->second, m_bytesServed), {}};
}

// Does not end the process: it marks the end and returns, so whatever the program still does can
// be noted as coming after it. A second call is noted, counted and recorded as well.
void FakePlatform::endProgram(int status)
{
    if (m_ended)
        noteOddity("endProgram called twice");
    ++m_counts.ends;
    record(Call::end(status));
    m_ended = true;
    m_frameShown = false;
    updatePumpFastPath();
}

// Has to come before endProgram; a report made after the end is noted as an oddity.
void FakePlatform::reportFailure(const std::string& message)
{
    afterEnd("reportFailure");
    ++m_counts.failures;
    record(Call::failure(message));
}
