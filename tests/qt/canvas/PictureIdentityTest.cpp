// The real search drawing on the canvas, flushed at odd moments and resized mid-run, against the one-by-one picture.
#include "CanvasTestSupport.h"

#include "app/Form1Events.h"
#include "app/StartUp.h"
#include "core/Program.h"
#include "draw/BoardDrawing.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct SizeChange {
    long long atPump;
    void (*handler)(Program&);
};

struct Scenario {
    const char* name;
    int stopAtPattern;  // Abort is pressed at this pattern's pause
    double flushChance; // chance that a pump flushes the canvas
    bool flushAtPause;  // flush when the pause starts waiting, as a screen would
    std::vector<SizeChange> sizeChanges;
};

const Scenario kScenarios[] = {
    {"flushed often, every cell size in turn",
     5,
     1.0 / 4000,
     true,
     {{40000, Form1Events::m11Click},
      {150000, Form1Events::m13Click},
      {400000, Form1Events::m12Click},
      {700000, Form1Events::m14Click},
      {1000000, Form1Events::m11Click}}},
    {"never flushed by the pumps: only the canvas's own flushes and the end",
     3,
     0.0,
     false,
     {{100000, Form1Events::m12Click}, {300000, Form1Events::m14Click}}},
    {"flushed at every pump for a while", 1, 1.0, false, {{200, Form1Events::m13Click}}},
};

} // namespace

TEST(CanvasPictureIdentity, TheSearchsPictureIsEveryRecordedRectanglePaintedInOrder)
{
    for (const Scenario& scenario : kScenarios) {
        SCOPED_TRACE(scenario.name);
        auto canvas = makeProgramCanvas();
        CanvasPlatform platform(*canvas);
        Program program(platform);

        std::mt19937 random(7);
        long long pumps = 0;
        std::size_t nextChange = 0;
        int patterns = 0;
        std::vector<std::string> pauseDifferences;
        platform.onPump = [&] {
            ++pumps;
            if (nextChange < scenario.sizeChanges.size() && pumps == scenario.sizeChanges[nextChange].atPump)
                scenario.sizeChanges[nextChange++].handler(program);
            // Every pump flushes while it is cheap to, at the very start; after that by chance.
            const bool flushNow = scenario.flushChance >= 1.0
                                      ? pumps < 20000
                                      : std::uniform_real_distribution<double>(0, 1)(random) < scenario.flushChance;
            if (flushNow)
                canvas->flush();
        };
        platform.onWait = [&] {
            ++patterns;
            if (scenario.flushAtPause)
                canvas->flush();
            // The finished tiling stays drawn for the pause: check it as it stands now.
            const QImage picture = canvas->picture();
            pauseDifferences.push_back(
                pictureDifference(picture, paintOneByOne(picture.size(), kProgramScale, platform.drawn)));
            if (patterns == scenario.stopAtPattern)
                Form1Events::command3Click(program);
            else
                Form1Events::command2Click(program);
        };

        Form1Events::load(program);
        ASSERT_EQ(platform.failure, "");
        Form1Events::command1Click(program);

        EXPECT_EQ(platform.failure, "");
        EXPECT_EQ(platform.endStatus, 0);
        EXPECT_EQ(patterns, scenario.stopAtPattern);
        EXPECT_EQ(nextChange, scenario.sizeChanges.size()) << "the run ended before every size change";
        for (std::size_t i = 0; i < pauseDifferences.size(); ++i)
            EXPECT_EQ(pauseDifferences[i], "") << "at the pause of pattern " << i + 1;
        const QImage picture = canvas->picture();
        EXPECT_EQ(pictureDifference(picture, paintOneByOne(picture.size(), kProgramScale, platform.drawn)), "");
    }
}
