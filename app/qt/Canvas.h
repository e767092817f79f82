// Picture1: the drawing canvas, a backing image that the search draws into and the screen shows.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

#include "app/qt/CanvasMapping.h"
#include "core/Platform.h"

// A filled cell is kept when it is drawn, its last colour winning, and painted into the image only
// when the platform flushes or the picture is asked for, and then only where the image holds
// another colour: between two frames a backtrack paints a cell and paints it back. Any other
// rectangle (an outline, a cell of another size or off the kept cells' grid) first paints what is
// kept, so the image is always what painting every rectangle in order gives. Each box of widget
// pixels painted is added to one box waiting to be shown; flush() asks Qt to repaint that box, and
// paintEvent copies exactly what it is asked for from the image. One box, not a region of the
// rectangles themselves: with a region of many rectangles as its clip, Qt's raster engine copies
// span by span and hands large copies to its thread pool, and a frame costs more than the few
// pixels it saves. The Qt platform flushes once a frame while the search is paced, every now and
// then while it is not, and whenever the program waits for the user, so what is drawn reaches the
// screen without the search having to stop.
class Canvas : public QWidget {
    Q_OBJECT
public:
    explicit Canvas(QWidget* parent = nullptr);

    // The logical space, for what is drawn from now on.
    void setScale(float width, float height, float top, float left);

    void drawRect(const CanvasRect& rect) { drawRect(rect.x1, rect.y1, rect.x2, rect.y2, rect.color, rect.kind); }
    void drawRect(float x1, float y1, float x2, float y2, std::int32_t color, RectKind kind);

    // Paints the kept cells and asks Qt to repaint what changed since the last flush.
    void flush();
    bool hasPending() const { return !m_kept.order.empty() || !m_unshown.isEmpty(); }

    // The picture as drawn so far, on the screen or not: the kept cells are painted first.
    const QImage& picture();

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
    // Keeps a filled cell on the grid of the cells kept, or starts a new grid with it; false for a
    // rectangle that is not a cell of whole units.
    bool keep(const CanvasRect& rect);
    // Paints every kept cell whose colour the image does not already hold there.
    void paintKept();
    // What the image holds under the grid's cells is no longer known.
    void forgetPainted();

    // The filled cells drawn since the last paint, in slots of one grid of equal cells around the
    // first one kept: cells of one grid never overlap, so their order does not matter, only each
    // one's last colour, and what each slot last painted tells which need painting again.
    struct KeptCells {
        static constexpr int kSide = 32; // slots on each axis, the first cell kept in the middle
        struct Cell {
            PixelArea area;     // while kept
            QRgb color = 0;     // the last drawn, while kept
            QRgb painted = 0;   // the colour last painted in this slot, when known
            bool known = false; // nothing else painted over the slot since
            bool kept = false;
        };
        bool started = false;
        int left = 0, top = 0, width = 0, height = 0; // the middle slot, in logical units
        std::array<Cell, kSide * kSide> cells;
        std::vector<int> order; // the slots kept, in the order first drawn
    };

    QImage m_image;
    CanvasMapping m_mapping;
    bool m_scaleSet = false;
    float m_width = 0, m_height = 0, m_top = 0, m_left = 0;
    QRect m_unshown;
    KeptCells m_kept;
};
