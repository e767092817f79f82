// libFuzzer target: arbitrary bytes as "ita_data2.txt", through the real start-up and a bounded search.
//
// The input is the orientation file, read by the program's streaming reader in pieces of sizes
// drawn from the input itself, so fields and the byte-order mark fall across reads. Start-up must either fill the
// table exactly as the file format says or end the program with a report that names the file; a
// table that loads is then searched for a bounded number of event pumps, so piece numbers out of
// range and walks that leave the grid run into the checked arrays. Whatever the input, the
// program must end through the platform exactly once, and for a table that keeps the rules the
// search relies on, the search must never fail and its stack must always describe the board.
#include "app/Form1Events.h"
#include "app/StartUp.h"
#include "core/FormState.h"
#include "core/Platform.h"
#include "core/Program.h"
#include "pieces/Orientations.h"
#include "pieces/QuotedText.h"
#include "search/Search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Enough to get deep into a search and through several pattern pauses of a quickly tiling table,
// small enough that every input finishes in well under a millisecond or so.
constexpr int kPumpLimit = 4000;
constexpr int kValueCount = kOrientationCount * kValuesPerOrientation;

[[noreturn]] void violated(const char* what, const std::string& detail = {})
{
    std::fprintf(stderr, "fuzz_orientations: %s %s\n", what, detail.c_str());
    std::abort();
}

void check(bool condition, const char* what, const std::string& detail = {})
{
    if (!condition)
        violated(what, detail);
}

// The file format written down a second time, independently of the program's reader: values
// separated by commas or line feeds, blanks (space, tab, carriage return) around them ignored,
// empty fields skipped, a leading UTF-8 byte-order mark ignored, each a signed decimal that fits
// 32 bits. Only the first kValueCount values are looked at.
struct ExpectedTable {
    enum class Outcome { Ok, TooFew, NotWhole, TooLarge } outcome = Outcome::Ok;
    int valuesFound = 0;
    std::string badField;
    std::array<std::int32_t, kValueCount> values{};
};

ExpectedTable expectTable(std::string_view text)
{
    ExpectedTable table;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    std::size_t pos = 0;
    while (table.valuesFound < kValueCount && pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size() && text[end] != ',' && text[end] != '\n')
            ++end;
        std::string_view field = text.substr(pos, end - pos);
        pos = end + 1;
        while (!field.empty() && blank(field.front()))
            field.remove_prefix(1);
        while (!field.empty() && blank(field.back()))
            field.remove_suffix(1);
        if (field.empty())
            continue;

        std::string_view digits = field;
        bool negative = false;
        if (digits.front() == '+' || digits.front() == '-') {
            negative = digits.front() == '-';
            digits.remove_prefix(1);
        }
        bool whole = !digits.empty();
        for (char c : digits)
            whole = whole && c >= '0' && c <= '9';
        if (!whole) {
            table.outcome = ExpectedTable::Outcome::NotWhole;
            table.badField = std::string(field);
            return table;
        }
        std::int64_t magnitude = 0;
        bool fits = true;
        for (char c : digits) {
            magnitude = magnitude * 10 + (c - '0');
            if (magnitude > (std::int64_t{1} << 31)) {
                fits = false;
                break;
            }
        }
        const std::int64_t value = negative ? -magnitude : magnitude;
        if (!fits || value > INT32_MAX || value < INT32_MIN) {
            table.outcome = ExpectedTable::Outcome::TooLarge;
            table.badField = std::string(field);
            return table;
        }
        table.values.at(static_cast<std::size_t>(table.valuesFound)) = static_cast<std::int32_t>(value);
        ++table.valuesFound;
    }
    if (table.valuesFound < kValueCount)
        table.outcome = ExpectedTable::Outcome::TooFew;
    return table;
}

std::int32_t valueAt(const ExpectedTable& table, int orientation, int position)
{
    return table.values.at(static_cast<std::size_t>((orientation - 1) * kValuesPerOrientation + position));
}

