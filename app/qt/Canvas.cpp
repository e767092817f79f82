// Picture1: rectangles painted into a backing image, filled cells once a frame where they changed, shown box by box.
#include "app/qt/Canvas.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace {

// Cells are kept only with whole corners this small, whose sums and differences floats hold
// exactly, so that two slots of a grid share their edges exactly and never overlap.
constexpr float kLargestKept = 1 << 16;

bool whole(float v, int& out)
{
    if (!(std::abs(v) <= kLargestKept) || v != std::trunc(v))
        return false;
    out = static_cast<int>(v);
    return true;
}

} // namespace

Canvas::Canvas(QWidget* parent) : QWidget(parent)
{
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
    m_unshown = QRect(); // a resize repaints the whole widget anyway
    // The picture is lost with the old image, and the cells kept for it with it.
    for (const int slot : m_kept.order)
        m_kept.cells[slot].kept = false;
    m_kept.order.clear();
    forgetPainted();
    newMapping();
}

void Canvas::newMapping()
{
    // Until a scale is set, one logical unit is one pixel of the widget.
    if (m_scaleSet)
        m_mapping = CanvasMapping(m_image.size(), m_width, m_height, m_top, m_left);
    else
        m_mapping = CanvasMapping(m_image.size(), width(), height(), 0, 0);
}

void Canvas::setScale(float width, float height, float top, float left)
{
    // The cells kept were drawn in the old space.
    paintKept();
    m_width = width;
    m_height = height;
    m_top = top;
    m_left = left;
    m_scaleSet = true;
    // A widget that was never shown gets no resize event, so its size is looked at here too.
    matchImageToSize();
    newMapping();
    forgetPainted();
}

void Canvas::drawRect(float x1, float y1, float x2, float y2, std::int32_t color, RectKind kind)
{
    const CanvasRect rect{x1, y1, x2, y2, color, kind};
    if (kind == RectKind::Filled && keep(rect))
        return;
    const PixelArea area = m_mapping.area(rect);
    if (area.empty())
        return;
    // Over what is kept, which was drawn before it.
    paintKept();
    paintArea(m_image, area, pixelColor(color));
    m_unshown |= widgetRect(area);
    forgetPainted();
}

bool Canvas::keep(const CanvasRect& rect)
{
    int x1, y1, x2, y2;
    if (!whole(rect.x1, x1) || !whole(rect.y1, y1) || !whole(rect.x2, x2) || !whole(rect.y2, y2))
        return false;
    const int left = std::min(x1, x2), top = std::min(y1, y2);
    const int width = std::abs(x2 - x1), height = std::abs(y2 - y1);
    if (width == 0 || height == 0)
        return false;
    KeptCells& k = m_kept;
    constexpr int kMiddle = KeptCells::kSide / 2;
    const auto slotOf = [&]() -> int {
        if (!k.started || width != k.width || height != k.height || (left - k.left) % width != 0 ||
            (top - k.top) % height != 0)
            return -1;
        const int column = (left - k.left) / width + kMiddle, row = (top - k.top) / height + kMiddle;
        if (column < 0 || column >= KeptCells::kSide || row < 0 || row >= KeptCells::kSide)
            return -1;
        return row * KeptCells::kSide + column;
    };
    int slot = slotOf();
    if (slot < 0) {
        // A cell of another size or place: what is kept was drawn before it.
        paintKept();
        forgetPainted();
        k.started = true;
        k.left = left;
        k.top = top;
        k.width = width;
        k.height = height;
        slot = slotOf();
    }
    KeptCells::Cell& cell = k.cells[static_cast<std::size_t>(slot)];
    if (!cell.kept) {
        // Mapped once a frame, however often the cell is drawn in it.
        cell.area = m_mapping.area(rect);
        if (cell.area.empty())
            return true; // off the image: nothing to paint
        cell.kept = true;
        k.order.push_back(slot);
    }
    cell.color = pixelColor(rect.color);
    return true;
}

void Canvas::paintKept()
{
    for (const int slot : m_kept.order) {
        KeptCells::Cell& cell = m_kept.cells[static_cast<std::size_t>(slot)];
        cell.kept = false;
        if (cell.known && cell.painted == cell.color)
            continue;
        cell.painted = cell.color;
        cell.known = true;
        paintArea(m_image, cell.area, cell.color);
        m_unshown |= widgetRect(cell.area);
    }
    m_kept.order.clear();
}

void Canvas::forgetPainted()
{
    for (KeptCells::Cell& cell : m_kept.cells)
        cell.known = false;
}

const QImage& Canvas::picture()
{
    paintKept();
    return m_image;
}

void Canvas::flush()
{
    paintKept();
    if (m_unshown.isEmpty())
        return;
    update(m_unshown);
    m_unshown = QRect();
}

QRect Canvas::widgetRect(const PixelArea& area) const
{
    if (width() <= 0 || height() <= 0)
        return {};
    if (m_image.width() == width() && m_image.height() == height())
        return QRect(QPoint(area.x1, area.y1), QPoint(area.x2 - 1, area.y2 - 1));
    const double rx = double(m_image.width()) / width();
    const double ry = double(m_image.height()) / height();
    const int left = static_cast<int>(std::floor(area.x1 / rx));
    const int top = static_cast<int>(std::floor(area.y1 / ry));
    const int right = static_cast<int>(std::ceil(area.x2 / rx));
    const int bottom = static_cast<int>(std::ceil(area.y2 / ry));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void Canvas::paintEvent(QPaintEvent* event)
{
    if (width() <= 0 || height() <= 0 || m_image.isNull())
        return;
    // Whatever Qt repaints shows the picture as drawn so far.
    paintKept();
    QPainter painter(this);
    // Pixel for pixel where the image has the widget's own size; otherwise scaled by the image's
    // ratio, not the screen's, so an image made for another pixel ratio still lands where it
    // belongs.
    const bool samePixels = m_image.width() == width() && m_image.height() == height();
    const double rx = double(m_image.width()) / width();
    const double ry = double(m_image.height()) / height();
    for (const QRect& dirty : event->region()) {
        if (samePixels)
            painter.drawImage(dirty.topLeft(), m_image, dirty);
        else
            painter.drawImage(QRectF(dirty), m_image,
                              QRectF(dirty.x() * rx, dirty.y() * ry, dirty.width() * rx, dirty.height() * ry));
    }
}

void Canvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    matchImageToSize();
}
