// The running program as its routines see it: the state record, the platform, and the way out.
#pragma once

#include "core/Failure.h"
#include "core/FormState.h"
#include "core/Platform.h"

#include <array>
#include <cstdint>
#include <exception>
#include <new>
#include <string>

// Cells of the board grid as bits: bit x * 8 + y for the cell (x, y), x = 0..11, y = 0..7.
struct CellSet {
    std::uint64_t low = 0, high = 0; // bits 0..63, then 64..95

    static constexpr int kCells = 12 * 8;
    // For a cell already known to be inside the grid.
    static CellSet at(int x, int y)
    {
        const int bit = x * 8 + y;
        return bit < 64 ? CellSet{std::uint64_t{1} << bit, 0} : CellSet{0, std::uint64_t{1} << (bit - 64)};
    }
    static CellSet of(int x, int y)
    {
        const int bit = x * 8 + y;
        if (x < 0 || x > 11 || y < 0 || y > 7) [[unlikely]]
            throwIndexFailure("CellSet", bit, 0, kCells - 1);
        return at(x, y);
    }
    CellSet& operator|=(const CellSet& other)
    {
        low |= other.low;
        high |= other.high;
        return *this;
    }
    void remove(const CellSet& other)
    {
        low &= ~other.low;
        high &= ~other.high;
    }
    bool meets(const CellSet& other) const { return ((low & other.low) | (high & other.high)) != 0; }
};

// What the search may take for granted about the orientation table, worked out from the table
// when it is read (search/SearchTable.cpp). The search leaves out a check only where this says
// it cannot fail; everywhere else it takes the checked path.
struct SearchTable {
    // Bit n of safeAt[x][y]: orientation n tried on the target cell (x, y) leads to no index
    // outside its array and to no sum outside 32 bits, whatever the board holds.
    CheckedArray2<std::uint64_t, 0, 11, 0, 7> safeAt{"safeAt"};
    // Where safeAt has bit n, at [x * 8 + y][n]: the cells orientation n's fit test on (x, y) can
    // look at, 1..4 up to the first on the border; and all five cells when it can be placed there
    // (none beyond the grid). Elsewhere empty. The two side by side, read one after the other.
    struct Cells {
        CellSet looked, placed;
    };
    std::array<std::array<Cells, kOrientationCount + 1>, CellSet::kCells> cellsAt{};
    // Bit n of orientationsOf[p]: orientation n is of piece p, for the piece numbers 0..12 that
    // safeAt allows.
    std::array<std::uint64_t, kPieceCount + 1> orientationsOf{};
    // The piece numbers and offsets it was worked out from, orientation by orientation.
    std::array<std::array<std::int32_t, 11>, kOrientationCount + 1> madeFrom{};
    bool made = false;
};

class Program {
public:
    explicit Program(Platform& platform) : platform(platform) {}
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    FormState state;
    Platform& platform;
    SearchTable searchTable;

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
