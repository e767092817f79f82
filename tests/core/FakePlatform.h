// A platform for headless tests: records every call, serves files from memory, plays scripted events.
#pragma once

#include "app/Form1Events.h"
#include "app/StartUp.h"
#include "core/Platform.h"
#include "core/Program.h"
#include "pieces/Orientations.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class CallKind {
    SetVisible,
    SetText,
    SetFocus,
    SetCanvasScale,
    DrawRect,
    Pump,
    Wait,
    Beep,
    ReadFile,
    EndProgram,
    ReportFailure,
    Event, // a scripted handler about to run, named in text
};

// One call into the platform. Only the fields that belong to its kind are set; the rest stay at
// their defaults so that whole calls can be compared.
struct Call {
    CallKind kind = CallKind::Pump;
    Control control = Control::Form1;
    bool visible = false;
    std::string text;                     // set text, file name, failure message, event name
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0; // rectangle corners; canvas width, height, top, left
    std::int32_t color = 0;
    RectKind rectKind = RectKind::Outline;
    SecondCorner corner = SecondCorner::Absolute;
    int status = 0;

    bool operator==(const Call&) const = default;

    static Call visibility(Control control, bool visible);
    static Call textOf(Control control, const std::string& text);
    static Call focus(Control control);
    static Call canvasScale(float width, float height, float top, float left);
    static Call outline(float x1, float y1, float x2, float y2);             // black, absolute corners
    static Call cell(float left, float top, float size, std::int32_t color); // filled, relative
    static Call simple(CallKind kind);                                       // pump, wait, beep
    static Call readFile(const std::string& name);
    static Call end(int status);
    static Call failure(const std::string& message);
    static Call event(const std::string& name);
};

// gtest prints calls with this in its failure messages.
void PrintTo(const Call& call, std::ostream* out);
std::string describe(const Call& call);

// A file the fake platform serves from memory: its text, then filler bytes made as they are read
// (a sparse file, /dev/zero), then more text. Reading may fail at its end, and may come in pieces.
struct FakeFile {
    static constexpr std::uint64_t kEndless = UINT64_MAX;

    std::string text;
    char filler = '\0';
    std::uint64_t fillerBytes = 0; // kEndless: for ever
    std::string after;
    std::string readError;      // not empty: the read after all the above fails with this reason
    std::size_t pieceBytes = 0; // the most one read gives; 0: as much as it asks for
};

// When a scripted action runs. Pumps are counted from 1; a pause is the stretch from Frame1 shown
// to Frame1 hidden, pauses and their passes (waits) also counted from 1.
struct Trigger {
    enum class When { Pump, EveryPump, PausePass, EveryWait };
    When when = When::Pump;
    std::int64_t number = 0;
    std::int64_t pass = 0;

    static Trigger atPump(std::int64_t n) { return {When::Pump, n, 0}; }
    static Trigger everyPump() { return {When::EveryPump, 0, 0}; }
    static Trigger inPause(std::int64_t pause, std::int64_t pass = 1) { return {When::PausePass, pause, pass}; }
    static Trigger everyWait() { return {When::EveryWait, 0, 0}; }
};

// What a script entry does: a click on a control (through the window's real handlers), recorded as
// an event call, or a look at the program from inside the pump, which leaves no call behind.
struct Action {
    std::string name;
    std::function<void(Program&)> run;
    bool recorded = true;

    static Action next();             // Command2
    static Action abort();            // Command3
    static Action run1();             // Command1, Run
    static Action quit();             // m2
    static Action close();            // the window's frame
    static Action size(int cellSize); // m11..m14 for 20, 30, 40, 50
    // The user moves the focus (Tab, a click, a screen reader's focus); nullopt: to no control.
    // Recorded as an event "focus" plus the control's name, or "focus nowhere".
    static Action focusTo(std::optional<Control> control);
    static Action call(std::string name, std::function<void(Program&)> look);
};

struct ScriptEntry {
    Trigger trigger;
    Action action;
};

// Totals kept in every mode; in counting mode they are all that is kept.
struct CallCounts {
    std::int64_t pumps = 0;
    std::int64_t waits = 0;
    std::int64_t beeps = 0;
    std::int64_t pauses = 0; // Frame1 shown
    std::int64_t outlines = 0;
    std::int64_t coloredCells = 0;
    std::int64_t whiteCells = 0;
    std::int64_t moves = 0; // moveDrawn
    std::int64_t failures = 0;
    std::int64_t ends = 0;
};

