// Picture1: rectangles painted into a backing image as they are drawn, and shown from it box by box.
#include "app/qt/Canvas.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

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
    m_width = width;
    m_height = height;
    m_top = top;
    m_left = left;
    m_scaleSet = true;
    // A widget that was never shown gets no resize event, so its size is looked at here too.
    matchImageToSize();
    newMapping();
}

void Canvas::drawRect(float x1, float y1, float x2, float y2, std::int32_t color, RectKind kind)
{
    const PixelArea area = m_mapping.area(CanvasRect{x1, y1, x2, y2, color, kind});
    if (area.empty())
        return;
    paintArea(m_image, area, pixelColor(color));
    m_unshown |= widgetRect(area);
}

void Canvas::flush()
{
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
