// Picture1: the drawing canvas, a backing image that the search draws into and the screen shows.
#pragma once

// How it works
//
// The search draws a cell's rectangle every time it places or removes a piece: hundreds of
// millions of filled rectangles in a full run, nearly all of them the same few hundred cells over
// and over (60 cells at each of four sizes, and the three frame outlines). Painting every one of
// them into the image would be most of the program's work, and nobody could see the difference:
// between two looks at the screen a cell is painted many times, and only its last color shows.
//
// So drawRect only notes a rectangle's color and when it was drawn; flush paints what was noted.
// Only the last color of each rectangle matters, and flush paints the rectangles in the order of
// their last drawings: for any pixel, the rectangle drawn over it last has the latest last drawing
// of all that cover it, so it is painted over that pixel last and the picture comes out exactly
// as if every rectangle had been painted one by one. The live run is about six times faster for
// it. This holds only because painting is an opaque overwrite: a rectangle's pixels become its
// color whatever was under them. With blending or smoothed edges, the earlier drawings left out
// would show through, and the picture would depend on them.
//
// A rectangle is found by its corners. Every corner the program computes is a whole number in or
// near the 640 x 400 space, and there are few of them: the cells' left edges at the four sizes
// and the frame's make about forty values of x, their top edges about twenty of y. Each value is
// given a small number the first time it comes as a first corner, and the two numbers index a
// table directly: the rectangles with that first corner (the cells of every size at the board's
// top-left corner, say) share its few ways. A slot holds the rectangle, its pixels under the
// current mapping (worked out once, when it is first drawn), its last color and its place in the
// drawing order. Should more values come than the table numbers, or more rectangles share a first
// corner than it has ways, what is noted is painted first and room made. A rectangle with other
// corners (a fraction, far outside, not a number) does not come from the program's drawing: it
// takes the plain way, painted at once after what is noted.
//
// flush asks Qt to repaint the part that changed; paintEvent copies it from the image. What is
// noted but not flushed is not on the screen: the Qt platform flushes often enough while the
// search runs, and whenever the program waits for the user.

#include <QImage>
#include <QWidget>

#include <array>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "app/qt/CanvasMapping.h"
#include "core/Platform.h"

class Canvas : public QWidget {
    Q_OBJECT
public:
    explicit Canvas(QWidget* parent = nullptr);

    // The logical space; what is noted is painted first, with the mapping it was drawn under.
    void setScale(float width, float height, float top, float left);

    void drawRect(const CanvasRect& rect) { drawRect(rect.x1, rect.y1, rect.x2, rect.y2, rect.color, rect.kind); }
    // The same from the rectangle's values: a caller that has them in registers should not have
    // to store a CanvasRect only for it to be read back at once.
    void drawRect(float x1, float y1, float x2, float y2, std::int32_t color, RectKind kind);

    // Paints what was noted since the last flush into the backing image and asks Qt to repaint
    // the part that changed.
    void flush();
    bool hasPending() const { return !m_pending.empty(); }

    // The picture as it will be once flushed: the backing image with what is noted painted on a
    // copy. Changes nothing.
    QImage picture() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The whole first corners the table covers, in logical units, as a window round the space.
    static constexpr int kTableLeft = -64, kTableTop = -64;
    static constexpr int kTableWidth = 640 + 2 * 64, kTableHeight = 400 + 2 * 64;
    static constexpr std::uint32_t kWidthBits = std::bit_cast<std::uint32_t>(float(kTableWidth));
    static constexpr std::uint32_t kHeightBits = std::bit_cast<std::uint32_t>(float(kTableHeight));
    // Values of x, and of y, numbered before the table starts afresh: number 0 is for a value
    // not yet numbered, and its slots hold nothing. Ways: rectangles that share a first corner.
    static constexpr int kNumbers = 64;
    static constexpr int kWays = 4;
    // The slots of one number of x, a cache line more than its ways take: rows of a power of two
    // would all begin on the same few sets of the processor's cache, and the search's few dozen
    // cells would crowd each other out of it.
    static constexpr int kRowSlots = kNumbers * kWays + 2;
    static constexpr int kSlotCount = kNumbers * kRowSlots;

    // One rectangle as drawn, with what drawing it since the last flush left to paint.
    // A rectangle's corners bit for bit, as a slot holds them: the values drawn, not only equal
    // ones, so that two words compare them.
    struct Corners {
        std::uint64_t first = kFree, second = 0;
        static Corners of(float x1, float y1, float x2, float y2)
        {
            return {std::bit_cast<std::uint32_t>(x1) | std::uint64_t{std::bit_cast<std::uint32_t>(y1)} << 32,
                    std::bit_cast<std::uint32_t>(x2) | std::uint64_t{std::bit_cast<std::uint32_t>(y2)} << 32};
        }
        // A first corner that is not a number, which the table never takes.
        static constexpr std::uint64_t kFree = 0x7fc00000;
    };

    // One rectangle as drawn, with what drawing it since the last flush left to paint. Two to a
    // cache line.
    struct alignas(32) Slot {
        Corners corners;            // free until a rectangle takes it
        std::uint64_t sequence = 0; // where its last drawing falls in the drawing order
        std::int32_t color = 0;     // of its last drawing, as drawn
        std::uint8_t kind = 0;
        bool pending = false;  // drawn since the last flush, and listed in m_pending
        bool drawable = false; // maps to at least one pixel
        bool holds(const Corners& c, std::uint8_t k) const
        {
            return (corners.first == c.first) & (corners.second == c.second) & (kind == k);
        }
        bool free() const { return corners.first == Corners::kFree; }
    };
    static_assert(sizeof(Slot) == 32);