// The rules of the file that the search relies on (anchor at (0, 0), the other cells after it in
// scan order, each an edge-neighbour of one listed before it, all distinct), for every orientation
// that can be placed. Orientations of piece 0 are never placed and so never examined.
bool keepsTheRules(const ExpectedTable& table)
{
    for (int n = 1; n <= kOrientationCount; ++n) {
        const std::int32_t piece = valueAt(table, n, 0);
        if (piece == 0)
            continue;
        if (piece < 1 || piece > 12)
            return false;
        std::array<std::int64_t, 5> x{};
        std::array<std::int64_t, 5> y{};
        for (std::size_t i = 0; i < 5; ++i) {
            x.at(i) = valueAt(table, n, 1 + 2 * static_cast<int>(i));
            y.at(i) = valueAt(table, n, 2 + 2 * static_cast<int>(i));
        }
        if (x[0] != 0 || y[0] != 0)
            return false;
        for (std::size_t i = 1; i < 5; ++i) {
            if (x.at(i) < 0 || (x.at(i) == 0 && y.at(i) <= 0))
                return false;
            bool touches = false;
            for (std::size_t j = 0; j < i; ++j) {
                if (x.at(i) == x.at(j) && y.at(i) == y.at(j))
                    return false;
                if (std::abs(x.at(i) - x.at(j)) + std::abs(y.at(i) - y.at(j)) == 1)
                    touches = true;
            }
            if (!touches)
                return false;
        }
    }
    return true;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The input as a file that gives it in pieces of 1 to 64 bytes, their sizes drawn from a generator
// seeded by the input, so the same input is always read the same way.
class PieceInput final : public InputFile {
public:
    explicit PieceInput(std::string_view bytes) : m_bytes(bytes)
    {
        for (char c : bytes.substr(0, 16))
            m_state = m_state * 31 + static_cast<unsigned char>(c);
    }

    std::size_t read(char* buffer, std::size_t size) override
    {
        check(size > 0, "a read of nothing");
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::size_t piece = 1 + static_cast<std::size_t>((m_state >> 33) % 64);
        const std::size_t n = std::min({size, piece, m_bytes.size() - m_pos});
        std::copy_n(m_bytes.data() + m_pos, n, buffer);
        m_pos += n;
        return n;
    }

    const std::string& error() const override { return m_error; }

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
    std::uint64_t m_state = 0x9E3779B97F4A7C15ULL;
    std::string m_error;
};

class FuzzPlatform final : public Platform {
public:
    FuzzPlatform(std::string_view file, bool tableKeepsRules) : m_file(file), m_tableKeepsRules(tableKeepsRules) {}

    Program* program = nullptr;
    bool searching = false;
    int endCalls = 0;
    int endStatus = -1;
    int failureReports = 0;
    std::string failure;
    int pumps = 0;
    bool stoppedByUs = false;
    int patternsShown = 0;

    void setVisible(Control control, bool visible) override
    {
        check(control == Control::Frame1, "only the pattern panel is shown or hidden");
        if (visible)
            ++patternsShown;
    }
    void setText(Control control, const std::string& text) override
    {
        check(control == Control::Text1, "only the pattern number box gets a text");
        check(text == "    " + std::to_string(patternsShown + 1), "pattern number text", text);
    }
    void setFocus(Control control) override { check(control == Control::Command2, "focus only goes to Next"); }
    void setCanvasScale(float width, float height, float top, float left) override
    {
        check(width == 640 && height == 400 && top == 0 && left == 0, "canvas scale");
    }
    void drawRect(float x1, float y1, float x2, float y2, std::int32_t, RectKind, SecondCorner) override
    {
        check(searching, "drawing before Run");
        check(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2), "corner not finite");
    }
    void pumpEvents() override
    {
        if (m_tableKeepsRules)
            checkSearchState();
        pumpOnce(false);
    }
    void waitForEvents() override
    {
        // Only the pattern pause waits; with a table that keeps the rules the board is full then.
        if (m_tableKeepsRules)
            checkFullBoard();
        pumpOnce(true);
    }
    void beep() override { check(searching, "beep outside the search"); }
    OpenedInput openInput(const std::string& name) override
    {
        check(name == kOrientationFile, "opened another file", name);
        return {std::make_unique<PieceInput>(m_file), {}};
    }
    void endProgram(int status) override
    {
        ++endCalls;
        endStatus = status;
        check(endCalls == 1, "endProgram called more than once");
        check(status == (failureReports > 0 ? 1 : 0), "exit status does not match the failure reports");
    }
    void reportFailure(const std::string& message) override
    {
        check(endCalls == 0, "failure reported after the end");
        ++failureReports;
        failure = message;
        check(!message.empty(), "empty failure message");
    }

private:
    void pumpOnce(bool inPause)
    {
        ++pumps;
        if (pumps >= kPumpLimit) {
            if (!stoppedByUs) {
                stoppedByUs = true;
                Form1Events::m2Click(*program);
            }
        } else if (inPause) {
            Form1Events::command2Click(*program);
        }
    }

    // Between the steps of the search: the stack describes the board and the pieces left, and the
    // target is the first empty cell in scan order.
    void checkSearchState() const
    {
        const FormState& s = program->state;
        check(s.Depth >= 0 && s.Depth < 12, "depth out of range at a pump", std::to_string(s.Depth));
        std::array<std::array<int, 8>, 12> covered{};
        std::array<int, 13> placed{};
        for (int d = 0; d < s.Depth; ++d) {
            const int orientation = s.StackOrient[d];
            const int piece = s.PieceOf[orientation];
            check(piece >= 1 && piece <= 12, "stacked orientation of no piece");
            ++placed.at(static_cast<std::size_t>(piece));
            for (int i = 0; i <= 4; ++i) {
                const int x = s.StackX[d] + s.OffX[orientation][i];
                const int y = s.StackY[d] + s.OffY[orientation][i];
                check(x >= 1 && x <= 10 && y >= 1 && y <= 6, "stacked piece off the board");
                ++covered.at(static_cast<std::size_t>(x)).at(static_cast<std::size_t>(y));
            }
        }
        for (int piece = 1; piece <= 12; ++piece)
            check(s.PieceLeft[piece] == 1 - placed.at(static_cast<std::size_t>(piece)), "PieceLeft disagrees");
        bool targetSeen = false;
        for (int x = 1; x <= 10; ++x) {
            for (int y = 1; y <= 6; ++y) {
                const int count = covered.at(static_cast<std::size_t>(x)).at(static_cast<std::size_t>(y));
                check(count <= 1, "two pieces on one cell");
                check(s.Board[x][y] == (count == 1 ? COVERED : EMPTY), "board disagrees with the stack");
                if (count == 0 && !targetSeen) {
                    targetSeen = true;
                    check(s.CurX == x && s.CurY == y, "target is not the first empty cell");
                }
            }
        }
    }

    void checkFullBoard() const
    {
        const FormState& s = program->state;
        check(s.Depth == 12, "pause without twelve pieces");
        for (int x = 1; x <= 10; ++x) {
            for (int y = 1; y <= 6; ++y)
                check(s.Board[x][y] == COVERED, "pause with an empty cell");
        }
        for (int piece = 1; piece <= 12; ++piece)
            check(s.PieceLeft[piece] == 0, "pause with a piece left");
    }

    std::string_view m_file;
    bool m_tableKeepsRules;
};

