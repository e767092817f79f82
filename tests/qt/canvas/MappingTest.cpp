// The mapping of logical rectangles onto pixels: corner cases, outline bands, colors, tiling and the frame.
#include "CanvasTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The two values test different outcomes: a corner at infinity is clipped to the image's edge,
// while one that is not a number leaves the rectangle without any pixel.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The default black matters only where something is painted; pixelArea tests look at the corners
// alone. The frame tests rely on it when they compare with qRgb(0, 0, 0).
CanvasRect filled(float x1, float y1, float x2, float y2, std::int32_t color = RGB(0, 0, 0))
{
    return CanvasRect{x1, y1, x2, y2, color, RectKind::Filled};
}

CanvasRect outline(float x1, float y1, float x2, float y2, std::int32_t color = RGB(0, 0, 0))
{
    return CanvasRect{x1, y1, x2, y2, color, RectKind::Outline};
}

// Pixel rectangle from its first pixel and its end, both edges as the half-open area has them.
QRect edges(int x1, int y1, int x2, int y2)
{
    // QRect built from two points counts the second one as inside, so the end is moved back by
    // one. edges(94, 65, 141, 111) holds columns 94 to 140 and rows 65 to 110, which is 47 by 46
    // pixels.
    return QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
}

// Two tests run over these cases, one on the computed area and one on the painted pixels, so a new
// case needs an expected area already clipped to its image.
struct MappingCase {
    const char* name;
    QSize pixels;
    Scale scale;
    CanvasRect rect;
    QRect expected; // empty: maps to no pixel
};

// At 600 x 369 pixels a logical unit is 0.9375 pixel across and 0.9225 down.
const MappingCase kMappingCases[] = {
    {"the whole space is the whole image", {600, 369}, kProgramScale, filled(0, 0, 640, 400), edges(0, 0, 600, 369)},
    {"cell (1, 1) at size 50", {600, 369}, kProgramScale, filled(100, 70, 150, 120), edges(94, 65, 141, 111)},
    {"cell (10, 6) at size 50", {600, 369}, kProgramScale, filled(550, 320, 600, 370), edges(516, 295, 562, 341)},
    {"a pixel centre on the edge belongs to the area after it",
     {600, 369},
     kProgramScale,
     filled(600, 0, 601, 1),
     edges(562, 0, 563, 1)},
    {"a unit holding no pixel centre maps to nothing", {600, 369}, kProgramScale, filled(599, 0, 600, 1), {}},
    {"corners in either order", {600, 369}, kProgramScale, filled(150, 120, 100, 70), edges(94, 65, 141, 111)},
    {"a fraction that moves no centre changes nothing",
     {600, 369},
     kProgramScale,
     filled(100.4f, 70, 150, 120),
     edges(94, 65, 141, 111)},
    {"zero width", {600, 369}, kProgramScale, filled(100, 70, 100, 120), {}},
    {"zero height", {600, 369}, kProgramScale, filled(100, 70, 150, 70), {}},
    {"partly off the image is clipped", {600, 369}, kProgramScale, filled(-50, -50, 10, 10), edges(0, 0, 9, 9)},
    {"wholly right of the image", {600, 369}, kProgramScale, filled(700, 0, 800, 10), {}},
    {"wholly above and left of the image", {600, 369}, kProgramScale, filled(-100, -100, -1, -1), {}},
    {"an infinite corner reaches the image's edge",
     {600, 369},
     kProgramScale,
     filled(100, 70, kInf, kInf),
     edges(94, 65, 600, 369)},
    {"a corner that is not a number", {600, 369}, kProgramScale, filled(100, kNaN, 150, 120), {}},
    {"top and left move the origin", {600, 369}, Scale{640, 400, 10, 20}, filled(20, 10, 84, 50), edges(0, 0, 60, 37)},
    {"a negative width runs the axis backwards",
     {600, 369},
     Scale{-640, 400, 0, 640},
     filled(0, 0, 320, 400),
     edges(300, 0, 600, 369)},
    {"a zero width scale maps nothing", {600, 369}, Scale{0, 400, 0, 0}, filled(0, 0, 640, 400), {}},
    {"a scale that is not a number maps nothing", {600, 369}, Scale{640, kNaN, 0, 0}, filled(0, 0, 640, 400), {}},
    {"twice the pixels: cell (1, 1) at size 50",
     {1200, 738},
     kProgramScale,
     filled(100, 70, 150, 120),
     edges(187, 129, 281, 221)},
    {"an empty image", {0, 0}, kProgramScale, filled(0, 0, 640, 400), {}},
};

} // namespace

