// Picture1: rectangles are noted cheaply, painted into a backing image at a flush, and shown from it.
#include "app/qt/Canvas.h"

#include "core/Failure.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <limits>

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

int Canvas::otherWay(int first, const Corners& corners) const
{
    for (int way = 1; way < kWays; ++way) {
        if (slot(first + way).holds(corners))
            return first + way;
    }
    return -1;
}

void Canvas::drawAtOtherWay(int first, float x1, float y1, float x2, float y2, std::int32_t color, RectKind kind)
{
    int index = otherWay(first, Corners::of(x1, y1, x2, y2));
    if (index < 0)
        index = addSlot(first, CanvasRect{x1, y1, x2, y2, color, kind});
    Slot& known = slot(index);
    known.color = color;
    known.sequence = ++m_sequence;
    if (known.state != State::Pending)
        notePending(index);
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
        if (slot(first + way).state == State::Free)
            index = first + way;
    for (int way = 0; way < kWays && index < 0; ++way)
        if (slot(first + way).state != State::Pending)
            index = first + way;
    if (index < 0) {
        flush();
        index = first;
    }
    Slot& taken = slot(index);
    taken = Slot{};
    taken.corners = Corners::of(rect.x1, rect.y1, rect.x2, rect.y2);
    const PixelArea area = m_mapping.area(rect);
    taken.state = area.empty() ? State::Empty : State::Painted;
    m_areas[static_cast<std::size_t>(index)] = area; // slot(index) checked it
    return index;
}

void Canvas::notePending(int index)
{
    Slot& drawn = slot(index);
    if (drawn.state != State::Painted)
        return; // maps to no pixel, or free: a rectangle with its corners maps to none either
    drawn.state = State::Pending;
    // Each slot is listed once at most, and room for all of them was reserved.
    if (m_pending.size() >= m_pending.capacity())
        throwIndexFailure("Canvas pending slots", static_cast<int>(m_pending.size()), 0,
                          static_cast<int>(m_pending.capacity()) - 1);
    m_pending.push_back(index);
}

void Canvas::forgetPending()
{
    for (const int index : m_pending)
        slot(index).state = State::Painted;
    m_pending.clear();
    m_sequence = 0;
}

void Canvas::flush()
{
    if (m_pending.empty())
        return;
    // In the order of each rectangle's last drawing, so the last one over a pixel paints last.
    std::sort(m_pending.begin(), m_pending.end(), [this](int a, int b) { return slot(a).sequence < slot(b).sequence; });
    // The box round them goes to the screen, not a region of the rectangles themselves: Qt copies
    // a region of more than one rectangle span by span, and the pause took half as long again.
    int x1 = std::numeric_limits<int>::max(), y1 = x1;
    int x2 = std::numeric_limits<int>::min(), y2 = x2;
    for (const int index : m_pending) {
        const PixelArea& a = areaOf(index);
        paintArea(m_image, a, pixelColor(slot(index).color));
        x1 = std::min(x1, a.x1);
        y1 = std::min(y1, a.y1);
        x2 = std::max(x2, a.x2);
        y2 = std::max(y2, a.y2);
    }
    forgetPending();
    update(widgetRect(x1, y1, x2, y2));
}

QRect Canvas::widgetRect(int x1, int y1, int x2, int y2) const
{
    // Device pixels in widget coordinates, rounded outwards.
    if (width() <= 0 || height() <= 0 || x1 >= x2 || y1 >= y2)
        return {};
    const double rx = double(m_image.width()) / width();
    const double ry = double(m_image.height()) / height();
    const int left = static_cast<int>(std::floor(x1 / rx));
    const int top = static_cast<int>(std::floor(y1 / ry));
    const int right = static_cast<int>(std::ceil(x2 / rx));
    const int bottom = static_cast<int>(std::ceil(y2 / ry));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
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
