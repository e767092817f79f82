// The canvas's logical space mapped onto device pixels, and the painting of one mapped rectangle.
#include "app/qt/CanvasMapping.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

void fillRect(QImage& image, int x1, int y1, int x2, int y2, QRgb color)
{
    // What lies outside the image is simply not there to paint. Clipped here, once for the whole
    // area, every row written lies inside the image.
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, image.width());
    y2 = std::min(y2, image.height());
    if (x1 >= x2 || y1 >= y2)
        return;
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // The first row pixel by pixel, the others copied from it: the library's copy is quick
    // whatever the compiler makes of a loop, and the program is not always built to make much.
    QRgb* first = reinterpret_cast<QRgb*>(bits + y1 * stride) + x1;
    std::fill(first, first + (x2 - x1), color);
    const std::size_t rowBytes = static_cast<std::size_t>(x2 - x1) * sizeof(QRgb);
    for (int y = y1 + 1; y < y2; ++y)
        std::memcpy(reinterpret_cast<QRgb*>(bits + y * stride) + x1, first, rowBytes);
}

} // namespace

void paintArea(QImage& image, const PixelArea& area, QRgb color)
{
    if (area.empty())
        return;
    // Pixels are written as QRgb words, which only these formats hold.
    const QImage::Format format = image.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_RGB32);
    if (!area.outline) {
        fillRect(image, area.x1, area.y1, area.x2, area.y2, color);
        return;
    }
    fillRect(image, area.x1, area.y1, area.x2, area.innerTop, color);
    fillRect(image, area.x1, area.innerBottom, area.x2, area.y2, color);
    fillRect(image, area.x1, area.y1, area.innerLeft, area.y2, color);
    fillRect(image, area.innerRight, area.y1, area.x2, area.y2, color);
}

CanvasMapping::CanvasMapping(QSize pixels, float width, float height, float top, float left)
    : m_pixels(pixels), m_width(width), m_height(height), m_top(top), m_left(left)
{
    m_usable = std::isfinite(width) && std::isfinite(height) && std::isfinite(top) && std::isfinite(left) &&
               width != 0 && height != 0 && pixels.width() > 0 && pixels.height() > 0;
}

int CanvasMapping::edge(double c, int pixels, double extent, double origin)
{
    // Multiply before dividing: whole coordinates then give the exact quotient, and the ties that
    // decide which of two neighbouring cells owns a pixel come out the same every time.
    const double v = (c - origin) * pixels / extent;
    // Anything off the image stays one pixel off it, so the band arithmetic cannot overflow and an
    // edge that lies outside still reads as outside.
    if (!(v > -1.0))
        return -1;
    if (v > pixels + 1.0)
        return pixels + 1;
    // A pixel belongs to an area when its centre lies in the half-open [start, end): so the edge
    // is v rounded with halves going down, and a centre exactly on a shared edge belongs to the
    // area after it, once.
    return static_cast<int>(std::ceil(v - 0.5));
}

PixelArea CanvasMapping::area(const CanvasRect& rect) const
{
    PixelArea a;
    if (!m_usable || std::isnan(rect.x1) || std::isnan(rect.y1) || std::isnan(rect.x2) || std::isnan(rect.y2))
        return a;
    // Corners may come in either order; the scale may also run backwards (a negative width), so
    // each pixel edge is known only once both ends are mapped.
    const double xLow = std::min(rect.x1, rect.x2), xHigh = std::max(rect.x1, rect.x2);
    const double yLow = std::min(rect.y1, rect.y2), yHigh = std::max(rect.y1, rect.y2);
    const int xa = edgeX(xLow), xb = edgeX(xHigh);
    const int ya = edgeY(yLow), yb = edgeY(yHigh);
    const int left = std::min(xa, xb), right = std::max(xa, xb);
    const int top = std::min(ya, yb), bottom = std::max(ya, yb);
    if (left >= right || top >= bottom)
        return a;

    a.x1 = std::clamp(left, 0, m_pixels.width());
    a.x2 = std::clamp(right, 0, m_pixels.width());
    a.y1 = std::clamp(top, 0, m_pixels.height());
    a.y2 = std::clamp(bottom, 0, m_pixels.height());
    if (a.empty() || rect.kind != RectKind::Outline)
        return a;

    a.outline = true;
    // The band one logical unit in from each side, at least one pixel thick, grown inwards; its
    // inner edge is worked out before clipping so that a band off the image stays off it.
    const int xaIn = edgeX(xLow + 1), xbIn = edgeX(xHigh - 1);
    const int yaIn = edgeY(yLow + 1), ybIn = edgeY(yHigh - 1);
    const int innerLeft = std::max(xa <= xb ? xaIn : xbIn, left + 1);
    const int innerRight = std::min(xa <= xb ? xbIn : xaIn, right - 1);
    const int innerTop = std::max(ya <= yb ? yaIn : ybIn, top + 1);
    const int innerBottom = std::min(ya <= yb ? ybIn : yaIn, bottom - 1);
    a.innerLeft = std::clamp(innerLeft, a.x1, a.x2);
    a.innerRight = std::clamp(innerRight, a.x1, a.x2);
    a.innerTop = std::clamp(innerTop, a.y1, a.y2);
    a.innerBottom = std::clamp(innerBottom, a.y1, a.y2);
    return a;
}

QRect CanvasMapping::pixelArea(const CanvasRect& rect) const
{
    CanvasRect filled = rect;
    filled.kind = RectKind::Filled;
    const PixelArea a = area(filled);
    if (a.empty())
        return {};
    return QRect(QPoint(a.x1, a.y1), QPoint(a.x2 - 1, a.y2 - 1));
}

void CanvasMapping::paint(QImage& image, const CanvasRect& rect) const
{
    paintArea(image, area(rect), pixelColor(rect.color));
}