// A pixel belongs to the area when its centre does, the first edge included and the end excluded,
// so a scaled corner v becomes the edge ceil(v - 0.5). Across 600 pixels, 100 scales to 93.75 and
// gives 94, and 150 scales to 140.625 and gives 141. Corner 600 lands on the centre 562.5 and
// gives 562, so that pixel goes to the area starting there. Corner 599 gives 562 too, which is why
// the unit from 599 to 600 is empty.
TEST(CanvasMapping, MapsEachCornerToThePixelEdgeBelowItsRoundedHalf)
{
    for (const MappingCase& c : kMappingCases) {
        SCOPED_TRACE(c.name);
        const QRect area = mappingFor(c.pixels, c.scale).pixelArea(c.rect);
        // Empty rectangles can differ in position and still hold no pixel, so they are tested with
        // isEmpty rather than compared with the default QRect.
        if (c.expected.isEmpty())
            EXPECT_TRUE(area.isEmpty()) << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
        else
            EXPECT_EQ(area, c.expected);
    }
}

// Comparing the whole image catches paint outside the area as well as gaps in it. For a case with
// no area the region is empty, and the image must stay white.
TEST(CanvasMapping, PaintsTheMappedAreaAndNothingElse)
{
    for (const MappingCase& c : kMappingCases) {
        SCOPED_TRACE(c.name);
        QImage image = whiteImage(c.pixels);
        CanvasRect rect = c.rect;
        // Three different channel values, none of them shared with the white background, make a
        // swapped channel visible too.
        rect.color = RGB(10, 20, 30);
        mappingFor(c.pixels, c.scale).paint(image, rect);
        EXPECT_EQ(regionDifference(image, QRegion(c.expected), qRgb(10, 20, 30)), "");
    }
}

namespace {

// The bands may overlap at the corners, and they are listed as they appear after clipping to the
// image.
struct OutlineCase {
    const char* name;
    Scale scale;
    CanvasRect rect;
    std::vector<QRect> bands; // the pixels the outline paints
};

// On 600 x 369 pixels: at 200 x 123 a unit is three pixels each way; at 6000 x 3690 a tenth of one.
const OutlineCase kOutlineCases[] = {
    {"each band is one unit thick",
     {200, 123, 0, 0},
     outline(10, 10, 20, 20),
     {edges(30, 30, 60, 33), edges(30, 57, 60, 60), edges(30, 30, 33, 60), edges(57, 30, 60, 60)}},
    {"corners in either order",
     {200, 123, 0, 0},
     outline(20, 20, 10, 10),
     {edges(30, 30, 60, 33), edges(30, 57, 60, 60), edges(30, 30, 33, 60), edges(57, 30, 60, 60)}},
    {"a band thinner than a pixel is one pixel, inside the area",
     {6000, 3690, 0, 0},
     outline(1000, 1000, 2000, 2000),
     {edges(100, 100, 200, 101), edges(100, 199, 200, 200), edges(100, 100, 101, 200), edges(199, 100, 200, 200)}},
    {"bands off the image stay off it",
     {200, 123, 0, 0},
     outline(-10, -10, 50, 50),
     {edges(147, 0, 150, 150), edges(0, 147, 150, 150)}},
    {"an outline narrower than two units is filled whole",
     {200, 123, 0, 0},
     outline(10, 10, 11, 20),
     {edges(30, 30, 33, 60)}},
    {"a backwards axis keeps each band on its own side",
     {-200, 123, 0, 200},
     outline(10, 10, 20, 20),
     {edges(540, 30, 570, 33), edges(540, 57, 570, 60), edges(540, 30, 543, 60), edges(567, 30, 570, 60)}},
    {"an outline of no area paints nothing", {200, 123, 0, 0}, outline(10, 10, 10, 20), {}},
};

} // namespace