void checkLoadedTable(const FormState& s, const ExpectedTable& table)
{
    for (int n = 1; n <= kOrientationCount; ++n) {
        check(s.PieceOf[n] == valueAt(table, n, 0), "PieceOf", std::to_string(n));
        for (int i = 0; i <= 4; ++i) {
            check(s.OffX[n][i] == valueAt(table, n, 1 + 2 * i), "OffX", std::to_string(n));
            check(s.OffY[n][i] == valueAt(table, n, 2 + 2 * i), "OffY", std::to_string(n));
        }
    }
    check(s.PieceOf[0] == 0, "PieceOf[0] written");
    for (int i = 0; i <= 4; ++i)
        check(s.OffX[0][i] == 0 && s.OffY[0][i] == 0, "offsets of orientation 0 written");
    for (int x = 0; x <= 11; ++x) {
        for (int y = 0; y <= 7; ++y) {
            const bool playing = x >= 1 && x <= 10 && y >= 1 && y <= 6;
            const std::int32_t expected = playing ? EMPTY : (x == 0 ? 0 : BORDER);
            check(s.Board[x][y] == expected, "board after start-up");
        }
    }
}

void checkLoadFailure(const FuzzPlatform& platform, const ExpectedTable& table)
{
    check(platform.failureReports == 1 && platform.endStatus == 1, "start-up failed without one report");
    const std::string& message = platform.failure;
    check(contains(message, kOrientationFile), "failure does not name the file", message);
    switch (table.outcome) {
    case ExpectedTable::Outcome::Ok:
        violated("a well-formed file was rejected", message);
    case ExpectedTable::Outcome::TooFew:
        check(contains(message, std::to_string(kValueCount)) && contains(message, std::to_string(table.valuesFound)),
              "short file: counts missing from the message", message);
        break;
    case ExpectedTable::Outcome::NotWhole:
    case ExpectedTable::Outcome::TooLarge:
        check(contains(message, quoteOutsideText(table.badField, table.badField.size())),
              "bad value not quoted in the message", message);
        // The two kinds of bad value end their messages differently; the quoted value sits before.
        check(message.ends_with(table.outcome == ExpectedTable::Outcome::TooLarge ? "範囲を超えています"
                                                                                  : "整数ではありません"),
              "too-large and not-whole values told apart", message);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const ExpectedTable table = expectTable(file);
    const bool wellFormed = table.outcome == ExpectedTable::Outcome::Ok;
    const bool keepsRules = wellFormed && keepsTheRules(table);

    FuzzPlatform platform(file, keepsRules);
    Program program(platform);
    platform.program = &program;

    Form1Events::load(program);
    if (program.ended()) {
        checkLoadFailure(platform, table);
        return 0;
    }
    check(wellFormed, "a malformed file was accepted");
    check(platform.endCalls == 0 && platform.failureReports == 0, "start-up ended the program and went on");
    checkLoadedTable(program.state, table);

    platform.searching = true;
    Form1Events::command1Click(program);
    // It ends the program when it fails or is stopped; when it has tried everything it returns
    // and the window stays.
    const bool ended = platform.failureReports > 0 || platform.stoppedByUs;
    check(program.ended() == ended && platform.endCalls == (ended ? 1 : 0),
          ended ? "the search went on after a failure or Quit"
                : "the search ended the program when it had tried everything");
    if (keepsRules)
        check(platform.failureReports == 0, "a table that keeps the rules made the search fail", platform.failure);
    if (platform.failureReports == 0 && !platform.stoppedByUs)
        check(program.state.Depth == 0, "the search ended with pieces on the board");
    return 0;
}
