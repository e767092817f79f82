// Drawing of the board on the canvas: its coordinate space, the frame, the cells and their colors.
#pragma once

#include "core/Program.h"

#include <array>
#include <cstdint>

// The canvas's logical space; everything below is given in its units.
inline constexpr int kCanvasWidth = 640;
inline constexpr int kCanvasHeight = 400;
// Top-left corner of cell (1, 1).
inline constexpr int kBoardLeft = 100;
inline constexpr int kBoardTop = 70;

inline constexpr std::int32_t kWhite = 0xffffff;

// Top-left corner of cell (x, y) at the given cell size.
constexpr int cellLeft(int x, int size)
{
    return kBoardLeft + (x - 1) * size;
}
constexpr int cellTop(int y, int size)
{
    return kBoardTop + (y - 1) * size;
}

// Color of each piece number 1..12 (index 0 unused).
inline constexpr std::array<std::int32_t, 13> kPieceColors = {
    0,
    RGB(255, 0, 0),
    RGB(0, 255, 0),
    RGB(0, 0, 255),
    RGB(255, 255, 0),
    RGB(255, 0, 255),
    RGB(0, 255, 255),
    RGB(150, 150, 0),
    RGB(150, 0, 150),
    RGB(0, 150, 150),
    RGB(150, 0, 0),
    RGB(0, 150, 0),
    RGB(0, 0, 150),
};
std::int32_t pieceColor(int piece);

void setUpCanvasSpace(Program& program);
void DrawFrame(Program& program);

// What follows runs for every placement and removal: the search's own drawing, as often as it moves.

inline void SelectPieceColor(Program& program)
{
    FormState& s = program.state;
    const int piece = s.PieceOf[s.OrientNo];
    // Any other piece number keeps the color already chosen.
    if (piece >= 1 && piece <= 12)
        s.PieceColor = kPieceColors[static_cast<std::size_t>(piece)];
}

inline void PaintCell(Program& program, int x, int y, std::int32_t color)
{
    const int s = program.state.CellSize;
    const float left = static_cast<float>(cellLeft(x, s));
    const float top = static_cast<float>(cellTop(y, s));
    program.platform.drawRect(left, top, static_cast<float>(s), static_cast<float>(s), color, RectKind::Filled,
                              SecondCorner::Relative);
}
