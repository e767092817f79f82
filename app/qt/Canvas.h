// Picture1: the drawing canvas, a backing image that the search draws into and the screen shows.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include <bit>
#include <cstdint>
#include <vector>

#include "core/Platform.h"

// One rectangle as the logic asked for it, in the canvas's logical units, second corner absolute.
struct CanvasRect {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::int32_t color = 0; // 24-bit, red in the low byte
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
    };

    Geometry geometry(const CanvasRect& rect) const;
    static void raster(QImage& image, const Geometry& g, QRgb color);
    static QRgb pixelColor(std::int32_t color) { return qRgb(redOf(color), greenOf(color), blueOf(color)); }

    // One axis of the mapping: the pixel edge of a logical coordinate, held within one pixel
    // outside the image. Whole coordinates in and near the logical space are looked up in a table
    // of their edges, worked out once; the search draws millions of rectangles and a division
    // and a rounding for each of their corners would be most of the cost of drawing one.
    class Axis {
    public:
        Axis() = default;
        Axis(int pixels, float extent, float origin);
        int edge(double c) const;

    private:
        int exactEdge(double c) const;
        int tableEdge(int index) const;

        int m_pixels = 0;
        double m_extent = 1, m_origin = 0;
        double m_tableLow = 1, m_tableHigh = 0; // an empty range until a table is made
        int m_first = 0;
        std::vector<int> m_edges;
    };

    QSize m_pixels;
    Axis m_x, m_y;
    bool m_usable; // a zero or non-finite scale maps every rectangle to no pixel
};

class Canvas : public QWidget {
    Q_OBJECT
public:
    explicit Canvas(QWidget* parent = nullptr);

    void setScale(float width, float height, float top, float left);
    // Cheap: the rectangle's color and its place in the drawing order are kept in the slot for
    // its area, so the search's endless repainting of the same cells costs a few stores a cell.
    void drawRect(const CanvasRect& rect) { drawRect(rect.x1, rect.y1, rect.x2, rect.y2, rect.color, rect.kind); }
    // The same from the rectangle's values: a caller that has them in registers should not have
    // to store a CanvasRect only for it to be read back at once.
    void drawRect(float x1, float y1, float x2, float y2, std::int32_t color, RectKind kind);
    // Rasters what was drawn since the last flush into the backing image, in the order it was
    // drawn, and asks Qt to repaint the part that changed.
    void flush();
    bool hasPending() const;

    // The picture as Qt would paint it now (flushes first).
    QImage picture();

    // For tests: how often drawing had to flush because every slot a rectangle may take was
    // waiting to be rastered for another one.
    std::int64_t forcedFlushCount() const { return m_forcedFlushes; }

    // For tests: keep every rectangle drawn, in order, from now on.
    void setRecording(bool on);
    const std::vector<CanvasRect>& recorded() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A rectangle as drawn, bit for bit: the program draws the same few hundred again and again.
    struct Key {
        std::uint32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        std::uint8_t kind = 0;
    };

    // One rectangle's area as the current mapping puts it, and the last time it was drawn since
    // the last flush. The picture's pixels are those of the last rectangle drawn over each: an
    // earlier drawing of the same rectangle is never the last one over any pixel, so only the
    // last color of each matters, painted in the order of those last drawings.
    //
    // A slot is half a cache line, so the search's few dozen cells stay in a few dozen lines;
    // the pixels each rectangle maps to are kept beside the slots, in m_geometries.
    struct Slot {
        std::uint32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0; // the rectangle, bit for bit
        std::uint8_t kind = 0;
        bool pending = false;         // drawn since the last flush, and listed in m_pending
        bool drawable = false;        // maps to at least one pixel
        std::uint32_t generation = 0; // the slot is stale unless this is m_generation
        QRgb color = 0;               // of its last drawing
        std::uint32_t sequence = 0;   // where its last drawing falls in the drawing order
        bool holds(const Key& key) const
        {
            return x1 == key.x1 && y1 == key.y1 && x2 == key.x2 && y2 == key.y2 && kind == key.kind;
        }
    };
    static_assert(sizeof(Slot) == 32);

