// A plain search over local arrays: no checks, no event pump, no drawing, no state record.
#include "ReferenceRun.h"

#include "app/Form1Events.h"
#include "core/Program.h"
#include "core/QuietPlatform.h"
#include "platform/DiskInput.h"

#include <chrono>

namespace {

// Start-up only: the table is read exactly as the program reads it.
class LoadingPlatform final : public QuietPlatform {
public:
    std::string failure;

    OpenedInput openInput(const std::string& name) override { return openFromDisk(name); }
    void reportFailure(const std::string& message) override { failure = message; }
};

// The grid with a margin round it wider than the largest offset allowed here, filled with border:
// a cell beyond the grid reads as taken, so no offset in range can lead outside the array. Only
// tables of that kind are run (the shipped one is), with every anchor on its target cell.
constexpr int kReach = 4;
constexpr int kMargin = kReach + 1;
constexpr int kColumns = 12 + 2 * kMargin;
constexpr int kRows = 8 + 2 * kMargin;

struct Search {
    int board[kColumns][kRows];
    int pieceLeft[13];
    int stackX[21], stackY[21], stackOrient[21];
    int pieceOf[64];
    int offX[64][5], offY[64][5];

    int& cell(int x, int y) { return board[x + kMargin][y + kMargin]; }
};

} // namespace

RunCounts runReference(std::int64_t maxPatterns)
{
    RunCounts counts;
    const auto start = std::chrono::steady_clock::now();

    LoadingPlatform platform;
    Program program(platform);
    Form1Events::load(program);
    if (program.ended()) {
        counts.failure = platform.failure.empty() ? "start-up ended the program" : platform.failure;
        return counts;
    }
    const FormState& s = program.state;
    Search r{};
    for (int x = 0; x < kColumns; ++x) {
        for (int y = 0; y < kRows; ++y)
            r.board[x][y] = BORDER;
    }
    for (int x = 0; x <= 11; ++x) {
        for (int y = 0; y <= 7; ++y)
            r.cell(x, y) = s.Board[x][y];
    }
    for (int p = 0; p <= 12; ++p)
        r.pieceLeft[p] = s.PieceLeft[p];
    for (int n = 1; n <= 63; ++n) {
        r.pieceOf[n] = s.PieceOf[n];
        if (r.pieceOf[n] < 0 || r.pieceOf[n] > 12) {
            counts.failure = "the reference runs only tables of piece numbers 0..12";
            return counts;
        }
        for (int i = 0; i <= 4; ++i) {
            r.offX[n][i] = s.OffX[n][i];
            r.offY[n][i] = s.OffY[n][i];
            const bool anchor = i == 0 && (r.offX[n][i] != 0 || r.offY[n][i] != 0);
            if (anchor || r.offX[n][i] < -kReach || r.offX[n][i] > kReach || r.offY[n][i] < -kReach ||
                r.offY[n][i] > kReach) {
                counts.failure = "the reference runs only tables whose offsets stay within its margin";
                return counts;
            }
        }
    }

    // The search as the program runs it, step for step.
    int depth = 0;
    int curX = 1;
    int curY = 1;
    int orientNo = 0;
    std::int64_t pumps = 0;
    std::int64_t placements = 0;
    std::int64_t removals = 0;
    std::int64_t patterns = 0;
    for (;;) {
        ++pumps;
        ++orientNo;
        if (orientNo <= 63) {
            const int piece = r.pieceOf[orientNo];
            if (r.pieceLeft[piece] == 0)
                continue;
            bool fits = true;
            for (int i = 1; i <= 4; ++i) {
                if (r.cell(curX + r.offX[orientNo][i], curY + r.offY[orientNo][i]) != EMPTY) {
                    fits = false;
                    break;
                }
            }
            if (!fits)
                continue;
            r.pieceLeft[piece] = r.pieceLeft[piece] - 1;
            r.stackX[depth] = curX;
            r.stackY[depth] = curY;
            r.stackOrient[depth] = orientNo;
            ++depth;
            for (int i = 0; i <= 4; ++i)
                r.cell(curX + r.offX[orientNo][i], curY + r.offY[orientNo][i]) = COVERED;
            ++placements;
            if (depth != 12) {
                do {
                    ++curY;
                    if (curY >= 7) {
                        curY = 1;
                        ++curX;
                    }
                } while (r.cell(curX, curY) != EMPTY);
                orientNo = 0;
                continue;
            }
            ++patterns;
            if (maxPatterns > 0 && patterns >= maxPatterns)
                break;
        }
        if (depth == 0)
            break;
        --depth;
        curX = r.stackX[depth];
        curY = r.stackY[depth];
        orientNo = r.stackOrient[depth];
        r.pieceLeft[r.pieceOf[orientNo]] = r.pieceLeft[r.pieceOf[orientNo]] + 1;
        for (int i = 0; i <= 4; ++i)
            r.cell(curX + r.offX[orientNo][i], curY + r.offY[orientNo][i]) = EMPTY;
        ++removals;
    }

    counts.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    counts.patterns = patterns;
    counts.pumps = pumps;
    counts.placements = placements;
    counts.removals = removals;
    return counts;
}
