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
    friend class Canvas;

    // A rectangle in device pixels, clipped to the image: the half-open area, and for an outline
    // the inner edges of its four bands (the left band is [x1, innerLeft) and so on).
    struct Geometry {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        int innerLeft = 0, innerTop = 0, innerRight = 0, innerBottom = 0;
        bool outline = false;
        bool empty() const { return x1 >= x2 || y1 >= y2; }
        bool sameArea(const Geometry& other) const
        {
            return x1 == other.x1 && y1 == other.y1 && x2 == other.x2 && y2 == other.y2;
        }
        // Every pixel of other is painted again by this one.
        bool covers(const Geometry& other) const
        {
            if (!sameArea(other))
                return false;
            if (!outline)
                return true;
            return other.outline && innerLeft == other.innerLeft && innerTop == other.innerTop &&
                   innerRight == other.innerRight && innerBottom == other.innerBottom;
        }
    };

    Geometry geometry(const CanvasRect& rect) const;
    static void raster(QImage& image, const Geometry& g, QRgb colour);
    static QRgb pixelColour(std::int32_t colour);

    // Pixel edge of a logical coordinate, held within one pixel outside the image.
    int mapX(double x) const;
    int mapY(double y) const;

    QSize m_pixels;
    float m_width, m_height, m_top, m_left;
    bool m_usable; // a zero or non-finite scale maps every rectangle to no pixel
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
    struct Queued {
        CanvasRaster::Geometry geometry;
        QRgb colour = 0;
        bool live = false;
    };

    // Past this many queued rectangles the queue is rastered, so it stays small and the screen
    // never falls far behind even if nobody flushes.
    static constexpr int kQueueLimit = 4096;
    static constexpr int kSlotBits = 13; // twice the queue limit keeps collisions rare
    static constexpr int kSlotCount = 1 << kSlotBits;

    QSize deviceSize() const;
    // A new white image when the widget's pixel size has changed; the picture is lost with it.
    void matchImageToSize();
    void rebuildRaster();
    int slotOf(const CanvasRaster::Geometry& g) const;
    Queued& queued(int index);
    std::int32_t& slot(int index);

    QImage m_image;
    CanvasRaster m_raster;
    bool m_scaleSet = false;
    float m_width = 0, m_height = 0, m_top = 0, m_left = 0;

    std::vector<Queued> m_queue; // allocated whole; m_queued entries in use
    int m_queued = 0;
    std::vector<std::int32_t> m_slots; // area hash -> queue index of the latest rectangle with it
    int m_dirtyX1 = 0, m_dirtyY1 = 0, m_dirtyX2 = 0, m_dirtyY2 = 0;

    bool m_recording = false;
    std::vector<CanvasRect> m_recorded;
};
