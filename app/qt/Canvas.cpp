// Picture1: rectangles are noted cheaply, rastered into a backing image in batches, and painted from it.
#include "app/qt/Canvas.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

[[noreturn]] void indexFailure(const char* array, long long index, long long lo, long long hi)
{
    qFatal("Canvas: index %lld of %s is outside %lld..%lld", index, array, lo, hi);
}

// The pixel edge for a coordinate v already in pixel units. A pixel belongs to an area when its
// centre lies in the half-open [start, end): so the edge is v rounded with halves going down, and
// a centre exactly on a shared edge belongs to the area after it, once.
int pixelEdge(double v, int size)
{
    // Anything off the image stays one pixel off it, so the band arithmetic below cannot
    // overflow and an edge that lies outside still reads as outside.
    if (!(v > -1.0))
        return -1;
    if (v > size + 1.0)
        return size + 1;
    // ceil(v - 0.5) without a call into the maths library: truncation is already the ceiling at
    // and below zero, and one short of it above zero unless the value is whole.
    const double t = v - 0.5;
    int edge = static_cast<int>(t);
    if (edge < t)
        ++edge;
    return edge;
}

void fillArea(QImage& image, int x1, int y1, int x2, int y2, QRgb color)
{
    // Painting is opaque overwrite; what lies outside the image is simply not there to paint.
    // Clipped here, once for the whole area, every row and column written lies inside the image.
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, image.width());
    y2 = std::min(y2, image.height());
    if (x1 >= x2 || y1 >= y2)
        return;
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = y1; y < y2; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(bits + y * stride) + x1;
        std::fill(row, row + (x2 - x1), color);
    }
}

} // namespace

CanvasRaster::Axis::Axis(int pixels, float extent, float origin) : m_pixels(pixels), m_extent(extent), m_origin(origin)
{
    // Margin each side of the space, in units, and the most entries worth a table.
    constexpr double kMargin = 64;
    constexpr double kMostEntries = 1 << 16;
    if (pixels <= 0 || extent == 0 || !std::isfinite(extent) || !std::isfinite(origin))
        return;
    const double low = std::floor(std::min<double>(origin, origin + extent)) - kMargin;
    const double high = std::ceil(std::max<double>(origin, origin + extent)) + kMargin;
    if (low < -1e9 || high > 1e9 || high - low + 1 > kMostEntries)
        return;
    m_first = static_cast<int>(low);
    m_edges.resize(static_cast<std::size_t>(high - low) + 1);
    for (std::size_t i = 0; i < m_edges.size(); ++i)
        m_edges[i] = exactEdge(m_first + static_cast<double>(i));
    m_tableLow = low;
    m_tableHigh = high;
}

int CanvasRaster::Axis::exactEdge(double c) const
{
    // Multiply before dividing: whole coordinates then give the exact quotient, and the ties that
    // decide which of two neighbouring cells owns a pixel come out the same every time.
    return pixelEdge((c - m_origin) * m_pixels / m_extent, m_pixels);
}

inline int CanvasRaster::Axis::tableEdge(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_edges.size()))
        indexFailure("the canvas edge table", index, 0, static_cast<long long>(m_edges.size()) - 1);
    return m_edges[static_cast<std::size_t>(index)];
}

inline int CanvasRaster::Axis::edge(double c) const
{
    if (c >= m_tableLow && c <= m_tableHigh) { // never true for a NaN
        const int i = static_cast<int>(c);
        if (static_cast<double>(i) == c)
            return tableEdge(i - m_first);
    }
    return exactEdge(c);
}

CanvasRaster::CanvasRaster(QSize pixels, float width, float height, float top, float left)
    : m_pixels(pixels), m_x(pixels.width(), width, left), m_y(pixels.height(), height, top)
{
    m_usable = std::isfinite(width) && std::isfinite(height) && std::isfinite(top) && std::isfinite(left) &&
               width != 0 && height != 0 && pixels.width() > 0 && pixels.height() > 0;
}

