// Only the last color of each rectangle, painted in the order of the last drawings: whatever the canvas leaves
// out or puts off, the picture is the one-by-one picture.
#include "CanvasTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace {

// One step of a drawing sequence: a rectangle, or a flush when flush is set.
struct Step {
    CanvasRect rect;
    bool flush = false;
};

Step fill(float x1, float y1, float x2, float y2, std::int32_t color)
{
    return {CanvasRect{x1, y1, x2, y2, color, RectKind::Filled}};
}
Step line(float x1, float y1, float x2, float y2, std::int32_t color)
{
    return {CanvasRect{x1, y1, x2, y2, color, RectKind::Outline}};
}
const Step kFlush{{}, true};

constexpr std::int32_t kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);
constexpr std::int32_t kWhiteColor = RGB(255, 255, 255);

// Draws the steps on a fresh program-sized canvas with the given scale and returns the picture,
// with the rectangles drawn, for the reference.
QImage drawSteps(Scale scale, const std::vector<Step>& steps, std::vector<CanvasRect>& drawn)
{
    auto canvas = makeProgramCanvas();
    canvas->setScale(scale.width, scale.height, scale.top, scale.left);
    for (const Step& step : steps) {
        if (step.flush) {
            canvas->flush();
        } else {
            canvas->drawRect(step.rect);
            drawn.push_back(step.rect);
        }
    }
    return canvas->picture();
}

struct SequenceCase {
    const char* name;
    Scale scale;
    std::vector<Step> steps;
};

// Scale 200 x 123 on the program's widget: a unit is three pixels at ratio 1, so outline bands
// are wide and fractions of a unit move them.
const Scale kCoarse{200, 123, 0, 0};
const Scale kOneAndAHalf{400, 246, 0, 0};

const std::vector<SequenceCase> kSequenceCases = {
    {"an outline after a filled area keeps the filled interior",
     kCoarse,
     {fill(10, 10, 40, 40, kRed), line(10, 10, 40, 40, kBlue)}},
    {"a filled area after an outline of the same area hides it",
     kCoarse,
     {line(10, 10, 40, 40, kBlue), fill(10, 10, 40, 40, kRed)}},
    {"a filled area, an outline, a filled area again",
     kCoarse,
     {fill(10, 10, 40, 40, kRed), line(10, 10, 40, 40, kBlue), fill(10, 10, 40, 40, kGreen),
      line(10, 10, 40, 40, kRed)}},
    // At ratio 1 both outlines have the pixel area [15, 150) each way, but the second one's bands
    // are two pixels, one pixel, where the first one's are one, two.
    {"outlines of one pixel area with bands of different widths",
     kOneAndAHalf,
     {line(10.f, 10.f, 100.f, 100.f, kRed), line(10.2f, 10.2f, 100.2f, 100.2f, kBlue),
      line(10.f, 10.f, 100.f, 100.f, kGreen)}},
    {"an overlapped rectangle drawn again comes back on top",
     kCoarse,
     {fill(10, 10, 40, 40, kRed), fill(30, 30, 60, 60, kBlue), fill(10, 10, 40, 40, kGreen)}},
    {"a cell painted, covered in part by a bigger cell, then whitened",
     kProgramScale,
     {fill(100, 70, 150, 120, kRed), fill(130, 90, 170, 130, kBlue), fill(100, 70, 150, 120, kWhiteColor)}},
    {"the same area again after a flush",
     kCoarse,
     {fill(10, 10, 40, 40, kRed), kFlush, fill(20, 20, 50, 50, kBlue), fill(10, 10, 40, 40, kGreen)}},
    {"after a flush, two overlapping areas drawn in turn",
     kCoarse,
     {fill(10, 10, 40, 40, kRed), kFlush, fill(30, 30, 60, 60, kBlue), fill(10, 10, 40, 40, kGreen),
      fill(30, 30, 60, 60, kRed)}},
    {"corners given the other way round are the same area",
     kCoarse,
     {fill(40, 40, 10, 10, kRed), fill(20, 20, 30, 30, kBlue), fill(10, 10, 40, 40, kGreen),
      line(40, 10, 10, 40, kRed)}},
    {"a rectangle off the canvas between two of the same area",
     kProgramScale,
     {fill(100, 70, 150, 120, kRed), fill(700, 0, 710, 10, kBlue), fill(100, 70, 150, 120, kGreen)}},
    {"rectangles partly off the canvas clip to the same area",
     kCoarse,
     {fill(-10, -10, 20, 20, kRed), fill(5, 5, 30, 30, kBlue), fill(-50, -30, 20, 20, kGreen)}},
    // The table keeps a few rectangles for each first corner; a sixth has to take the place of
    // one still waiting to be painted.
    {"six rectangles with one first corner, round and round",
     kCoarse,
     {fill(10, 10, 40, 40, kRed), fill(10, 10, 30, 30, kBlue), line(10, 10, 40, 40, kGreen),
      fill(10, 10, 20, 50, kGreen), fill(10, 10, 50, 20, kRed), fill(10, 10, 15, 15, kBlue),
      fill(10, 10, 40, 40, kBlue), fill(10, 10, 30, 30, kRed), fill(10, 10, 15, 15, kGreen),
      line(10, 10, 40, 40, kRed)}},
    {"a fraction, a corner that is not a number and one far out between rectangles the table keeps",
     kProgramScale,
     {fill(100, 70, 150, 120, kRed), fill(120.5f, 90, 170, 140, kBlue), fill(100, 70, 150, 120, kGreen),
      fill(130, 100, std::numeric_limits<float>::quiet_NaN(), 140, kRed), fill(-1000, -1000, 1000, 1000, kBlue),
      fill(150, 70, 200, 120, kRed), fill(100, 70, 150, 120, kWhiteColor)}},
};

} // namespace

