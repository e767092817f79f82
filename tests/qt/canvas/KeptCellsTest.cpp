// Cells kept between frames: the picture and the screen at every flush against every rectangle painted in order.
#include "CanvasTestSupport.h"

#include "app/Form1Events.h"
#include "app/StartUp.h"
#include "core/Program.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <variant>

namespace {

CanvasRect cell(float x, float y, float size, std::int32_t color)
{
    return CanvasRect{x, y, x + size, y + size, color, RectKind::Filled};
}

CanvasRect outline(float x1, float y1, float x2, float y2)
{
    return CanvasRect{x1, y1, x2, y2, RGB(0, 0, 0), RectKind::Outline};
}

// A frame of the platform: the canvas flushed and the screen repainted.
struct Flush {};
using Step = std::variant<CanvasRect, Scale, Flush>;

// The picture every step gives painted one at a time, each rectangle in the space of the latest
// scale.
QImage paintedInOrder(QSize size, const std::vector<Step>& steps)
{
    QImage image = whiteImage(size);
    CanvasMapping mapping = mappingFor(size);
    for (const Step& step : steps) {
        if (const auto* rect = std::get_if<CanvasRect>(&step))
            mapping.paint(image, *rect);
        else if (const auto* scale = std::get_if<Scale>(&step))
            mapping = mappingFor(size, *scale);
    }
    return image;
}

void runPendingEvents()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// What the window system was last given to show of the canvas's window, in device pixels; null
// where the offscreen platform gives its windows' pictures at another size (at ratios other than
// 1), where the picture alone is compared.
QImage onScreen(Canvas& canvas)
{
    const QImage shot = canvas.screen()->grabWindow(canvas.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    return shot.size() == canvas.picture().size() ? shot : QImage();
}

// Empty when the screen shows expected once Qt has made the repaint a flush asked for, which may
// wait on a timer of Qt's: looked at again until it does, or until a deadline far beyond it.
std::string screenDifference(Canvas& canvas, const QImage& expected)
{
    const QDeadlineTimer deadline(std::chrono::seconds(10));
    for (;;) {
        QCoreApplication::sendPostedEvents();
        const QImage shot = onScreen(canvas);
        if (shot.isNull())
            return {};
        if (shot == expected || deadline.hasExpired())
            return pictureDifference(shot, expected);
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// The cells of a piece at (x, y) of the board, at a cell size.
std::vector<CanvasRect> piece(int x, int y, int size, std::int32_t color)
{
    const int cells[5][2] = {{0, 0}, {1, 0}, {2, 0}, {1, 1}, {1, 2}};
    std::vector<CanvasRect> rects;
    for (const auto& c : cells)
        rects.push_back(
            cell(100.f + float((x + c[0] - 1) * size), 70.f + float((y + c[1] - 1) * size), float(size), color));
    return rects;
}

void add(std::vector<Step>& steps, const std::vector<CanvasRect>& rects)
{
    steps.insert(steps.end(), rects.begin(), rects.end());
}

struct StreamCase {
    const char* name;
    std::vector<Step> steps;
};

const std::int32_t kWhite = RGB(255, 255, 255);

std::vector<StreamCase> streamCases()
{
    std::vector<StreamCase> cases;
    {
        std::vector<Step> s;
        add(s, piece(1, 1, 50, RGB(255, 0, 0)));
        s.push_back(Flush{});
        // Placed and taken off in one frame: the image must still hold the red piece after it.
        add(s, piece(3, 2, 50, RGB(0, 255, 0)));
        add(s, piece(3, 2, 50, kWhite));
        add(s, piece(1, 1, 50, kWhite));
        add(s, piece(1, 1, 50, RGB(0, 0, 255)));
        s.push_back(Flush{});
        add(s, piece(1, 1, 50, kWhite));
        add(s, piece(2, 3, 50, RGB(150, 0, 150)));
        cases.push_back({"backtracks within a frame and across frames", s});
    }
    {
        std::vector<Step> s;
        for (int i = 0; i < 12; ++i)
            s.push_back(cell(150, 120, 50, RGB(20 * i, 255 - 20 * i, 7)));
        s.push_back(Flush{});
        // Back to the colour the image already holds, through others, and then once more changed.
        s.push_back(cell(150, 120, 50, RGB(0, 0, 0)));
        s.push_back(cell(150, 120, 50, RGB(220, 35, 7)));
        s.push_back(Flush{});
        s.push_back(cell(150, 120, 50, RGB(220, 35, 7) | 0x7f000000)); // bits above 24 are no colour
        s.push_back(Flush{});
        s.push_back(cell(150, 120, 50, RGB(1, 2, 3)));
        cases.push_back({"one cell painted again and again in one frame, the last colour winning", s});
    }
    {
        std::vector<Step> s;
        add(s, piece(2, 1, 50, RGB(255, 0, 0)));
        add(s, piece(2, 2, 20, RGB(0, 255, 0))); // over the kept cells of the other size
        add(s, piece(4, 1, 30, RGB(0, 0, 255)));
        add(s, piece(3, 1, 50, RGB(255, 255, 0))); // the first size again, over them all
        add(s, piece(2, 2, 20, kWhite));
        s.push_back(Flush{});
        add(s, piece(2, 1, 50, RGB(0, 255, 255)));
        add(s, piece(1, 1, 40, kWhite));
        cases.push_back({"the cell size changed in mid-frame, back and forth", s});
    }
    {
        std::vector<Step> s;
        add(s, piece(1, 1, 50, RGB(255, 0, 0)));
        s.push_back(outline(99, 69, 601, 371));
        s.push_back(outline(98, 68, 602, 372));
        s.push_back(outline(98, 68, 602, 373));
        add(s, piece(1, 1, 50, RGB(0, 255, 0)));
        s.push_back(cell(598, 368, 4, RGB(9, 9, 9))); // over the frame's corner
        s.push_back(outline(125, 95, 175, 145));      // over kept cells, then cells over it
        add(s, piece(1, 2, 50, RGB(0, 0, 255)));
        s.push_back(Flush{});
        s.push_back(outline(98, 68, 302, 193));
        add(s, piece(1, 1, 20, RGB(255, 0, 255)));
        cases.push_back({"the frame's outlines among kept cells", s});
    }
    {
        std::vector<Step> s;
        s.push_back(cell(100, 70, 50, RGB(255, 0, 0)));
        s.push_back(cell(125, 70, 50, RGB(0, 255, 0))); // half over the first: off its grid
        s.push_back(cell(150, 95, 50, RGB(0, 0, 255)));
        s.push_back(cell(100, 70, 50, RGB(255, 255, 0)));
        s.push_back(cell(0, 0, 10, RGB(1, 1, 1)));
        s.push_back(cell(630, 390, 10, RGB(2, 2, 2))); // far beyond the grid's slots
        s.push_back(cell(0, 0, 10, RGB(3, 3, 3)));
        s.push_back(cell(-5, -5, 10, RGB(4, 4, 4)));   // partly off the image
        s.push_back(cell(700, 500, 10, RGB(5, 5, 5))); // wholly off it
        s.push_back(Flush{});
        s.push_back(cell(630, 390, 10, RGB(6, 6, 6)));
        s.push_back(cell(640, 400, 10, RGB(7, 7, 7)));
        cases.push_back({"cells of one size off each other's grid, and far apart", s});
    }
    {
        std::vector<Step> s;
        s.push_back(cell(100, 70, 50, RGB(255, 0, 0)));
        s.push_back(CanvasRect{150, 120, 100, 70, RGB(0, 255, 0), RectKind::Filled}); // corners reversed
        s.push_back(cell(100.5f, 70.25f, 50, RGB(0, 0, 255)));                        // fractions
        s.push_back(cell(150, 70, 50, RGB(255, 255, 0)));
        s.push_back(cell(100, 70, 0, RGB(255, 0, 255))); // no area
        s.push_back(cell(150, 70, 50, RGB(0, 255, 255)));
        s.push_back(cell(1e9f, 70, 50, RGB(9, 0, 0)));
        s.push_back(cell(150, 70, 50, RGB(0, 9, 0)));
        cases.push_back({"corners in either order, fractions, no area, far out", s});
    }
    {
        std::vector<Step> s;
        add(s, piece(1, 1, 50, RGB(255, 0, 0)));
        s.push_back(Scale{320, 200, 0, 0}); // the kept cells were drawn in the old space
        add(s, piece(1, 1, 50, RGB(0, 255, 0)));
        s.push_back(Flush{});
        add(s, piece(1, 1, 50, RGB(255, 0, 0)));
        s.push_back(Scale{-640, 400, 640, 0}); // a space that runs backwards
        add(s, piece(2, 2, 50, RGB(0, 0, 255)));
        add(s, piece(2, 3, 50, kWhite));
        s.push_back(Flush{});
        s.push_back(kProgramScale);
        add(s, piece(1, 1, 50, RGB(255, 0, 0)));
        cases.push_back({"the scale changed with cells kept", s});
    }
    return cases;
}

} // namespace

TEST(CanvasKeptCells, EveryFlushShowsWhatPaintingEachRectangleInOrderGives)
{
    for (const StreamCase& c : streamCases()) {
        SCOPED_TRACE(c.name);
        auto canvas = makeProgramCanvas();
        runPendingEvents();
        std::vector<Step> done;
        const auto check = [&](const char* when) {
            SCOPED_TRACE(when);
            SCOPED_TRACE("after step " + std::to_string(done.size()));
            const QImage expected = paintedInOrder(canvas->picture().size(), done);
            EXPECT_EQ(pictureDifference(canvas->picture(), expected), "");
            canvas->flush();
            EXPECT_FALSE(canvas->hasPending());
            runPendingEvents();
            EXPECT_EQ(screenDifference(*canvas, expected), "");
        };
        for (const Step& step : c.steps) {
            if (const auto* rect = std::get_if<CanvasRect>(&step))
                canvas->drawRect(*rect);
            else if (const auto* scale = std::get_if<Scale>(&step))
                canvas->setScale(scale->width, scale->height, scale->top, scale->left);
            else
                check("at a flush");
            done.push_back(step);
        }
        check("at the end");
    }
}

TEST(CanvasKeptCells, AResizeLosesTheCellsKeptWithThePicture)
{
    auto canvas = makeProgramCanvas();
    for (const CanvasRect& rect : piece(1, 1, 50, RGB(255, 0, 0)))
        canvas->drawRect(rect);
    canvas->setFixedSize(kProgramCanvasSize / 2);
    runPendingEvents();
    EXPECT_EQ(regionDifference(canvas->picture(), QRegion(), 0), "");
    for (const CanvasRect& rect : piece(2, 1, 50, RGB(0, 0, 255)))
        canvas->drawRect(rect);
    const QImage expected = paintOneByOne(canvas->picture().size(), kProgramScale, piece(2, 1, 50, RGB(0, 0, 255)));
    EXPECT_EQ(pictureDifference(canvas->picture(), expected), "");
}

namespace {

struct SpeedCase {
    const char* name;
    long long cellsPerFrame; // 0: a frame every so many pumps, as at the speed with no limit
};

const SpeedCase kSpeeds[] = {{"ゆっくり, 10 moves a frame", 50},
                             {"ふつう, 30 moves a frame", 150},
                             {"はやく, 100 moves a frame", 500},
                             {"最速, a frame now and then", 0}};

} // namespace

TEST(CanvasKeptCells, TheSearchsOwnStreamToPattern5IsExactAtEveryPauseAtEachSpeed)
{
    constexpr int kPatterns = 5;
    for (const SpeedCase& speed : kSpeeds) {
        SCOPED_TRACE(speed.name);
        auto canvas = makeProgramCanvas();
        CanvasPlatform platform(*canvas);
        Program program(platform);
        std::size_t shownCells = 0;
        long long pumps = 0;
        int patterns = 0;
        platform.onPump = [&] {
            ++pumps;
            const bool frame = speed.cellsPerFrame > 0
                                   ? platform.drawn.size() - shownCells >= std::size_t(speed.cellsPerFrame)
                                   : pumps % 4099 == 0;
            if (!frame)
                return;
            canvas->flush();
            shownCells = platform.drawn.size();
        };
        platform.onWait = [&] {
            ++patterns;
            SCOPED_TRACE("pattern " + std::to_string(patterns));
            canvas->flush();
            runPendingEvents();
            const QImage expected = paintOneByOne(canvas->picture().size(), kProgramScale, platform.drawn);
            EXPECT_EQ(pictureDifference(canvas->picture(), expected), "");
            EXPECT_EQ(screenDifference(*canvas, expected), "");
            if (patterns == kPatterns)
                Form1Events::command3Click(program);
            else
                Form1Events::command2Click(program);
        };
        Form1Events::load(program);
        ASSERT_EQ(platform.failure, "");
        Form1Events::command1Click(program);
        EXPECT_EQ(platform.failure, "");
        EXPECT_EQ(patterns, kPatterns);
    }
}
