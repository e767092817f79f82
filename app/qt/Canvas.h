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
// as if every rectangle had been painted one by one. This holds only because painting is an opaque overwrite: a
// rectangle's pixels become its color whatever was under them. With blending or smoothed edges, the earlier drawings
// left out would show through, and the picture would depend on them.
//
// A rectangle is found by its corners, bit for bit, and its kind: the bits are mixed into one of
// a thousand groups of a few ways in its kind's half of the table, and a slot in the group holds
// the rectangle, its pixels under the current mapping (worked out once, when it is first drawn),
// its last color and its place in the drawing order. The program draws about sixty cells at each
// of four sizes and three frame outlines for each, and the mixing puts each size's rectangles in
// groups of their own, so that a drawing finds its slot at the first way it looks at: one
// multiplication, one load and two compares, with nothing else to wait for. Any other rectangle
// (a fraction, far outside, not a number) is noted the same way. Should a group have no way left
// that is free or already painted, what is noted is painted first and room made.
//
// flush asks Qt to repaint the box round what it painted; paintEvent copies it from the image.
// What is noted but not flushed is not on the screen: the Qt platform flushes often enough while
// the search runs, and whenever the program waits for the user.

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
    // Groups of the table for each kind, and ways in each: rectangles that share a group. The
    // outlines have the first half of the table and the filled rectangles the second, so that a
    // slot's kind goes without saying. 256 KB in all, of which the program's drawing touches a
    // few hundred lines.
    static constexpr int kGroupBits = 10;
    static constexpr int kGroups = 1 << kGroupBits;
    static constexpr int kWays = 4;
    static constexpr int kSlotCount = 2 * kGroups * kWays;
    // An odd multiplier, chosen among many for spreading the program's own rectangles: those of
    // each cell size, its frame included, fall in groups of their own, and no group holds more
    // than two of all four sizes.
    static constexpr std::uint64_t kSpread = 0x035db00f23619de5;

    // A rectangle's corners bit for bit, as a slot holds them: the values drawn, not only equal
    // ones, so that two words compare them.
    struct Corners {
        std::uint64_t first = 0, second = 0;
        static Corners of(float x1, float y1, float x2, float y2)
        {
            return {std::bit_cast<std::uint32_t>(x1) | std::uint64_t{std::bit_cast<std::uint32_t>(y1)} << 32,
                    std::bit_cast<std::uint32_t>(x2) | std::uint64_t{std::bit_cast<std::uint32_t>(y2)} << 32};
        }
    };
    // What a slot's drawing left to do.
    enum class State : std::uint8_t {
        Free,    // no rectangle yet
        Empty,   // maps to no pixel: nothing to paint, ever
        Painted, // on the image as last drawn
        Pending, // drawn since the last flush, and listed in m_pending
    };

    // One rectangle as drawn, with what drawing it since the last flush left to paint. Two to a
    // cache line. A free slot's corners are not a number, and a rectangle drawn with exactly
    // those maps to no pixel: it finding a free slot and leaving it as it is paints nothing, as
    // it should.
    struct alignas(32) Slot {
        Corners corners = kFreeCorners;
        std::uint64_t sequence = 0; // where its last drawing falls in the drawing order
        std::int32_t color = 0;     // of its last drawing, as drawn
        State state = State::Free;
        bool holds(const Corners& c) const { return (corners.first == c.first) & (corners.second == c.second); }
    };
    static constexpr std::uint64_t kNotANumber = 0x7fc00000;
    static constexpr Corners kFreeCorners{kNotANumber | kNotANumber << 32, kNotANumber | kNotANumber << 32};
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
    // The first way of the rectangle's group.
    static int firstWay(const Corners& corners, RectKind kind)
    {
        const std::uint64_t mixed = corners.first ^ std::rotl(corners.second, 21);
        const int group = static_cast<int>((mixed * kSpread) >> (64 - kGroupBits));
        return (static_cast<int>(kind) << kGroupBits | group) * kWays;
    }
    // The way after the first that holds the rectangle, or -1.
    int otherWay(int first, const Corners& corners) const;
    [[noreturn, gnu::cold]] static void indexFailure(const char* array, int index, int lo, int hi);
    // The widget pixels over these device pixels.
    QRect widgetRect(int x1, int y1, int x2, int y2) const;
    // The rare parts of drawRect, kept out of the line the search runs through: a rectangle not
    // at its group's first way, found or given a slot, and drawn.
    [[gnu::noinline]] void drawAtOtherWay(int first, float x1, float y1, float x2, float y2, std::int32_t color,
                                          RectKind kind);
    int addSlot(int first, const CanvasRect& rect);
    // A drawing of a slot not pending: listed for the flush, unless it maps to no pixel.
    void notePending(int index);

    QImage m_image;
    CanvasMapping m_mapping;
    bool m_scaleSet = false;
    float m_width = 0, m_height = 0, m_top = 0, m_left = 0;

    std::vector<Slot> m_slots;      // kSlotCount: by group, then way
    std::vector<PixelArea> m_areas; // each slot's pixels, beside it
    std::vector<int> m_pending;     // slots drawn since the last flush; room for all is reserved
    std::uint64_t m_sequence = 0;   // drawings since the last flush, which no run can make overflow
};

// Drawn for every cell the search paints, hundreds of millions of times in a full run, so the
// common case stays in the caller: the rectangle's slot is known and only its color changes.
inline void Canvas::drawRect(float x1, float y1, float x2, float y2, std::int32_t color, RectKind kind)
{
    const Corners corners = Corners::of(x1, y1, x2, y2);
    const int first = firstWay(corners, kind);
    Slot& known = slot(first);
    // The rare parts are called last, with what they need in registers, so that the compiler can
    // jump to them and this needs no frame of its own.
    if (!known.holds(corners)) [[unlikely]]
        return drawAtOtherWay(first, x1, y1, x2, y2, color, kind);
    // Noted even where it maps to no pixel: such a slot is never painted.
    known.color = color;
    known.sequence = ++m_sequence;
    if (known.state != State::Pending) [[unlikely]]
        return notePending(first);
}

inline const Canvas::Slot& Canvas::slot(int index) const
{
    if (index < 0 || index >= kSlotCount) [[unlikely]]
        indexFailure("Canvas slots", index, 0, kSlotCount - 1);
    return m_slots[static_cast<std::size_t>(index)];
}