TEST(CanvasLastColor, SequencesThatTemptAWrongDropEndAsDrawnOneByOne)
{
    for (const SequenceCase& c : kSequenceCases) {
        SCOPED_TRACE(c.name);
        std::vector<CanvasRect> drawn;
        const QImage picture = drawSteps(c.scale, c.steps, drawn);
        EXPECT_EQ(pictureDifference(picture, paintOneByOne(picture.size(), c.scale, drawn)), "");
    }
}

namespace {

struct RandomCase {
    const char* name;
    Scale scale;
    unsigned seed;
};

const RandomCase kRandomCases[] = {
    {"the program's scale", kProgramScale, 1u},
    {"three pixels a unit", kCoarse, 2u},
    {"a tenth of a pixel a unit", {6400, 4000, 0, 0}, 3u},
    {"both axes backwards and moved", {-640, -400, 400, 640}, 4u},
};

// A draw-heavy sequence: most rectangles from a small pool of areas, so that the same area comes
// round again often, with either kind, fractions of a unit added now and then so that equal pixel
// areas have bands of different widths, and rectangles running off the canvas.
class RandomDrawing {
public:
    RandomDrawing(Scale scale, unsigned seed) : m_scale(scale), m_random(seed)
    {
        for (int i = 0; i < 48; ++i)
            m_pool.push_back(freshRect());
    }

    CanvasRect next()
    {
        CanvasRect rect = chance(0.6) ? m_pool[pick(m_pool.size())] : freshRect();
        rect.kind = chance(0.5) ? RectKind::Filled : RectKind::Outline;
        rect.color = static_cast<std::int32_t>(m_random() & 0xffffff);
        if (chance(0.25)) {
            rect.x1 += unit(m_scale.width) * jitter();
            rect.y1 += unit(m_scale.height) * jitter();
            rect.x2 += unit(m_scale.width) * jitter();
            rect.y2 += unit(m_scale.height) * jitter();
        }
        return rect;
    }

    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_random) < p; }

private:
    static float unit(float extent) { return extent < 0 ? -1.f : 1.f; }
    float jitter() { return std::uniform_real_distribution<float>(-0.45f, 0.45f)(m_random); }
    std::size_t pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(m_random); }

    // A corner anywhere from a little before the space to a little after it, whole units mostly.
    float coordinate(float origin, float extent)
    {
        const float t = std::uniform_real_distribution<float>(-0.05f, 1.05f)(m_random);
        return std::round(origin + t * extent);
    }

    CanvasRect freshRect()
    {
        const float x = coordinate(m_scale.left, m_scale.width);
        const float y = coordinate(m_scale.top, m_scale.height);
        // Cell-sized mostly, now and then up to a third of the space, in either direction. Big ones
        // only rarely, or they would paint over whatever a fault had left wrong.
        const float reach = chance(0.1) ? 0.33f : 0.08f;
        const float w = std::round(m_scale.width * std::uniform_real_distribution<float>(-reach, reach)(m_random));
        const float h = std::round(m_scale.height * std::uniform_real_distribution<float>(-reach, reach)(m_random));
        return CanvasRect{x, y, x + w, y + h, 0, RectKind::Filled};
    }

    Scale m_scale;
    std::mt19937 m_random;
    std::vector<CanvasRect> m_pool;
};

} // namespace

