// The picture of the board as the canvas shows it: its pixels cut to the board, and the same as rectangles.
#pragma once

#include "app/qt/PictureFiles.h"

#include <QImage>
#include <QRect>
#include <QRgb>

#include <vector>

class Canvas;

// The part of the canvas picture the board takes: every pixel that is not the canvas's white
// background, which is the frame and the cells at whatever sizes they were drawn. With nothing
// drawn yet, blankBox (the frame's place at the cell size in force).
QRect boardBox(const QImage& picture, const QRect& blankBox);

// The pixels of the frame drawn at cellSize, on a canvas picture of this size.
QRect frameBox(QSize pictureSize, int cellSize);

// Rectangles of one colour.
struct ColorRects {
    QRgb color = 0;
    std::vector<QRect> rects;
};
// An image as rectangles that cover each of its pixels but the background's exactly once, grouped
// by colour in the order the colours first appear: equal runs of a row that stand on the same
// run of the row above make one rectangle.
std::vector<ColorRects> rectanglesOf(const QImage& image, QRgb background);

// Draws an image as rectangles: the background first, then each colour's rectangles.
void drawAsRectangles(QPainter& painter, const QImage& image, QRgb background);

// The board as the canvas shows it now, the cells not yet on the screen included: its pixels cut
// to boardBox, and as rectangles in those pixels.
Picture boardPicture(Canvas& canvas, int cellSize);
