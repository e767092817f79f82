// Drawing of the board on the canvas: its coordinate space, the frame, the cells and their colors.
#pragma once

#include <cstdint>

class Program;

// The canvas's logical space; everything below is given in its units.
inline constexpr int kCanvasWidth = 640;
inline constexpr int kCanvasHeight = 400;
// Top-left corner of cell (1, 1).
inline constexpr int kBoardLeft = 100;
inline constexpr int kBoardTop = 70;

inline constexpr std::int32_t kWhite = 0xffffff;

// Color of each piece number 1..12 (index 0 unused).
std::int32_t pieceColor(int piece);

void setUpCanvasSpace(Program& program);
void DrawFrame(Program& program);
void SelectPieceColor(Program& program);
void PaintCell(Program& program, int x, int y, std::int32_t color);
