// Picture1: the drawing canvas, a backing image that the search draws into and the screen shows.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdint>

#include "app/qt/CanvasMapping.h"
#include "core/Platform.h"

// Every rectangle is painted into the image when it is drawn, and the box of widget pixels it
// covers is added to the box waiting to be shown. flush() asks Qt to repaint that box, and
// paintEvent copies exactly what it is asked for from the image. One box, not a region of the
// rectangles themselves: with a region of many rectangles as its clip, Qt's raster engine copies
// span by span and hands large copies to its thread pool, and a frame costs more than the
// few pixels it saves. The Qt platform flushes once a frame while
// the search is paced, every now and then while it is not, and whenever the program waits for the
// user, so what is drawn reaches the screen without the search having to stop.
class Canvas : public QWidget {
    Q_OBJECT
public:
    explicit Canvas(QWidget* parent = nullptr);

    // The logical space, for what is drawn from now on.
    void setScale(float width, float height, float top, float left);

    void drawRect(const CanvasRect& rect) { drawRect(rect.x1, rect.y1, rect.x2, rect.y2, rect.color, rect.kind); }
    void drawRect(float x1, float y1, float x2, float y2, std::int32_t color, RectKind kind);

    // Asks Qt to repaint what was drawn since the last flush.
    void flush();
    bool hasPending() const { return !m_unshown.isEmpty(); }

    // The picture as drawn so far, on the screen or not.
    const QImage& picture() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize deviceSize() const;
    // A new white image when the widget's pixel size has changed; the picture is lost with it.
    void matchImageToSize();
    void newMapping();
    // The widget pixels over these device pixels, rounded outwards.
    QRect widgetRect(const PixelArea& area) const;

    QImage m_image;
    CanvasMapping m_mapping;
    bool m_scaleSet = false;
    float m_width = 0, m_height = 0, m_top = 0, m_left = 0;
    QRect m_unshown;
};