CanvasRaster::Geometry CanvasRaster::geometry(const CanvasRect& rect) const
{
    // One object returned on every path, so that it is built in place: a copy made of narrow
    // stores and read back wide costs more here than all the arithmetic.
    Geometry g;
    if (!m_usable || std::isnan(rect.x1) || std::isnan(rect.y1) || std::isnan(rect.x2) || std::isnan(rect.y2))
        return g;
    // Corners may come in either order; the scale may also run backwards (a negative width), so
    // each pixel edge is known only once both ends are mapped.
    const double xLow = std::min(rect.x1, rect.x2), xHigh = std::max(rect.x1, rect.x2);
    const double yLow = std::min(rect.y1, rect.y2), yHigh = std::max(rect.y1, rect.y2);
    const int xa = m_x.edge(xLow), xb = m_x.edge(xHigh);
    const int ya = m_y.edge(yLow), yb = m_y.edge(yHigh);
    const int left = std::min(xa, xb), right = std::max(xa, xb);
    const int top = std::min(ya, yb), bottom = std::max(ya, yb);
    if (left >= right || top >= bottom)
        return g;

    g.x1 = std::clamp(left, 0, m_pixels.width());
    g.x2 = std::clamp(right, 0, m_pixels.width());
    g.y1 = std::clamp(top, 0, m_pixels.height());
    g.y2 = std::clamp(bottom, 0, m_pixels.height());
    if (g.empty() || rect.kind != RectKind::Outline)
        return g;

    g.outline = true;
    // The band one logical unit in from each side, at least one pixel thick, grown inwards; its
    // inner edge is worked out before clipping so that a band off the image stays off it.
    const int xaIn = m_x.edge(xLow + 1), xbIn = m_x.edge(xHigh - 1);
    const int yaIn = m_y.edge(yLow + 1), ybIn = m_y.edge(yHigh - 1);
    const int innerLeft = std::max(xa <= xb ? xaIn : xbIn, left + 1);
    const int innerRight = std::min(xa <= xb ? xbIn : xaIn, right - 1);
    const int innerTop = std::max(ya <= yb ? yaIn : ybIn, top + 1);
    const int innerBottom = std::min(ya <= yb ? ybIn : yaIn, bottom - 1);
    g.innerLeft = std::clamp(innerLeft, g.x1, g.x2);
    g.innerRight = std::clamp(innerRight, g.x1, g.x2);
    g.innerTop = std::clamp(innerTop, g.y1, g.y2);
    g.innerBottom = std::clamp(innerBottom, g.y1, g.y2);
    return g;
}

void CanvasRaster::raster(QImage& image, const Geometry& g, QRgb color)
{
    if (g.empty())
        return;
    // Pixels are written as QRgb words, which only these formats hold.
    const QImage::Format format = image.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_RGB32);
    if (!g.outline) {
        fillArea(image, g.x1, g.y1, g.x2, g.y2, color);
        return;
    }
    fillArea(image, g.x1, g.y1, g.x2, g.innerTop, color);
    fillArea(image, g.x1, g.innerBottom, g.x2, g.y2, color);
    fillArea(image, g.x1, g.y1, g.innerLeft, g.y2, color);
    fillArea(image, g.innerRight, g.y1, g.x2, g.y2, color);
}

QRect CanvasRaster::pixelArea(const CanvasRect& rect) const
{
    CanvasRect filled = rect;
    filled.kind = RectKind::Filled;
    const Geometry g = geometry(filled);
    if (g.empty())
        return {};
    return QRect(QPoint(g.x1, g.y1), QPoint(g.x2 - 1, g.y2 - 1));
}

void CanvasRaster::paint(QImage& image, const CanvasRect& rect) const
{
    raster(image, geometry(rect), pixelColor(rect.color));
}

Canvas::Canvas(QWidget* parent)
    : QWidget(parent), m_raster(QSize(), 1, 1, 0, 0), m_slots(kSlotCount), m_geometries(kSlotCount)
{
    m_pending.reserve(kSlotCount);
    // Every pixel of a paint event comes from the image, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    matchImageToSize();
}

QSize Canvas::deviceSize() const
{
    return size() * devicePixelRatio();
}

void Canvas::matchImageToSize()
{
    const QSize pixels = deviceSize();
    if (m_image.size() == pixels)
        return;
    m_image = QImage(pixels, QImage::Format_RGB32);
    m_image.fill(Qt::white);
    forgetPending(); // mapped for the old size, and the picture they belong to is gone
    rebuildRaster();
}

void Canvas::rebuildRaster()
{
    // Until a scale is set, one logical unit is one pixel of the widget.
    if (m_scaleSet)
        m_raster = CanvasRaster(m_image.size(), m_width, m_height, m_top, m_left);
    else
        m_raster = CanvasRaster(m_image.size(), width(), height(), 0, 0);
    ++m_generation; // every slot's pixels were worked out for the old mapping
}

void Canvas::setScale(float width, float height, float top, float left)
{
    m_width = width;
    m_height = height;
    m_top = top;
    m_left = left;
    m_scaleSet = true;
    // A widget that was never shown gets no resize event, so its size is looked at here too.
    matchImageToSize();
    rebuildRaster();
}

void Canvas::slotFailure(int index)
{
    indexFailure("the canvas slot table", index, 0, kSlotCount - 1);
}

CanvasRaster::Geometry& Canvas::geometryOf(int index)
{
    if (index < 0 || index >= static_cast<int>(m_geometries.size()))
        indexFailure("the canvas geometry table", index, 0, static_cast<long long>(m_geometries.size()) - 1);
    return m_geometries[static_cast<std::size_t>(index)];
}

