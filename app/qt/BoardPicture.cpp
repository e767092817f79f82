// The board's picture: the canvas's pixels cut to the board, and traced into rectangles of one colour.
#include "app/qt/BoardPicture.h"

#include "app/qt/Canvas.h"
#include "app/qt/CanvasMapping.h"
#include "draw/BoardDrawing.h"

#include <QPainter>

#include <algorithm>

namespace {

// Sets the alpha byte so that pixels are compared by colour alone; an ARGB32 image may hold the
// same colour with different alpha.
QRgb opaque(QRgb pixel)
{
    return pixel | 0xff000000u;
}

} // namespace

// Narrows the box row by row from both ends. Non-white pixels at (3, 5) and (7, 6) alone give left
// 3, right 7, top 5 and bottom 6: a box of 5 by 2.
QRect boardBox(const QImage& picture, const QRect& blankBox)
{
    const QImage image = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                             ? picture
                             : picture.convertToFormat(QImage::Format_RGB32);
    const QRgb white = opaque(qRgb(255, 255, 255));
    // The edges start inside out, so the first row with a non-white pixel sets them all, and right
    // stays -1 when there is none.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = 0;
        while (first < image.width() && opaque(row[first]) == white)
            ++first;
        if (first == image.width())
            continue;
        int last = image.width() - 1;
        // Needs no bound: the pixel at first is not white, so the loop stops there at the latest.
        while (opaque(row[last]) == white)
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (right < 0)
        return blankBox.intersected(picture.rect());
    // Both corners are inclusive, as QRect takes them.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QRect frameBox(QSize pictureSize, int cellSize)
{
    // The frame's outer corners, as DrawFrame draws them.
    const CanvasRect outer{98.0f,
                           68.0f,
                           static_cast<float>(kBoardLeft + 10 * cellSize + 2),
                           static_cast<float>(kBoardTop + 6 * cellSize + 3),
                           0,
                           RectKind::Filled};
    // The right edge moves 10 logical units for each unit of cellSize and the bottom edge 6; the
    // result is clipped to the picture.
    return CanvasMapping(pictureSize, kCanvasWidth, kCanvasHeight, 0, 0).pixelArea(outer);
}

// Sweeps down the rows with a list of rectangles still growing. Rows AAB, AAB, AAA, none of it
// background, give A 2 by 2, B 1 by 2 and, because the last run has other ends, a second A of 3 by
// 1.
std::vector<ColorRects> rectanglesOf(const QImage& source, QRgb background)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const QRgb backgroundPixel = opaque(background);
    struct Run {
        // Half-open: x2 is the first pixel after the run.
        int x1, x2;
        QRgb color;
        std::size_t rect; // the rectangle it extends, an index into `open`
    };
    struct Open {
        QRect rect;
        QRgb color;
        bool extended;
    };
    std::vector<Open> open;
    std::vector<Run> above, here;
    std::vector<ColorRects> groups;
    const auto close = [&groups](const Open& o) {
        auto group =
            std::find_if(groups.begin(), groups.end(), [&](const ColorRects& g) { return g.color == o.color; });
        if (group == groups.end())
            group = groups.insert(groups.end(), ColorRects{o.color, {}});
        group->rects.push_back(o.rect);
    };
    // One pass beyond the last row: it has no runs, so every rectangle still open is closed.
    for (int y = 0; y <= image.height(); ++y) {
        here.clear();
        if (y < image.height()) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width();) {
                const QRgb color = opaque(row[x]);
                int end = x + 1;
                while (end < image.width() && opaque(row[end]) == color)
                    ++end;
                if (color != backgroundPixel)
                    here.push_back(Run{x, end, color, 0});
                x = end;
            }
        }
        // A run goes on the rectangle of the run above it with the same ends and colour; both rows
        // are in order of x, so one pass over the two finds them.
        for (Open& o : open)
            o.extended = false;
        std::size_t a = 0;
        for (Run& run : here) {
            // Starts only rise along a row, so a run skipped here cannot match a later one either.
            while (a < above.size() && above[a].x1 < run.x1)
                ++a;
            if (a < above.size() && above[a].x1 == run.x1 && above[a].x2 == run.x2 && above[a].color == run.color) {
                run.rect = above[a].rect;
                open[run.rect].rect.setBottom(y);
                open[run.rect].extended = true;
            } else {
                // The index is taken before the push, and the new rectangle counts as extended so
                // that the sweep below keeps it.
                run.rect = open.size();
                open.push_back(Open{QRect(run.x1, y, run.x2 - run.x1, 1), run.color, true});
            }
        }
        // What no run of this row went on is complete; the rest are renumbered for the next row.
        std::vector<std::size_t> renumber(open.size());
        std::vector<Open> kept;
        // If the middle one of three closes, old indices 0 and 2 become 0 and 1. Each run of this
        // row points to an extended rectangle, so its new number is set.
        for (std::size_t i = 0; i < open.size(); ++i) {
            if (open[i].extended) {
                renumber[i] = kept.size();
                kept.push_back(open[i]);
            } else {
                close(open[i]);
            }
        }
        open.swap(kept);
        for (Run& run : here)
            run.rect = renumber[run.rect];
        above.swap(here);
    }
    return groups;
}

void drawAsRectangles(QPainter& painter, const QImage& image, QRgb background)
{
    // With a pen, each rectangle would also get an outline reaching beyond its own pixels.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(background));
    painter.drawRect(image.rect());
    for (const ColorRects& group : rectanglesOf(image, background)) {
        painter.setBrush(QColor(group.color));
        painter.drawRects(group.rects.data(), static_cast<int>(group.rects.size()));
    }
}

Picture boardPicture(Canvas& canvas, int cellSize)
{
    const QImage& whole = canvas.picture();
    // The copy has pixels of its own, and both functions below hold it by value, so later drawing
    // on the canvas does not change the picture.
    const QImage board = whole.copy(boardBox(whole, frameBox(whole.size(), cellSize)));
    Picture picture;
    picture.size = board.size();
    picture.pixelRatio = canvas.devicePixelRatioF();
    picture.pixels = [board] { return board; };
    // White is the colour the canvas image is first filled with and boardBox cuts away; white
    // pixels inside the board come from the background rectangle.
    picture.shapes = [board](QPainter& painter) { drawAsRectangles(painter, board, qRgb(255, 255, 255)); };
    return picture;
}
