// Pictures of tilings: boards painted from their pieces, piece outlines for SVG, and the sheet of them all.
#include "app/qt/TilingPicture.h"

#include "app/qt/CanvasMapping.h"
#include "draw/BoardDrawing.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

namespace {

// Turns tilings into pictures that can be drawn two ways: as pixels in a QImage, or as vector
// shapes on whatever painter is handed in. pieceOutlines traces a piece's border into polygons,
// and both the single board's shapes and the sheet fill those polygons with cellColor. A single
// board's pixels go through paintBoard instead, cell by cell. The sheet has one routine,
// paintSheet, which works in cells and takes every position from SheetLayout, so its two forms
// differ only in the painter's scale. The functions stored in a Picture hold their own copies of
// the data, since they run later than the call that builds them.
constexpr int kColumns = PieceGrid::kColumns;
constexpr int kRows = PieceGrid::kRows;

// The numbers of a tiling's patterns alone, on one line, for the sheet where words take too much
// room.
QString sheetLine(const DistinctTiling& tiling)
{
    QString line = QString::number(tiling.firstPattern);
    for (const TilingImage& image : tiling.images)
        line += QLatin1Char(' ') + QString::number(image.pattern);
    return line;
}

// A font of the given height in the painter's units, whatever the device's dots per inch.
QFont fontOfHeight(const QPainter& painter, double height)
{
    QFont font;
    font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP"), QStringLiteral("DejaVu Sans")});
    const int dpi = painter.device() != nullptr ? painter.device()->logicalDpiY() : 96;
    // A point is 1/72 inch, so Qt's own conversion by dpi / 72 brings the size back to the height
    // asked for: 1.1 at 96 dpi is 0.825 points, again 1.1 units. Pixel sizes are whole numbers in
    // QFont and would lose the fraction.
    font.setPointSizeF(height * 72.0 / (dpi > 0 ? dpi : 96));
    return font;
}

// The sheet drawn in cells: frames, then each colour's pieces over the whole sheet, then the
// numbers. Both the PNG (scaled to its pixels) and the SVG come from here.
void paintSheet(QPainter& painter, const std::vector<DistinctTiling>& tilings, const SheetLayout& layout)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(QPointF(0, 0), layout.size()));

    std::vector<QRectF> frames;
    frames.reserve(tilings.size());
    for (std::size_t i = 0; i < tilings.size(); ++i) {
        const QPointF at = layout.boardAt(static_cast<int>(i));
        frames.push_back(
            QRectF(at, QSizeF(kColumns, kRows))
                .adjusted(-SheetLayout::kFrame, -SheetLayout::kFrame, SheetLayout::kFrame, SheetLayout::kFrame));
    }
    painter.setBrush(Qt::black);
    painter.drawRects(frames.data(), static_cast<int>(frames.size()));

    // Each board's piece with the longest outline is left out of the paths: a rectangle of its
    // colour under the others takes its place, in fewer bytes. A cell no piece covers shows white.
    std::vector<std::array<std::vector<QPolygon>, kPieceCount + 1>> outlines(tilings.size());
    std::array<std::vector<QRectF>, kPieceCount + 1> under;
    for (std::size_t i = 0; i < tilings.size(); ++i) {
        int longest = 0;
        for (int piece = 0; piece <= kPieceCount; ++piece) {
            outlines[i][piece] = pieceOutlines(tilings[i].grid, piece);
            const auto points = [&](int p) {
                int n = 0;
                for (const QPolygon& outline : outlines[i][p])
                    n += outline.size();
                return n;
            };
            // Strictly more points are needed to replace the choice, so on a tie the lowest piece
            // number stays. Only pieces up to the current one are compared, as later ones have no
            // outlines yet.
            if (points(piece) > points(longest))
                longest = piece;
        }
        // The rectangle covers the whole board, and the other pieces' paths then hide it
        // everywhere but on the piece left out. This works only because number 0, the uncovered
        // cells, is traced like a piece.
        under[longest].push_back(QRectF(layout.boardAt(static_cast<int>(i)), QSizeF(kColumns, kRows)));
        outlines[i][longest].clear();
    }
    // All rectangles must be down before the first path. In a single loop, a board whose longest
    // piece is 5 would have its piece 3 painted over again.
    for (int piece = 0; piece <= kPieceCount; ++piece) {
        if (under[piece].empty())
            continue;
        painter.setBrush(QColor(cellColor(piece)));
        painter.drawRects(under[piece].data(), static_cast<int>(under[piece].size()));
    }
    for (int piece = 0; piece <= kPieceCount; ++piece) {
        QPainterPath path;
        for (std::size_t i = 0; i < tilings.size(); ++i) {
            const QPointF at = layout.boardAt(static_cast<int>(i));
            for (const QPolygon& outline : outlines[i][piece]) {
                // Each outline starts a subpath of its own, which filling closes by itself. The
                // path's default odd-even rule leaves the inside of an inner border unpainted.
                path.moveTo(at + QPointF(outline.first()));
                for (int k = 1; k < outline.size(); ++k)
                    path.lineTo(at + QPointF(outline[k]));
            }
        }
        if (path.isEmpty())
            continue;
        painter.setBrush(QColor(cellColor(piece)));
        painter.drawPath(path);
    }

    // Text is drawn with the pen, which was off while the shapes were filled.
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.setFont(fontOfHeight(painter, SheetLayout::kTextSize));
    for (std::size_t i = 0; i < tilings.size(); ++i) {
        const QPointF at = layout.boardAt(static_cast<int>(i));
        // The y given to drawText is the baseline: 6 + 0.125 + 1.1 = 7.225 cells below the board's
        // top, within the slot's 9.
        painter.drawText(QPointF(at.x(), at.y() + kRows + SheetLayout::kFrame + SheetLayout::kTextSize),
                         sheetLine(tilings[i]));
    }
}

} // namespace

QRgb cellColor(int piece)
{
    return piece >= 1 && piece <= kPieceCount ? pixelColor(kPieceColors[static_cast<std::size_t>(piece)])
                                              : qRgb(255, 255, 255);
}

std::vector<QPolygon> pieceOutlines(const PieceGrid& grid, int piece)
{
    const auto isPiece = [&](int x, int y) {
        // The range is tested before the grid is read, so a neighbour off the board counts as not
        // the piece, and the board's edge becomes a border.
        return x >= 1 && x <= kColumns && y >= 1 && y <= kRows && grid.at(x, y) == piece;
    };
    // The piece's border as edges one cell long, each running clockwise round the piece; from
    // each corner, the edges that leave it.
    std::multimap<std::pair<int, int>, std::pair<int, int>> edges;
    for (int y = 1; y <= kRows; ++y) {
        for (int x = 1; x <= kColumns; ++x) {
            if (!isPiece(x, y))
                continue;
            // Cell (3, 2) has l = 2, t = 1, r = 3, b = 2. Its top edge runs (2, 1) to (3, 1), its
            // right edge on to (3, 2), and so on round; a side shared with the same piece gives no
            // edge.
            const int l = x - 1, t = y - 1, r = x, b = y;
            if (!isPiece(x, y - 1))
                edges.insert({{l, t}, {r, t}});
            if (!isPiece(x + 1, y))
                edges.insert({{r, t}, {r, b}});
            if (!isPiece(x, y + 1))
                edges.insert({{r, b}, {l, b}});
            if (!isPiece(x - 1, y))
                edges.insert({{l, b}, {l, t}});
        }
    }
    std::vector<QPolygon> outlines;
    while (!edges.empty()) {
        // From the first corner in order round until back there, then only the corners kept.
        auto edge = edges.begin();
        const std::pair<int, int> start = edge->first;
        std::vector<QPoint> points;
        while (edge != edges.end()) {
            points.emplace_back(edge->first.first, edge->first.second);
            const std::pair<int, int> to = edge->second;
            // The edge's end is copied first, because erasing invalidates the iterator.
            edges.erase(edge);
            if (to == start)
                break;
            // Where two cells touch only at a corner, two edges leave it and either may be taken.
            // As many edges enter each corner as leave it, so every walk still gets back to its
            // start.
            edge = edges.find(to);
        }
        QPolygon outline;
        const std::size_t n = points.size();
        for (std::size_t i = 0; i < n; ++i) {
            // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero at i
            // = 0.
            const QPoint before = points[(i + n - 1) % n], here = points[i], after = points[(i + 1) % n];
            const QPoint in = here - before, out = after - here;
            // The cross product is 0 when the border goes straight on: (1, 0) then (1, 0) is
            // dropped, (1, 0) then (0, 1) gives 1 and is kept. A row of five cells goes from 12
            // points to 4.
            if (in.x() * out.y() - in.y() * out.x() != 0) // turns here
                outline << here;
        }
        outlines.push_back(outline);
    }
    return outlines;
}

void paintBoard(QPainter& painter, const PieceGrid& grid, QPointF topLeft, double cellSize, double frameWidth)
{
    const QRectF board(topLeft, QSizeF(kColumns * cellSize, kRows * cellSize));
    // The frame is what remains visible of this black rectangle once the cells are painted over
    // it.
    painter.fillRect(board.adjusted(-frameWidth, -frameWidth, frameWidth, frameWidth), Qt::black);
    for (int y = 1; y <= kRows; ++y) {
        for (int x = 1; x <= kColumns; ++x) {
            const QPointF a = topLeft + QPointF((x - 1) * cellSize, (y - 1) * cellSize);
            const QRectF cell(a, QSizeF(cellSize, cellSize));
            painter.fillRect(cell, QColor(cellColor(grid.at(x, y))));
        }
    }
}

QString tilingNumbers(const DistinctTiling& tiling)
{
    QString text = QString::number(tiling.firstPattern);
    for (const TilingImage& image : tiling.images)
        text += QStringLiteral("、%1 %2").arg(image.pattern).arg(QString::fromStdString(relationText(image.relation)));
    return text;
}

Picture tilingPicture(const DistinctTiling& tiling, int cellPixels, double pixelRatio)
{
    // The frame as the canvas draws it at 50 units a cell: two units wide.
    const int frame = std::max(1, static_cast<int>(std::lround(cellPixels * 2.0 / 50.0)));
    Picture picture;
    // At 40 pixels a cell the frame is 1.6 rounded to 2, and the picture 404 by 244; at 8 pixels
    // the frame would round to 0 and is held at 1.
    picture.size = QSize(kColumns * cellPixels + 2 * frame, kRows * cellPixels + 2 * frame);
    picture.pixelRatio = pixelRatio;
    const PieceGrid grid = tiling.grid;
    const QSize size = picture.size;
    picture.pixels = [grid, size, cellPixels, frame] {
        // The new image's pixels are uninitialised; paintBoard's frame and cells cover all of
        // them.
        QImage image(size, QImage::Format_RGB32);
        if (image.isNull())
            return image;
        QPainter painter(&image);
        paintBoard(painter, grid, QPointF(frame, frame), cellPixels, frame);
        return image;
    };
    picture.shapes = [grid, size, cellPixels, frame](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRect(QRect(QPoint(0, 0), size));
        // Number 0 is drawn too, or uncovered cells would show the black behind them.
        for (int piece = 0; piece <= kPieceCount; ++piece) {
            QPainterPath path;
            for (const QPolygon& outline : pieceOutlines(grid, piece)) {
                const auto at = [&](QPoint p) {
                    return QPointF(frame + p.x() * cellPixels, frame + p.y() * cellPixels);
                };
                path.moveTo(at(outline.first()));
                for (int k = 1; k < outline.size(); ++k)
                    path.lineTo(at(outline[k]));
            }
            if (path.isEmpty())
                continue;
            painter.setBrush(QColor(cellColor(piece)));
            painter.drawPath(path);
        }
    };
    return picture;
}

SheetLayout::SheetLayout(int count) : count(std::max(0, count))
{
    // About as wide as high.
    columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(this->count * kSlotHeight / kSlotWidth))));
    // Rounded up, so a part-filled last row counts. For 100 tilings, sqrt(75) gives 9 columns and
    // 12 rows; for none, 1 column and 0 rows, which keeps the divisions by columns valid.
    rows = (this->count + columns - 1) / columns;
}

QSizeF SheetLayout::size() const
{
    // The gap after the last column (2) and below the last row (1) is taken off. An empty sheet
    // keeps the room of one slot, 12 by 10 cells.
    return QSizeF(2 * kMargin + columns * kSlotWidth - 2, 2 * kMargin + std::max(rows, 1) * kSlotHeight - 1);
}

QPointF SheetLayout::boardAt(int index) const
{
    // Gives the corner of the cells, not of the frame, which reaches kFrame further out. With 9
    // columns, index 10 lies at (13, 10).
    return QPointF(kMargin + (index % columns) * kSlotWidth, kMargin + (index / columns) * kSlotHeight);
}

Picture sheetPicture(const TilingCatalog& catalog)
{
    // The layout's count and the tilings copied below must agree: boards beyond the count could
    // fall outside the sheet.
    const SheetLayout layout(catalog.distinctCount());
    const QSizeF cells = layout.size();
    Picture picture;
    picture.size = QSize(static_cast<int>(std::ceil(cells.width() * SheetLayout::kCellPixels)),
                         static_cast<int>(std::ceil(cells.height() * SheetLayout::kCellPixels)));
    picture.shapeUnits = cells;
    // The tilings found when the sheet is asked for, whatever the search finds meanwhile.
    const auto tilings = std::make_shared<const std::vector<DistinctTiling>>(catalog.tilings());
    const QSize size = picture.size;
    // Both functions share one unchanging copy of the tilings, which lives as long as either of
    // them does.
    picture.pixels = [tilings, layout, size] {
        QImage image(size, QImage::Format_RGB32);
        if (image.isNull())
            return image;
        QPainter painter(&image);
        painter.scale(SheetLayout::kCellPixels, SheetLayout::kCellPixels);
        paintSheet(painter, *tilings, layout);
        return image;
    };
    picture.shapes = [tilings, layout](QPainter& painter) { paintSheet(painter, *tilings, layout); };
    return picture;
}