class FakePlatform final : public Platform {
public:
    enum class Mode { Record, Count };

    explicit FakePlatform(Mode mode = Mode::Record) : m_mode(mode) { updatePumpFastPath(); }

    void attach(Program& program) { m_program = &program; }

    void setFile(const std::string& name, std::string text);
    void setFile(const std::string& name, FakeFile file);
    void setMissingFile(const std::string& name, std::string error);
    // The folder a file that cannot be opened is said to have been looked up in; empty: unknown.
    void setFolder(std::string folder) { m_folder = std::move(folder); }
    static constexpr const char* kFolder = "/home/user/pieces";
    // Bytes that reads of served files have given so far.
    std::uint64_t bytesServed() const { return m_bytesServed; }
    void setScript(std::vector<ScriptEntry> script);
    void addToScript(Trigger trigger, Action action);

    const std::vector<Call>& calls() const { return m_calls; }
    std::vector<Call> callsOf(CallKind kind) const;
    // Index of the first call of this kind at or after from, or calls().size() when there is none.
    std::size_t find(CallKind kind, std::size_t from = 0) const;
    const CallCounts& counts() const { return m_counts; }
    // Things that must never happen, found while running: a call after the end, a draw or a pump
    // during a pause, a wait outside one, a text other than the number of the pause it precedes.
    const std::vector<std::string>& oddities() const { return m_oddities; }
    const std::string& lastText() const { return m_lastText; }

    // Platform
    void setVisible(Control control, bool visible) override;
    void setText(Control control, const std::string& text) override;
    void setFocus(Control control) override;
    bool focusLeft(Control control) const override;
    // Where the focus is: given by setFocus or by a scripted move; hiding the panel with the focus
    // inside moves it on to the canvas, as a window gives it to the next control that takes it.
    std::optional<Control> focus() const { return m_focus; }
    void moveFocus(std::optional<Control> control) { m_focus = control; }
    void setCanvasScale(float width, float height, float top, float left) override;
    void drawRect(float x1, float y1, float x2, float y2, std::int32_t color, RectKind kind,
                  SecondCorner corner) override;
    // Counted, not recorded: a move's end is the search's word to the pace, and the calls
    // recorded are the window's.
    void moveDrawn() override;
    void pumpEvents() override;
    void waitForEvents() override;
    void beep() override;
    OpenedInput openInput(const std::string& name) override;
    void endProgram(int status) override;
    void reportFailure(const std::string& message) override;

    // A recording run that goes on past this many calls is taken for a runaway and quit.
    static constexpr std::size_t kMaxRecordedCalls = 5'000'000;
    // A pause that has waited this often with no Next is taken for an unanswered script and aborted.
    static constexpr std::int64_t kMaxPassesPerPause = 10'000;

private:
    void updatePumpFastPath();
    void record(Call call);
    void noteOddity(const std::string& what);
    void runPumpScript();
    void runWaitScript();
    void perform(const Action& action);
    void afterEnd(const char* what);

    Mode m_mode;
    bool m_pumpFastPath = false; // counting, and nothing to look at or check at the next pump
    bool m_pumpScriptEveryTime = false;
    Program* m_program = nullptr;
    std::map<std::string, std::shared_ptr<const FakeFile>> m_files;
    std::map<std::string, std::string> m_missingFiles; // and the reason they cannot be opened
    std::string m_folder = kFolder;
    std::uint64_t m_bytesServed = 0;
    std::vector<ScriptEntry> m_script;
    std::int64_t m_nextScriptedPump = 0; // 0: no pump is scripted
    std::vector<Call> m_calls;
    CallCounts m_counts;
    std::vector<std::string> m_oddities;
    std::string m_lastText;
    bool m_frameShown = false;
    std::int64_t m_cellsOfMove = 0; // filled since the last move's end
    std::optional<Control> m_focus;
    std::int64_t m_passInPause = 0;
    bool m_ended = false;
};

// A program on a fake platform, with the shipped orientation file (or another text) to read.
struct FakeSession {
    explicit FakeSession(FakePlatform::Mode mode = FakePlatform::Mode::Record) : platform(mode)
    {
        platform.attach(program);
    }

    // The orientation file that start-up will read.
    void serve(std::string text) { platform.setFile(kOrientationFile, std::move(text)); }
    void serve(FakeFile file) { platform.setFile(kOrientationFile, std::move(file)); }
    void load() { Form1Events::load(program); }
    void run() { Form1Events::command1Click(program); }

    FakePlatform platform;
    Program program{platform};
};