    static constexpr int kSlotBits = 12;
    static constexpr int kSlotCount = 1 << kSlotBits;
    // A rectangle lives in its own slot or in one of the few after it. Two rectangles the search
    // draws in turn must not have to share one slot: each would make the other flush.
    static constexpr int kProbes = 8;

    QSize deviceSize() const;
    // A new white image when the widget's pixel size has changed; the picture is lost with it.
    void matchImageToSize();
    void rebuildRaster();
    void forgetPending();
    static int slotOf(const Key& key);
    Slot& slot(int index);
    CanvasRaster::Geometry& geometryOf(int index);
    [[noreturn]] static void slotFailure(int index);
    // The rare parts of drawRect, kept out of the line the search runs through.
    void record(const CanvasRect& rect);
    int lookUp(int home, const Key& key, const CanvasRect& rect);
    void markPending(int index);

    QImage m_image;
    CanvasRaster m_raster;
    bool m_scaleSet = false;
    float m_width = 0, m_height = 0, m_top = 0, m_left = 0;

    std::vector<Slot> m_slots;
    std::vector<CanvasRaster::Geometry> m_geometries; // one for each slot
    std::vector<int> m_pending; // slots drawn since the last flush; room for every slot is reserved
    std::uint32_t m_sequence = 0;
    std::uint32_t m_generation = 1; // moves on whenever the mapping changes
    std::int64_t m_forcedFlushes = 0;
    int m_dirtyX1 = 0, m_dirtyY1 = 0, m_dirtyX2 = 0, m_dirtyY2 = 0;

    bool m_recording = false;
    std::vector<CanvasRect> m_recorded;
};

// Drawn for every cell the search paints, hundreds of millions of times in a full run, so the
// common case stays in the caller: the rectangle's slot is known and only its color changes.
inline void Canvas::drawRect(float x1, float y1, float x2, float y2, std::int32_t color, RectKind kind)
{
    if (m_recording) [[unlikely]]
        record(CanvasRect{x1, y1, x2, y2, color, kind});
    // Mapping a rectangle to pixels costs several times the rest of this; the search repeats the
    // same few hundred rectangles, so each one's pixels are kept in its slot and reused.
    const Key key{std::bit_cast<std::uint32_t>(x1), std::bit_cast<std::uint32_t>(y1), std::bit_cast<std::uint32_t>(x2),
                  std::bit_cast<std::uint32_t>(y2), static_cast<std::uint8_t>(kind)};
    int index = slotOf(key);
    if (const Slot& home = slot(index); home.generation != m_generation || !home.holds(key)) [[unlikely]]
        index = lookUp(index, key, CanvasRect{x1, y1, x2, y2, color, kind});
    Slot& known = slot(index);
    if (!known.drawable)
        return;
    // The order is counted afresh after every flush; should nobody flush for four billion
    // rectangles, the canvas does.
    if (m_sequence == UINT32_MAX) [[unlikely]]
        flush();
    known.color = CanvasRaster::pixelColor(color);
    known.sequence = ++m_sequence;
    if (!known.pending) [[unlikely]]
        markPending(index);
}

inline Canvas::Slot& Canvas::slot(int index)
{
    if (index < 0 || index >= kSlotCount) [[unlikely]]
        slotFailure(index);
    return m_slots[static_cast<std::size_t>(index)];
}

inline int Canvas::slotOf(const Key& key)
{
    // Two independent multiplications; their top bits depend on every bit of their corners.
    const std::uint64_t first = (std::uint64_t(key.x1) << 32 | key.y1) * 0x9E3779B97F4A7C15ull;
    const std::uint64_t second = ((std::uint64_t(key.x2) << 32 | key.y2) + key.kind) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<int>((first ^ second) >> (64 - kSlotBits));
}
