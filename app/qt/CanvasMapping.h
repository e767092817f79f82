// The canvas's logical space mapped onto device pixels, and the painting of one mapped rectangle.
#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>

#include "core/Platform.h"

// One rectangle as the logic asked for it, in the canvas's logical units, second corner absolute.
struct CanvasRect {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::int32_t color = 0; // 24-bit, red in the low byte
    RectKind kind = RectKind::Filled;
};

// The program's 24-bit color (red in the low byte) as an opaque Qt pixel; bits above 24 are
// ignored.
constexpr QRgb pixelColor(std::int32_t color)
{
    return qRgb(redOf(color), greenOf(color), blueOf(color));
}

// A rectangle in device pixels, clipped to the image: the half-open area [x1, x2) x [y1, y2), and
// for an outline the inner edges of its four bands (the left band is [x1, innerLeft) and so on).
struct PixelArea {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int innerLeft = 0, innerTop = 0, innerRight = 0, innerBottom = 0;
    bool outline = false;
    bool empty() const { return x1 >= x2 || y1 >= y2; }
};

// Paints the area opaquely in color: every pixel it covers becomes exactly that color.
void paintArea(QImage& image, const PixelArea& area, QRgb color);

// Maps the logical space onto an image of a given pixel size, each axis scaled on its own. A
// rectangle covers the half-open logical area [x1, x2) x [y1, y2), so cells that share a corner
// tile with no gap and no overlap; an outline is the one-unit band inside that area's border, at
// least one pixel thick. A pixel belongs to an area when its centre lies inside it.
class CanvasMapping {
public:
    CanvasMapping() = default; // maps every rectangle to no pixel
    CanvasMapping(QSize pixels, float width, float height, float top, float left);

    PixelArea area(const CanvasRect& rect) const;
    // The pixels a filled rectangle covers (empty when it covers none).
    QRect pixelArea(const CanvasRect& rect) const;
    // Paints one rectangle into image, which has the pixel size given above.
    void paint(QImage& image, const CanvasRect& rect) const;

private:
    // The pixel edge of a logical coordinate on one axis, held within one pixel outside the image.
    static int edge(double c, int pixels, double extent, double origin);
    int edgeX(double x) const { return edge(x, m_pixels.width(), m_width, m_left); }
    int edgeY(double y) const { return edge(y, m_pixels.height(), m_height, m_top); }

    QSize m_pixels;
    double m_width = 1, m_height = 1, m_top = 0, m_left = 0;
    bool m_usable = false; // a zero or non-finite scale maps every rectangle to no pixel
};
