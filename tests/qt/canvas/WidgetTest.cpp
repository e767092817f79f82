// The canvas as a widget: its backing image, what the screen shows, resizing, and what waits for a flush.
#include "CanvasTestSupport.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks a Canvas from three sides: its picture() against an expected image or area, its grabbed
// widget contents against that picture, and the regions of its paint events. The tests draw
// rectangles, mostly built by cell, and compare through helpers whose result is an empty text when
// everything matches. Expected areas are computed from the picture's own size or the device pixel
// ratio, so the checks are not tied to one screen scaling. Each test makes its own canvas, so none
// depends on another having run.
CanvasRect cell(float x, float y, float size, std::int32_t color)
{
    return CanvasRect{x, y, x + size, y + size, color, RectKind::Filled};
}

// Keeps the region of every paint event it gets.
class WatchedCanvas : public Canvas {
public:
    QRegion painted;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The region adds up over events until a test resets it, so a repaint split into several
        // events is still seen whole.
        painted += event->region();
        Canvas::paintEvent(event);
    }
};

void runPendingEvents()
{
    // Several rounds, because handling one event can post another, which a single pass might leave
    // waiting.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

QImage onScreen(Canvas& canvas)
{
    // grab() renders the widget through its paintEvent, so this works without a visible window.
    // The fixed format keeps the pixmap's own format out of the comparison.
    return canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(CanvasWidget, StartsWhiteAtTheWidgetsSizeInDevicePixels)
{
    auto canvas = makeProgramCanvas();
    const QImage picture = canvas->picture();
    EXPECT_EQ(picture.size(), canvas->size() * canvas->devicePixelRatio());
    // With an empty region no pixel is exempt from being white, so the colour passed here plays no
    // part.
    EXPECT_EQ(regionDifference(picture, QRegion(), qRgb(0, 0, 0)), "");
    EXPECT_EQ(pictureDifference(onScreen(*canvas), picture), "");
}

TEST(CanvasWidget, TheScreenShowsThePictureAgainAfterBeingHiddenAndShown)
{
    auto canvas = makeProgramCanvas();
    for (int i = 0; i < 10; ++i)
        canvas->drawRect(cell(100.f + 50 * i, 70.f + 20 * i, 50, RGB(25 * i, 255 - 25 * i, 100)));
    canvas->drawRect(CanvasRect{98, 68, 602, 373, RGB(0, 0, 0), RectKind::Outline});
    canvas->flush();
    const QImage picture = canvas->picture();
    EXPECT_EQ(pictureDifference(onScreen(*canvas), picture), "");
    canvas->hide();
    canvas->show();
    EXPECT_EQ(pictureDifference(onScreen(*canvas), picture), "");
}

TEST(CanvasWidget, DrawingIsInThePictureAtOnceAndOnTheScreenOnceFlushed)
{
    auto canvas = makeProgramCanvas();
    EXPECT_FALSE(canvas->hasPending());

    canvas->drawRect(cell(700, 0, 10, RGB(255, 0, 0))); // off the canvas: nothing to do
    EXPECT_FALSE(canvas->hasPending());

    const CanvasRect red = cell(100, 70, 50, RGB(255, 0, 0));
    canvas->drawRect(red);
    EXPECT_TRUE(canvas->hasPending());
    const QImage withRed = canvas->picture();
    EXPECT_EQ(regionDifference(withRed, QRegion(mappingFor(withRed.size()).pixelArea(red)), qRgb(255, 0, 0)), "");

    canvas->flush();
    EXPECT_FALSE(canvas->hasPending());
    EXPECT_EQ(pictureDifference(onScreen(*canvas), withRed), "");
}

TEST(CanvasWidget, RectanglesThatAreNotTheProgramsArePaintedAndShownLikeItsOwn)
{
    // A fraction, a corner far out and one that is not a number, over and under a cell.
    const std::vector<CanvasRect> drawn = {
        cell(100, 70, 50, RGB(255, 0, 0)),
        cell(120.5f, 90, 50, RGB(0, 0, 255)),
        CanvasRect{-1e30f, 80, 130, 1e30f, RGB(0, 255, 0), RectKind::Outline},
        CanvasRect{110, std::nanf(""), 200, 200, RGB(0, 0, 0), RectKind::Filled},
        cell(100, 70, 50, RGB(255, 0, 255)),
    };
    auto canvas = makeProgramCanvas();
    for (const CanvasRect& rect : drawn)
        canvas->drawRect(rect);
    EXPECT_TRUE(canvas->hasPending());
    const QImage picture = canvas->picture();
    // Order matters here: the last cell covers the first exactly and also overlaps the blue one,
    // so dropping or reordering a rectangle would change the picture.
    EXPECT_EQ(pictureDifference(picture, paintOneByOne(picture.size(), kProgramScale, drawn)), "");
    canvas->flush();
    EXPECT_FALSE(canvas->hasPending());
    EXPECT_EQ(pictureDifference(onScreen(*canvas), picture), "");
}

TEST(CanvasWidget, AResizeStartsAWhiteImageOfTheNewSize)
{
    auto canvas = makeProgramCanvas();
    canvas->drawRect(cell(100, 70, 50, RGB(255, 0, 0)));
    canvas->flush();
    canvas->drawRect(cell(200, 70, 50, RGB(0, 255, 0))); // still waiting at the resize
    canvas->setFixedSize(300, 200);
    const QImage picture = canvas->picture();
    EXPECT_EQ(picture.size(), QSize(300, 200) * canvas->devicePixelRatio());
    // Neither the flushed red cell nor the green one still waiting may survive the resize.
    EXPECT_EQ(regionDifference(picture, QRegion(), qRgb(0, 0, 0)), "");

    // The scale carries over to the new size; a rectangle drawn before is mapped afresh.
    canvas->drawRect(cell(100, 70, 50, RGB(0, 0, 255)));
    // Only the position counts for the mapping, so the cell's colour is left at 0.
    const QRect area = mappingFor(picture.size()).pixelArea(cell(100, 70, 50, 0));
    EXPECT_EQ(regionDifference(canvas->picture(), QRegion(area), qRgb(0, 0, 255)), "");
}

TEST(CanvasWidget, ARectangleDrawnAgainAfterAScaleChangeIsMappedWithTheNewScale)
{
    auto canvas = makeProgramCanvas();
    const CanvasRect before = cell(100, 70, 50, RGB(255, 0, 0));
    const CanvasRect after = cell(100, 70, 50, RGB(0, 0, 255));
    const Scale coarse{200, 123, 0, 0};
    canvas->drawRect(before);
    canvas->setScale(coarse.width, coarse.height, coarse.top, coarse.left);
    canvas->drawRect(after);

    const QImage picture = canvas->picture();
    // The red cell stays where the old scale put it although no flush came before the change; only
    // the blue one uses the coarse scale. They are painted in drawing order in case they overlap.
    QImage expected = whiteImage(picture.size());
    mappingFor(picture.size()).paint(expected, before);
    mappingFor(picture.size(), coarse).paint(expected, after);
    EXPECT_EQ(pictureDifference(picture, expected), "");
}

TEST(CanvasWidget, BeforeAScaleIsSetAUnitIsAWidgetPixel)
{
    Canvas canvas;
    canvas.setFixedSize(100, 80);
    canvas.show();
    canvas.drawRect(cell(10, 20, 30, RGB(1, 2, 3)));
    const qreal ratio = canvas.devicePixelRatio();
    // At a ratio of 1.5 the cell starts at device pixel (15, 30) and is 45 pixels wide and high.
    const QRect expected(QPoint(qRound(10 * ratio), qRound(20 * ratio)), QSize(qRound(30 * ratio), qRound(30 * ratio)));
    EXPECT_EQ(regionDifference(canvas.picture(), QRegion(expected), qRgb(1, 2, 3)), "");
}

TEST(CanvasWidget, AFlushAsksToRepaintOnlyThePartThatChanged)
{
    WatchedCanvas canvas;
    canvas.setFixedSize(kProgramCanvasSize);
    canvas.show();
    canvas.setScale(kProgramScale.width, kProgramScale.height, kProgramScale.top, kProgramScale.left);
    // The first paint after show must be over before the region is reset, or it would be counted
    // as part of the flush's repaint.
    runPendingEvents();
    ASSERT_FALSE(canvas.painted.isEmpty()) << "the offscreen window was never painted";

    // The cells span 100 to 150 by 70 to 120 and 150 to 200 by 120 to 170, so they meet only at a
    // corner.
    const std::vector<CanvasRect> cells = {cell(100, 70, 50, RGB(255, 0, 0)), cell(150, 120, 50, RGB(0, 0, 255))};
    canvas.painted = QRegion();
    for (const CanvasRect& rect : cells)
        canvas.drawRect(rect);
    canvas.flush();
    runPendingEvents();

    // The cells in widget pixels: their device pixels divided by the ratio, rounded outwards.
    const QImage picture = canvas.picture();
    const qreal ratio = canvas.devicePixelRatio();
    QRect changed;
    // Uniting QRects gives their bounding rectangle, so the expected area also takes in the two
    // corners that neither cell covers.
    for (const CanvasRect& rect : cells)
        changed |= mappingFor(picture.size()).pixelArea(rect);
    // right() and bottom() name the last pixel inside, hence the 1 added before dividing and taken
    // off after. At a ratio of 1.5, a right of 301 gives 302 / 1.5 = 201.33, rounded up to 202, so
    // the last widget pixel is 201.
    const QRect widgetArea(QPoint(int(std::floor(changed.left() / ratio)), int(std::floor(changed.top() / ratio))),
                           QPoint(int(std::ceil((changed.right() + 1) / ratio)) - 1,
                                  int(std::ceil((changed.bottom() + 1) / ratio)) - 1));
    // QRegion::contains(QRect) only asks for an overlap.
    EXPECT_TRUE((QRegion(widgetArea) - canvas.painted).isEmpty());
    // The check above rules out a missed part, this one a repaint beyond the area; together they
    // require exactly widgetArea.
    EXPECT_TRUE(widgetArea.contains(canvas.painted.boundingRect()));
}
