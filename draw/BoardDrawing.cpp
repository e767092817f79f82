// The frame, the cell painter and the piece colors, drawn through the platform's canvas.
#include "draw/BoardDrawing.h"

#include "core/Program.h"

std::int32_t pieceColor(int piece)
{
    if (piece < 1 || piece > 12)
        throwIndexFailure("pieceColor", piece, 1, 12);
    return kPieceColors[static_cast<std::size_t>(piece)];
}

void setUpCanvasSpace(Program& program)
{
    program.platform.setCanvasScale(kCanvasWidth, kCanvasHeight, 0, 0);
}

void DrawFrame(Program& program)
{
    const int s = program.state.CellSize;
    const int right = kBoardLeft + 10 * s;
    const int bottom = kBoardTop + 6 * s;
    const auto outline = [&](int x1, int y1, int x2, int y2) {
        program.platform.drawRect(x1, y1, x2, y2, RGB(0, 0, 0), RectKind::Outline, SecondCorner::Absolute);
    };
    outline(99, 69, right + 1, bottom + 1);
    outline(98, 68, right + 2, bottom + 2);
    // The same again one unit lower: the frame is one unit thicker at the bottom.
    outline(98, 68, right + 2, bottom + 3);
}
