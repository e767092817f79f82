// The board as the program draws it through the canvas: frame and cells tile, removals touch one cell only.
#include "CanvasTestSupport.h"

#include "core/Program.h"
#include "draw/BoardDrawing.h"

#include <gtest/gtest.h>

namespace {

const int kCellSizes[] = {20, 30, 40, 50};

std::int32_t colorOfCell(int x, int y)
{
    return pieceColor((x * 5 + y) % 12 + 1);
}

CanvasRect logical(int x1, int y1, int x2, int y2)
{
    return CanvasRect{float(x1), float(y1), float(x2), float(y2), 0, RectKind::Filled};
}

QRect cellArea(const CanvasMapping& mapping, int x, int y, int size)
{
    const int left = kBoardLeft + (x - 1) * size;
    const int top = kBoardTop + (y - 1) * size;
    return mapping.pixelArea(logical(left, top, left + size, top + size));
}

void fill(QImage& image, const QRegion& region, QRgb color)
{
    for (const QRect& rect : region)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                image.setPixel(x, y, color);
}

// A canvas with the program's frame at one cell size, and the program drawing on it.
struct Board {
    explicit Board(int size) : canvas(makeProgramCanvas()), platform(*canvas), program(platform)
    {
        setUpCanvasSpace(program);
        program.state.CellSize = size;
        DrawFrame(program);
    }
    CanvasMapping mapping() const { return mappingFor(canvas->picture().size()); }
    void paintEveryCell()
    {
        for (int x = 1; x <= 10; ++x)
            for (int y = 1; y <= 6; ++y)
                PaintCell(program, x, y, colorOfCell(x, y));
    }

    std::unique_ptr<Canvas> canvas;
    CanvasPlatform platform;
    Program program;
};

QRegion frameRing(const CanvasMapping& mapping, int size)
{
    const int right = kBoardLeft + 10 * size, bottom = kBoardTop + 6 * size;
    return QRegion(mapping.pixelArea(logical(98, 68, right + 2, bottom + 3))) -
           QRegion(mapping.pixelArea(logical(kBoardLeft, kBoardTop, right, bottom)));
}

} // namespace

TEST(BoardPicture, FrameAndEveryCellPaintedShowEachCellInItsOwnPixels)
{
    for (const int size : kCellSizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        Board board(size);
        board.paintEveryCell();

        const QImage picture = board.canvas->picture();
        const CanvasMapping mapping = board.mapping();
        QImage expected = whiteImage(picture.size());
        fill(expected, frameRing(mapping, size), qRgb(0, 0, 0));
        for (int x = 1; x <= 10; ++x)
            for (int y = 1; y <= 6; ++y)
                fill(expected, cellArea(mapping, x, y, size), pixelColor(colorOfCell(x, y)));
        EXPECT_EQ(pictureDifference(picture, expected), "");
    }
}

TEST(BoardPicture, RemovingACellWhitensItsPixelsAndLeavesNeighboursAndFrame)
{
    for (const int size : kCellSizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        Board board(size);
        board.paintEveryCell();
        const CanvasMapping mapping = board.mapping();

        // Cells go one at a time, in an order that leaves both painted and white neighbours.
        QImage expected = board.canvas->picture();
        for (int step = 0; step < 60; ++step) {
            const int index = (step * 37) % 60;
            const int x = index / 6 + 1, y = index % 6 + 1;
            SCOPED_TRACE("cell " + std::to_string(x) + "," + std::to_string(y));
            PaintCell(board.program, x, y, kWhite);
            fill(expected, cellArea(mapping, x, y, size), qRgb(255, 255, 255));
            ASSERT_EQ(pictureDifference(board.canvas->picture(), expected), "");
        }
        EXPECT_EQ(regionDifference(board.canvas->picture(), frameRing(mapping, size), qRgb(0, 0, 0)), "");
    }
}

TEST(BoardPicture, APieceTakenOffUnflushedLeavesWhatLayUnderItsNeighbours)
{
    // Placing and removing with no flush in between: the white cells must win over the colored
    // ones drawn before them, and the cells around must keep their colors.
    Board board(50);
    board.paintEveryCell();
    const QImage before = board.canvas->picture();
    const CanvasMapping mapping = board.mapping();
    const int piece[5][2] = {{3, 2}, {3, 3}, {4, 3}, {3, 4}, {2, 3}};
    for (const auto& cell : piece)
        PaintCell(board.program, cell[0], cell[1], RGB(150, 0, 150));
    for (const auto& cell : piece)
        PaintCell(board.program, cell[0], cell[1], kWhite);
    QImage expected = before;
    for (const auto& cell : piece)
        fill(expected, cellArea(mapping, cell[0], cell[1], 50), qRgb(255, 255, 255));
    EXPECT_EQ(pictureDifference(board.canvas->picture(), expected), "");
}

TEST(BoardPicture, EveryRectangleTheProgramDrawsWaitsForAFlushAndThePictureIsPaintedOneByOne)
{
    // The canvas never shows on its own what is drawn: the platform decides when. All four sizes
    // are drawn with no flush between them, as when the size is changed in mid-search and the
    // old cells are still waiting.
    Board board(kCellSizes[0]);
    board.canvas->flush();
    for (const int size : kCellSizes) {
        SCOPED_TRACE(size);
        board.program.state.CellSize = size;
        DrawFrame(board.program);
        for (int round = 0; round < 3; ++round)
            for (int x = 1; x <= 10; ++x)
                for (int y = 1; y <= 6; ++y) {
                    SCOPED_TRACE("cell " + std::to_string(x) + "," + std::to_string(y));
                    PaintCell(board.program, x, y, colorOfCell(x, y));
                    PaintCell(board.program, x, y, kWhite);
                    ASSERT_TRUE(board.canvas->hasPending()) << "the canvas flushed";
                }
    }
    const QImage picture = board.canvas->picture();
    const QImage expected = paintOneByOne(picture.size(), kProgramScale, board.platform.drawn);
    EXPECT_EQ(pictureDifference(picture, expected), "");
}