void Canvas::record(const CanvasRect& rect)
{
    m_recorded.push_back(rect);
}

int Canvas::lookUp(int home, const Key& key, const CanvasRect& rect)
{
    // The rectangle may have been put in a slot after its own; otherwise it takes the first
    // slot of its window that no rectangle still uses, or failing that one whose drawing is
    // already on the image.
    int unused = -1, idle = -1;
    for (int step = 0; step < kProbes; ++step) {
        const int index = (home + step) & (kSlotCount - 1);
        const Slot& candidate = slot(index);
        if (candidate.generation == m_generation && candidate.holds(key))
            return index;
        if (candidate.pending)
            continue;
        if (unused < 0 && candidate.generation != m_generation)
            unused = index;
        if (idle < 0)
            idle = index;
    }
    int index = unused >= 0 ? unused : idle;
    if (index < 0) {
        // Every slot of the window holds a drawing still to raster: they go first, and keep the
        // pixels they were mapped to when they were drawn.
        ++m_forcedFlushes;
        flush();
        index = home;
    }
    Slot& taken = slot(index);
    taken.x1 = key.x1;
    taken.y1 = key.y1;
    taken.x2 = key.x2;
    taken.y2 = key.y2;
    taken.kind = key.kind;
    taken.generation = m_generation;
    CanvasRaster::Geometry& geometry = geometryOf(index);
    geometry = m_raster.geometry(rect);
    taken.drawable = !geometry.empty();
    return index;
}

void Canvas::markPending(int index)
{
    Slot& known = slot(index);
    known.pending = true;
    const CanvasRaster::Geometry& g = geometryOf(index);
    if (m_pending.empty()) {
        m_dirtyX1 = g.x1;
        m_dirtyY1 = g.y1;
        m_dirtyX2 = g.x2;
        m_dirtyY2 = g.y2;
    } else {
        m_dirtyX1 = std::min(m_dirtyX1, g.x1);
        m_dirtyY1 = std::min(m_dirtyY1, g.y1);
        m_dirtyX2 = std::max(m_dirtyX2, g.x2);
        m_dirtyY2 = std::max(m_dirtyY2, g.y2);
    }
    // Each slot is listed once at most, and room for all of them was reserved.
    if (m_pending.size() >= m_pending.capacity())
        indexFailure("the canvas's pending slots", static_cast<long long>(m_pending.size()), 0,
                     static_cast<long long>(m_pending.capacity()) - 1);
    m_pending.push_back(index);
}

void Canvas::forgetPending()
{
    for (const int index : m_pending)
        slot(index).pending = false;
    m_pending.clear();
    m_sequence = 0;
}

void Canvas::flush()
{
    if (m_pending.empty())
        return;
    // In the order of each rectangle's last drawing, so the last one over a pixel paints last.
    std::sort(m_pending.begin(), m_pending.end(), [this](int a, int b) { return slot(a).sequence < slot(b).sequence; });
    for (const int index : m_pending) {
        CanvasRaster::raster(m_image, geometryOf(index), slot(index).color);
    }
    forgetPending();

    // The dirty part in widget coordinates, rounded outwards.
    if (width() <= 0 || height() <= 0)
        return;
    const double rx = double(m_image.width()) / width();
    const double ry = double(m_image.height()) / height();
    const int x1 = static_cast<int>(std::floor(m_dirtyX1 / rx));
    const int y1 = static_cast<int>(std::floor(m_dirtyY1 / ry));
    const int x2 = static_cast<int>(std::ceil(m_dirtyX2 / rx));
    const int y2 = static_cast<int>(std::ceil(m_dirtyY2 / ry));
    update(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)));
}

bool Canvas::hasPending() const
{
    return !m_pending.empty();
}

QImage Canvas::picture()
{
    flush();
    return m_image;
}

void Canvas::setRecording(bool on)
{
    if (on && !m_recording)
        m_recorded.clear();
    m_recording = on;
}

const std::vector<CanvasRect>& Canvas::recorded() const
{
    return m_recorded;
}

void Canvas::paintEvent(QPaintEvent* event)
{
    // Only the dirty part, straight from the image. The ratio is the image's own, not the
    // screen's, so an image made for another pixel ratio still lands where it belongs.
    if (width() <= 0 || height() <= 0 || m_image.isNull())
        return;
    const double rx = double(m_image.width()) / width();
    const double ry = double(m_image.height()) / height();
    const QRect dirty = event->rect();
    const QRectF source(dirty.x() * rx, dirty.y() * ry, dirty.width() * rx, dirty.height() * ry);
    QPainter painter(this);
    painter.drawImage(QRectF(dirty), m_image, source);
}

void Canvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    matchImageToSize();
}