TEST(CanvasLastColor, RandomSequencesWithFlushesAnywhereMatchOneByOne)
{
    for (const RandomCase& c : kRandomCases) {
        SCOPED_TRACE(c.name);
        auto canvas = makeProgramCanvas();
        canvas->setScale(c.scale.width, c.scale.height, c.scale.top, c.scale.left);
        RandomDrawing drawing(c.scale, c.seed);
        const QSize pixels = canvas->picture().size();
        const CanvasMapping mapping = mappingFor(pixels, c.scale);
        std::vector<CanvasRect> drawn;
        QImage reference = whiteImage(pixels);
        std::size_t painted = 0;

        // Frequent flushes, then none, so that only the canvas's own (when it starts its table afresh,
        // or paints a rectangle at once), then rare.
        const struct {
            int draws;
            double flushChance;
        } phases[] = {{6000, 1.0 / 40}, {12000, 0.0}, {12000, 1.0 / 2000}};
        // Compared at every flush and at the end of every phase, not only at the end, so that a
        // fault which later painting would hide is still seen.
        const auto catchUp = [&] {
            for (; painted < drawn.size(); ++painted)
                mapping.paint(reference, drawn[painted]);
        };
        for (const auto& phase : phases) {
            for (int i = 0; i < phase.draws; ++i) {
                drawn.push_back(drawing.next());
                canvas->drawRect(drawn.back());
                if (!drawing.chance(phase.flushChance))
                    continue;
                canvas->flush();
                catchUp();
                ASSERT_EQ(pictureDifference(canvas->picture(), reference), "") << "at a flush after " << painted;
            }
            catchUp();
            ASSERT_EQ(pictureDifference(canvas->picture(), reference), "") << "at the end of a phase, " << painted;
        }
        const QImage picture = canvas->picture();
        EXPECT_EQ(pictureDifference(picture, paintOneByOne(pixels, c.scale, drawn)), "");
    }
}

TEST(CanvasLastColor, LongRunsWithoutFlushOfFewRepeatedCellsMatchOneByOne)
{
    // The search's own pattern: a few dozen cells painted again and again, with cells of another
    // size now and then, thousands of rectangles before anyone flushes, nearly all of them left
    // out for a later one of the same cell. Each run stops at another count, since a cell whose
    // last color was lost is hidden as soon as that cell is painted again.
    for (const int count : {511, 512, 513, 520, 1024, 1025, 1500, 4096, 4097, 8200, 30000}) {
        SCOPED_TRACE(count);
        auto canvas = makeProgramCanvas();
        canvas->setScale(kProgramScale.width, kProgramScale.height, kProgramScale.top, kProgramScale.left);
        std::vector<CanvasRect> drawn;
        std::mt19937 random(20261218);
        const std::int32_t colors[] = {kRed, kGreen, kBlue, kWhiteColor};
        for (int i = 0; i < count; ++i) {
            const int size = random() % 25 == 0 ? 30 : 50;
            const int x = static_cast<int>(random() % 10) + 1;
            const int y = static_cast<int>(random() % 6) + 1;
            const float left = static_cast<float>(100 + (x - 1) * size);
            const float top = static_cast<float>(70 + (y - 1) * size);
            drawn.push_back(CanvasRect{left, top, left + static_cast<float>(size), top + static_cast<float>(size),
                                       colors[random() % 4], RectKind::Filled});
            canvas->drawRect(drawn.back());
        }
        const QImage picture = canvas->picture();
        EXPECT_EQ(pictureDifference(picture, paintOneByOne(picture.size(), kProgramScale, drawn)), "");
    }
}