    QSize deviceSize() const;
    // A new white image when the widget's pixel size has changed; the picture is lost with it.
    void matchImageToSize();
    // Every slot's pixels were worked out for the old mapping: the table starts afresh.
    void newMapping();
    void forgetSlots();
    void forgetPending();
    Slot& slot(int index) { return const_cast<Slot&>(std::as_const(*this).slot(index)); }
    const Slot& slot(int index) const;
    const PixelArea& areaOf(int index) const;
    // The entries of m_numberOfX and m_numberOfY for a whole first corner.
    static std::size_t column(int x);
    static std::size_t row(int y);
    // The first of the ways for a first corner, given from the window's top-left corner.
    int firstWay(int column, int row) const;
    // The way after the first that holds the rectangle, or -1.
    int otherWay(int first, const Corners& corners, std::uint8_t kind) const;
    [[noreturn, gnu::cold]] static void indexFailure(const char* array, int index, int lo, int hi);
    // Asks Qt to repaint the widget pixels over these device pixels.
    void updatePixels(int x1, int y1, int x2, int y2);
    // The rare parts of drawRect, kept out of the line the search runs through.
    int addSlot(const CanvasRect& rect);
    void paintAtOnce(const CanvasRect& rect);
    void markPending(int index);

    QImage m_image;
    CanvasMapping m_mapping;
    bool m_scaleSet = false;
    float m_width = 0, m_height = 0, m_top = 0, m_left = 0;

    // Kept in the widget itself, not behind a pointer: they are the first thing drawRect reads.
    std::array<std::uint8_t, kTableWidth> m_numberOfX{}; // for each x of the window; 0: not numbered yet
    std::array<std::uint8_t, kTableHeight> m_numberOfY{};
    int m_numbersOfX = 1, m_numbersOfY = 1; // given so far, 0 included
    std::vector<Slot> m_slots;              // kSlotCount: by number of x, then of y, then way
    std::vector<PixelArea> m_areas;         // each slot's pixels, beside it
    std::vector<int> m_pending;             // slots drawn since the last flush; room for all is reserved
    std::uint64_t m_sequence = 0;           // drawings since the last flush, which no run can make overflow
    int m_dirtyX1 = 0, m_dirtyY1 = 0, m_dirtyX2 = 0, m_dirtyY2 = 0;
};

// Drawn for every cell the search paints, hundreds of millions of times in a full run, so the
// common case stays in the caller: the rectangle's slot is known and only its color changes.
inline void Canvas::drawRect(float x1, float y1, float x2, float y2, std::int32_t color, RectKind kind)
{
    const auto k = static_cast<std::uint8_t>(kind);
    const Corners corners = Corners::of(x1, y1, x2, y2);
    int index = -1;
    // Measured from the window's top-left corner, the first corner is inside it when the bits of
    // both are below those of its width and height: a float's bits grow with the positive values
    // it holds, and a negative value or one that is not a number has the top bit or all of the
    // exponent's bits set.
    const float column = x1 - kTableLeft, row = y1 - kTableTop;
    const bool inTable =
        (std::bit_cast<std::uint32_t>(column) < kWidthBits) & (std::bit_cast<std::uint32_t>(row) < kHeightBits);
    if (inTable) [[likely]] {
        // A fraction is cut off here; the slot's own corners, compared below, tell it apart.
        const int first = firstWay(static_cast<int>(column), static_cast<int>(row));
        if (slot(first).holds(corners, k)) [[likely]]
            index = first;
        else
            index = otherWay(first, corners, k);
    }
    if (index < 0) [[unlikely]] {
        index = addSlot(CanvasRect{x1, y1, x2, y2, color, kind});
        if (index < 0)
            return; // painted already, the plain way
    }
    Slot& known = slot(index);
    if (!known.drawable)
        return;
    known.color = color;
    known.sequence = ++m_sequence;
    if (!known.pending) [[unlikely]]
        markPending(index);
}

inline const Canvas::Slot& Canvas::slot(int index) const
{
    if (index < 0 || index >= kSlotCount) [[unlikely]]
        indexFailure("Canvas slots", index, 0, kSlotCount - 1);
    return m_slots[static_cast<std::size_t>(index)];
}

inline std::size_t Canvas::column(int x)
{
    if (x < kTableLeft || x >= kTableLeft + kTableWidth) [[unlikely]]
        indexFailure("Canvas x numbers", x, kTableLeft, kTableLeft + kTableWidth - 1);
    return static_cast<std::size_t>(x - kTableLeft);
}

inline std::size_t Canvas::row(int y)
{
    if (y < kTableTop || y >= kTableTop + kTableHeight) [[unlikely]]
        indexFailure("Canvas y numbers", y, kTableTop, kTableTop + kTableHeight - 1);
    return static_cast<std::size_t>(y - kTableTop);
}

inline int Canvas::firstWay(int column, int row) const
{
    if (column < 0 || column >= kTableWidth) [[unlikely]]
        indexFailure("Canvas x numbers", column + kTableLeft, kTableLeft, kTableLeft + kTableWidth - 1);
    if (row < 0 || row >= kTableHeight) [[unlikely]]
        indexFailure("Canvas y numbers", row + kTableTop, kTableTop, kTableTop + kTableHeight - 1);
    return m_numberOfX[static_cast<std::size_t>(column)] * kRowSlots +
           m_numberOfY[static_cast<std::size_t>(row)] * kWays;
}
