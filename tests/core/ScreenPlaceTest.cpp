// The window's first place: its usual place when its frame fits the screen's free area, else
// moved as far as the area needs, the top-left corner first.
#include "app/ScreenPlace.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>

namespace {

struct PlaceCase {
    const char* name;
    ScreenRect frame;
    ScreenRect available;
    ScreenPoint expected;
};

void PrintTo(const PlaceCase& c, std::ostream* out)
{
    *out << c.name;
}

class ScreenPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

// A window at its usual place, (133, 127), of about the size it opens at.
constexpr ScreenRect usual{133, 127, 663, 470};

} // namespace

TEST_P(ScreenPlaceTest, PutsTheFrameWhereItBelongs)
{
    const ScreenPoint place = placeOnScreen(GetParam().frame, GetParam().available);
    EXPECT_EQ(place.x, GetParam().expected.x);
    EXPECT_EQ(place.y, GetParam().expected.y);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenPlaceTest,
    ::testing::Values(PlaceCase{"FitsOnALargeScreen", usual, {0, 0, 1920, 1080}, {133, 127}},
                      PlaceCase{"FitsExactly", usual, {133, 127, 663, 470}, {133, 127}},
                      PlaceCase{"FitsBelowAPanelAtTheTop", usual, {0, 27, 1024, 741}, {133, 127}},
                      // Too far right or down: moved back just enough, not to the corner.
                      PlaceCase{"RightEdgeOneShort", usual, {0, 0, 795, 768}, {132, 127}},
                      PlaceCase{"NarrowScreen", usual, {0, 0, 700, 768}, {37, 127}},
                      PlaceCase{"LowScreen", usual, {0, 0, 1024, 500}, {133, 30}},
                      // Larger than the area: the top-left corner goes to the area's, the rest hangs off.
                      PlaceCase{"TinyScreen", usual, {0, 0, 320, 240}, {0, 0}},
                      PlaceCase{"TinyScreenWithAPanelAtTheTop", usual, {0, 24, 320, 216}, {0, 24}},
                      PlaceCase{"WideButLow", usual, {0, 0, 1920, 400}, {133, 0}},
                      PlaceCase{"NarrowButTall", usual, {0, 0, 600, 1200}, {0, 127}},
                      // A panel on the left or above the usual place: moved right or down onto the area.
                      PlaceCase{"PanelOnTheLeft", usual, {200, 0, 1720, 1080}, {200, 127}},
                      PlaceCase{"PanelAbove", usual, {0, 150, 1920, 930}, {133, 150}},
                      // A second screen: the area is wherever that screen is.
                      PlaceCase{"ScreenRightOfAnother", {2053, 127, 663, 470}, {1920, 0, 1280, 1024}, {2053, 127}},
                      PlaceCase{"SmallScreenRightOfAnother", {2053, 127, 663, 470}, {1920, 0, 640, 480}, {1920, 10}},
                      PlaceCase{"ScreenAtNegativeCoordinates", usual, {-800, -600, 800, 600}, {-663, -470}},
                      // Nothing known of the area, or no frame: left alone.
                      PlaceCase{"AreaOfNoSize", usual, {0, 0, 0, 0}, {133, 127}},
                      PlaceCase{"AreaOfNegativeSize", usual, {0, 0, -5, 100}, {133, 127}},
                      PlaceCase{"FrameOfNoSize", {133, 127, 0, 0}, {0, 0, 320, 240}, {133, 127}},
                      // No sum of coordinates wraps.
                      PlaceCase{"FarCoordinates", {INT_MAX - 10, INT_MIN + 10, 663, 470}, {0, 0, 1024, 768}, {361, 0}},
                      PlaceCase{"AreaAtTheEndOfTheRange",
                                {0, 0, 663, 470},
                                {INT_MAX - 100, INT_MAX - 100, 100, 100},
                                {INT_MAX - 100, INT_MAX - 100}}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });
