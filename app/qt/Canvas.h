// Picture1: the drawing canvas, a backing image that the search draws into and the screen shows.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "Platform.h"

// One rectangle as the logic asked for it, in the canvas's logical units, second corner absolute.
struct CanvasRect {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::int32_t colour = 0; // 24-bit, red in the low byte
    RectKind kind = RectKind::Filled;
};

// Maps the logical space onto an image of a given pixel size, each axis scaled on its own, and
// rasters rectangles with it. A rectangle covers the half-open logical area [x1, x2) x [y1, y2),
// so cells that share a corner tile with no gap and no overlap; an outline is the one-unit band
// inside that area's border, at least one pixel thick.
class CanvasRaster {
public:
    CanvasRaster(QSize pixels, float width, float height, float top, float left);

    // Device-pixel area of a filled rectangle (empty when it maps to no pixel).
    QRect pixelArea(const CanvasRect& rect) const;
    // Paints one rectangle into image, which has the pixel size given above.
    void paint(QImage& image, const CanvasRect& rect) const;

private:
    int mapX(float x) const;
    int mapY(float y) const;

    QSize m_pixels;
    float m_width, m_height, m_top, m_left;
};

class Canvas : public QWidget {
    Q_OBJECT
public:
    explicit Canvas(QWidget* parent = nullptr);

    void setScale(float width, float height, float top, float left);
    // Cheap: the rectangle is queued, and an earlier queued one that it covers wholly is dropped.
    void drawRect(const CanvasRect& rect);
    // Rasters the queue into the backing image and asks Qt to repaint the part that changed.
    void flush();
    bool hasPending() const;

    // The picture as Qt would paint it now (flushes first).
    QImage picture();

    // For tests: keep every rectangle drawn, in order, from now on.
    void setRecording(bool on);
    const std::vector<CanvasRect>& recorded() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Implementation members are the implementer's; keep the interface above.
};
