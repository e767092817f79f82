// Pictures of tilings found: one board drawn from its pieces, and the sheet of every tiling with its numbers.
#pragma once

#include "app/qt/PictureFiles.h"
#include "search/Tilings.h"

#include <QPolygon>
#include <QRectF>
#include <QRgb>
#include <QString>

#include <vector>

class QPainter;

// The colour a board's cell shows: its piece's, white for a cell no piece covers.
QRgb cellColor(int piece);

// The outlines of one piece on a board, in cells: cell (x, y) is the square from (x - 1, y - 1)
// to (x, y). One closed outline for each part of the piece, corners only (no point midway along a
// straight edge), clockwise on the screen.
std::vector<QPolygon> pieceOutlines(const PieceGrid& grid, int piece);

// Draws a board with its cells cellSize wide from topLeft, each piece in its colour, and a
// black frame frameWidth wide around them, as the canvas shows a board.
void paintBoard(QPainter& painter, const PieceGrid& grid, QPointF topLeft, double cellSize, double frameWidth);

// A tiling's patterns in words, as its entry in the list names it: the first pattern, then each
// image with its relation, 「149、317 上下反転、5001 左右反転」.
QString tilingNumbers(const DistinctTiling& tiling);

// One board alone, cellPixels wide a cell, in the pixels of a screen of this ratio.
Picture tilingPicture(const DistinctTiling& tiling, int cellPixels, double pixelRatio);

// Every tiling of the catalog on one sheet, in rows in the order found, each board with its
// pattern numbers below it. As shapes, each piece's colour is one path over the whole sheet and
// every number one line of text, so that thousands of boards stay a small file.
Picture sheetPicture(const TilingCatalog& catalog);

// Where the sheet puts each board, in cells.
struct SheetLayout {
    static constexpr double kSlotWidth = 12; // a board, 10 cells, and the gap to the next
    static constexpr double kSlotHeight = 9; // a board, 6 cells, a line of numbers and a gap
    static constexpr double kMargin = 1;
    static constexpr double kFrame = 0.125;
    static constexpr double kTextSize = 1.1;
    static constexpr int kCellPixels = 8; // in the sheet's pixels

    explicit SheetLayout(int count);
    int count = 0;
    int columns = 1;
    int rows = 0;
    QSizeF size() const; // in cells
    QPointF boardAt(int index) const;
};
