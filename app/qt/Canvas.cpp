// Picture1: rectangles are noted cheaply, painted into a backing image at a flush, and shown from it.
#include "app/qt/Canvas.h"

#include "core/Failure.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

Canvas::Canvas(QWidget* parent) : QWidget(parent), m_slots(kSlotCount), m_areas(m_slots.size())
{
    m_pending.reserve(m_slots.size());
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
    forgetPending(); // the picture they belong to is gone
    newMapping();
}

void Canvas::newMapping()
{
    // Until a scale is set, one logical unit is one pixel of the widget.
    if (m_scaleSet)
        m_mapping = CanvasMapping(m_image.size(), m_width, m_height, m_top, m_left);
    else
        m_mapping = CanvasMapping(m_image.size(), width(), height(), 0, 0);
    forgetSlots();
}

void Canvas::setScale(float width, float height, float top, float left)
{
    // What is noted was drawn under the old scale, and is painted with it.
    flush();
    m_width = width;
    m_height = height;
    m_top = top;
    m_left = left;
    m_scaleSet = true;
    // A widget that was never shown gets no resize event, so its size is looked at here too.
    matchImageToSize();
    newMapping();
}

void Canvas::indexFailure(const char* array, int index, int lo, int hi)
{
    throwIndexFailure(array, index, lo, hi);
}

const PixelArea& Canvas::areaOf(int index) const
{
    if (index < 0 || index >= kSlotCount) [[unlikely]]
        indexFailure("Canvas pixel areas", index, 0, kSlotCount - 1);
    return m_areas[static_cast<std::size_t>(index)];
}

int Canvas::otherWay(int first, const Corners& corners, std::uint8_t kind) const
{
    for (int way = 1; way < kWays; ++way) {
        if (slot(first + way).holds(corners, kind))
            return first + way;
    }
    return -1;
}

int Canvas::otherOrNewSlot(int first, const CanvasRect& rect)
{
    const int index =
        otherWay(first, Corners::of(rect.x1, rect.y1, rect.x2, rect.y2), static_cast<std::uint8_t>(rect.kind));
    return index >= 0 ? index : addSlot(first, rect);
}

void Canvas::forgetSlots()
{
    std::fill(m_slots.begin(), m_slots.end(), Slot{});
    m_pending.clear();
    m_sequence = 0;
}

int Canvas::addSlot(int first, const CanvasRect& rect)
{
    // A free way, or else one whose drawing is already on the image; with every way waiting to
    // be painted, they are painted first.
    int index = -1;
    for (int way = 0; way < kWays && index < 0; ++way)
        if (slot(first + way).free())
            index = first + way;
    for (int way = 0; way < kWays && index < 0; ++way)
        if (!slot(first + way).pending)
            index = first + way;
    if (index < 0) {
        flush();
        index = first;
    }
    Slot& taken = slot(index);
    taken = Slot{};
    taken.corners = Corners::of(rect.x1, rect.y1, rect.x2, rect.y2);
    taken.kind = static_cast<std::uint8_t>(rect.kind);
    const PixelArea area = m_mapping.area(rect);
    taken.drawable = !area.empty();
    m_areas[static_cast<std::size_t>(index)] = area; // slot(index) checked it
    return index;
}

void Canvas::markPending(int index)
{
    slot(index).pending = true;
    const PixelArea& a = areaOf(index);
    if (m_pending.empty()) {
        m_dirtyX1 = a.x1;
        m_dirtyY1 = a.y1;
        m_dirtyX2 = a.x2;
        m_dirtyY2 = a.y2;
    } else {
        m_dirtyX1 = std::min(m_dirtyX1, a.x1);
        m_dirtyY1 = std::min(m_dirtyY1, a.y1);
        m_dirtyX2 = std::max(m_dirtyX2, a.x2);
        m_dirtyY2 = std::max(m_dirtyY2, a.y2);
    }
    // Each slot is listed once at most, and room for all of them was reserved.
    if (m_pending.size() >= m_pending.capacity())
        throwIndexFailure("Canvas pending slots", static_cast<int>(m_pending.size()), 0,
                          static_cast<int>(m_pending.capacity()) - 1);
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
    for (const int index : m_pending)
        paintArea(m_image, areaOf(index), pixelColor(slot(index).color));
    forgetPending();
    updatePixels(m_dirtyX1, m_dirtyY1, m_dirtyX2, m_dirtyY2);
}

void Canvas::updatePixels(int x1, int y1, int x2, int y2)
{
    // In widget coordinates, rounded outwards.
    if (width() <= 0 || height() <= 0)
        return;
    const double rx = double(m_image.width()) / width();
    const double ry = double(m_image.height()) / height();
    const int left = static_cast<int>(std::floor(x1 / rx));
    const int top = static_cast<int>(std::floor(y1 / ry));
    const int right = static_cast<int>(std::ceil(x2 / rx));
    const int bottom = static_cast<int>(std::ceil(y2 / ry));
    update(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
}

QImage Canvas::picture() const
{
    QImage picture = m_image; // shared until painted on
    std::vector<int> order = m_pending;
    std::sort(order.begin(), order.end(), [this](int a, int b) { return slot(a).sequence < slot(b).sequence; });
    for (const int index : order)
        paintArea(picture, areaOf(index), pixelColor(slot(index).color));
    return picture;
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