// A band lies between a border and the line one unit inside it, and is measured from the true
// border before clipping. At three pixels a unit, the outline from 10 to 20 covers pixels 30 to
// 59, with bands 30 to 32 and 57 to 59. The outline from -10 to 50 has its left and top bands at
// -30 to -28, off the image, so they vanish instead of moving to the image's edge. A unit of a
// tenth of a pixel would round to no width, so such a band is given one pixel.
TEST(CanvasOutline, PaintsTheOneUnitBandInsideTheBorder)
{
    for (const OutlineCase& c : kOutlineCases) {
        SCOPED_TRACE(c.name);
        QImage image = whiteImage(kProgramCanvasSize);
        CanvasRect rect = c.rect;
        rect.color = RGB(200, 100, 50);
        mappingFor(kProgramCanvasSize, c.scale).paint(image, rect);
        // Adding to a region forms a union, so corner pixels shared by two bands count once. With
        // no bands it stays empty and the image must be all white.
        QRegion region;
        for (const QRect& band : c.bands)
            region += band;
        EXPECT_EQ(regionDifference(image, region, qRgb(200, 100, 50)), "");
    }
}

// RGB(1, 2, 3) is 0x030201, with red lowest, whereas QRgb keeps red in bits 16 to 23, so the
// channels must be reordered. The 0x7f case sets bits above the color and must give the same pixel
// as without them.
TEST(CanvasColor, RedIsTheLowByteAndBitsAbove24AreIgnored)
{
    const struct {
        std::int32_t color;
        QRgb pixel;
    } cases[] = {
        {RGB(255, 0, 0), qRgb(255, 0, 0)},          {RGB(0, 255, 0), qRgb(0, 255, 0)},
        {RGB(0, 0, 150), qRgb(0, 0, 150)},          {RGB(150, 150, 0), qRgb(150, 150, 0)},
        {0x7f000000 | RGB(1, 2, 3), qRgb(1, 2, 3)}, {RGB(255, 255, 255), qRgb(255, 255, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color);
        QImage image = whiteImage({20, 20});
        // Twenty units on twenty pixels make a unit one pixel, so the corners 5 and 10 are pixel
        // edges as they stand.
        mappingFor({20, 20}, Scale{20, 20, 0, 0}).paint(image, filled(5, 5, 10, 10, c.color));
        EXPECT_EQ(regionDifference(image, QRegion(edges(5, 5, 10, 10)), c.pixel), "");
    }
}

// Painting replaces the caller's image with an RGB32 one, so code that passes another format must
// expect the format to change.
TEST(CanvasColor, PaintsIntoAnImageOfAnotherFormatAsRgb32)
{
    QImage image(20, 20, QImage::Format_RGBX8888); // 32 bits a pixel, but not in QRgb order
    image.fill(Qt::white);
    mappingFor({20, 20}, Scale{20, 20, 0, 0}).paint(image, filled(5, 5, 10, 10, RGB(1, 2, 3)));
    // This check alone pins the conversion: regionDifference converts whatever it is given, so
    // correct colors would pass in either format.
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(regionDifference(image, QRegion(edges(5, 5, 10, 10)), qRgb(1, 2, 3)), "");
}

namespace {

// The program's widget at the pixel ratios 1, 1.25, 1.5 and 2.
const QSize kRatioSizes[] = {{600, 369}, {750, 461}, {900, 554}, {1200, 738}};
// Those, and sizes no ratio gives, down to about half a pixel a unit.
const QSize kAnySizes[] = {{600, 369}, {750, 461}, {900, 554}, {1200, 738}, {601, 370}, {333, 207}};
// At 50, the largest size, the board ends at 600 by 370 and its frame at 602 by 373. Both fit the
// 640 by 400 space, so clipping plays no part in the tests below.
const int kCellSizes[] = {20, 30, 40, 50};

// Columns run from 1 to 10 and rows from 1 to 6. Cell (3, 2) at size 50 spans 200 to 250 across
// and 120 to 170 down. The values are whole numbers that a float holds exactly, so a cell's right
// edge equals its neighbour's left edge.
CanvasRect cellRect(int x, int y, int size)
{
    const float left = static_cast<float>(100 + (x - 1) * size);
    const float top = static_cast<float>(70 + (y - 1) * size);
    return filled(left, top, left + static_cast<float>(size), top + static_cast<float>(size));
}

CanvasRect boardRect(int size)
{
    return filled(100, 70, static_cast<float>(100 + 10 * size), static_cast<float>(70 + 6 * size));
}

} // namespace

// Neighbours share a logical edge, which maps to one pixel edge for both. Cells may therefore
// differ by a pixel: at size 50 on 600 pixels the first column spans 94 to 140, 47 pixels, and the
// second 141 to 186, 46 pixels.
TEST(CanvasTiling, CellsCoverTheBoardWithNoGapAndNoOverlapAtEveryCellSize)
{
    for (const QSize pixels : kAnySizes) {
        for (const int size : kCellSizes) {
            SCOPED_TRACE(std::to_string(pixels.width()) + "x" + std::to_string(pixels.height()) + " size " +
                         std::to_string(size));
            const CanvasMapping mapping = mappingFor(pixels);
            const QRect board = mapping.pixelArea(boardRect(size));
            std::vector<QRect> cells;
            long long covered = 0;
            for (int x = 1; x <= 10; ++x) {
                for (int y = 1; y <= 6; ++y) {
                    const QRect cell = mapping.pixelArea(cellRect(x, y, size));
                    // An empty cell would intersect nothing and add no area, so the overlap and
                    // total checks could not notice it.
                    ASSERT_FALSE(cell.isEmpty()) << "cell " << x << "," << y;
                    EXPECT_TRUE(board.contains(cell)) << "cell " << x << "," << y;
                    // The cell joins the list only after this loop, so it is never compared with
                    // itself and each pair is checked once.
                    for (const QRect& other : cells)
                        EXPECT_FALSE(other.intersects(cell)) << "cell " << x << "," << y;
                    cells.push_back(cell);
                    covered += static_cast<long long>(cell.width()) * cell.height();
                }
            }
            // Disjoint pieces inside the board that add up to its area are the whole board.
            EXPECT_EQ(covered, static_cast<long long>(board.width()) * board.height());
        }
    }
}

TEST(CanvasFrame, ProgramFrameAtSize50OnTheProgramWidgetHasTheseEdges)
{
    // Two pixels left, top and right (92, 93 / 63, 64 / 562, 563), three at the bottom (341..343),
    // the cells filling 94..561 by 65..340.
    QImage image = whiteImage(kProgramCanvasSize);
    const CanvasMapping mapping = mappingFor(kProgramCanvasSize);
    // An outline is one unit thick, so the frame is built from nested ones: this is the inner
    // ring, touching the cells, and the next goes around it.
    mapping.paint(image, outline(99, 69, 601, 371));
    mapping.paint(image, outline(98, 68, 602, 372));
    // This repeats the left, top and right bands of the outline before it and adds one more unit
    // below, from 372 to 373, which makes the bottom thicker than the other sides.
    mapping.paint(image, outline(98, 68, 602, 373));
    const QRegion ring = QRegion(edges(92, 63, 564, 344)) - QRegion(edges(94, 65, 562, 341));
    // The board's inside is not in the ring, so it must still be white: an outline that strayed
    // into the cells would fail here.
    EXPECT_EQ(regionDifference(image, ring, qRgb(0, 0, 0)), "");
    EXPECT_EQ(mapping.pixelArea(boardRect(50)), edges(94, 65, 562, 341));
}

// Each unit of the frame holds a pixel centre at these sizes. Where a unit holds none (below about
// one pixel a unit, at some sizes) its band still gets a pixel, taken from inside its area, and the
// inner outline then overlaps the outermost cells by that pixel.
TEST(CanvasFrame, FrameTouchesTheBoardAllRoundOnTheProgramWidgetAtEveryRatioAndCellSize)
{
    for (const QSize pixels : kRatioSizes) {
        for (const int size : kCellSizes) {
            SCOPED_TRACE(std::to_string(pixels.width()) + "x" + std::to_string(pixels.height()) + " size " +
                         std::to_string(size));
            const CanvasMapping mapping = mappingFor(pixels);
            const float right = static_cast<float>(100 + 10 * size);
            const float bottom = static_cast<float>(70 + 6 * size);
            QImage image = whiteImage(pixels);
            mapping.paint(image, outline(99, 69, right + 1, bottom + 1));
            mapping.paint(image, outline(98, 68, right + 2, bottom + 2));
            mapping.paint(image, outline(98, 68, right + 2, bottom + 3));
            // The expected ring comes from the mapping, since its width in pixels depends on the
            // image. The two units from 98 to 100 take columns 92 and 93 at 600 pixels, but 184 to
            // 186 at 1200.
            const QRect outer = mapping.pixelArea(filled(98, 68, right + 2, bottom + 3));
            const QRect board = mapping.pixelArea(boardRect(size));
            // A white line between frame and cells fails this check, and so does a black pixel
            // inside the board.
            EXPECT_EQ(regionDifference(image, QRegion(outer) - QRegion(board), qRgb(0, 0, 0)), "");
        }
    }
}
