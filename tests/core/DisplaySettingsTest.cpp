// The settings that size the window: which values are taken, and the line for one that is not.
#include "app/DisplaySettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>

namespace {

// Checks two refusals by the text they return: refusedDisplaySetting, which looks up environment
// variables through a function it is handed, and refusedDisplayScale, which gets a finished ratio
// and text height. For both, an empty string means accepted, and a refusal is one line ending in a
// line break. Each suite draws its rows from a table and has one body that branches on whether the
// row expects a refusal. The two number readers are also tested directly; nullopt from them means
// the text is no number, which is kept apart from a number out of range.
struct SettingCase {
    const char* name;
    std::map<std::string, std::string> environment;
    const char* refused; // the variable the line names, or null when every setting is taken
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SettingCase. Without it a failing row would be shown as raw bytes.
void PrintTo(const SettingCase& c, std::ostream* out)
{
    *out << c.name;
}

class DisplaySettingsTest : public ::testing::TestWithParam<SettingCase> {};

// Serves the lookups from the map, so a test need not touch the process's environment. A name
// absent from the map gives null, as getenv does for an unset variable, while one mapped to ""
// gives a pointer to an empty string. The pointers refer to the map's own strings and are valid
// for as long as the caller's map lives.
std::string refusal(const std::map<std::string, std::string>& environment)
{
    return refusedDisplaySetting([&](const char* name) -> const char* {
        const auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
    });
}

} // namespace

TEST_P(DisplaySettingsTest, TakesSaneValuesAndNamesTheFirstThatIsNot)
{
    const SettingCase& c = GetParam();
    const std::string line = refusal(c.environment);
    if (c.refused == nullptr) {
        EXPECT_EQ(line, "");
        return;
    }
    // Has to stop the test: for an empty string find gives npos and size() - 1 wraps round to that
    // same value, so the line-break check below would pass.
    ASSERT_FALSE(line.empty());
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // starts-with check.
    EXPECT_EQ(line.rfind("itanarabe: 環境変数 " + std::string(c.refused) + "=\"", 0), 0u) << line;
    // The first line break being the last character proves that there is exactly one.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
    // The value, quoted (a control character escaped), and the range the program takes.
    const std::string value = c.environment.at(c.refused);
    // An escape character in the value must not reach the line raw, so such a row checks only that
    // it is absent. The other rows look for the value's first 32 bytes directly after the opening
    // quote.
    if (value.find('\x1b') == std::string::npos)
        EXPECT_NE(line.find("=\"" + value.substr(0, 32)), std::string::npos) << line;
    else
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    // Both scale variables share one range, so only the font setting needs its own text here.
    EXPECT_NE(line.find(std::string(c.refused) == "QT_FONT_DPI" ? "48 から 480" : "0.5 から 8"), std::string::npos)
        << line;
}

// The bounds belong to the range: 0.5 and 8 are taken, 0.49 and 8.01 refused, and likewise 48 and
// 480 for the font. The base decides some rows: 0140 is 64 + 32 = 96, as are 0x60 and 0b1100000,
// whereas 050 is 40 and too low, and 096 is no number because 9 is not an octal digit. In a list
// one bad entry is enough, as in "1;0", and "a=b=2" shows that the scale follows the last equals
// sign. Names become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Values, DisplaySettingsTest,
    ::testing::Values(
        SettingCase{"NoneSet", {}, nullptr},
        SettingCase{"EmptyAreNotSettings",
                    {{"QT_SCALE_FACTOR", ""}, {"QT_SCREEN_SCALE_FACTORS", ""}, {"QT_FONT_DPI", " "}},
                    nullptr},
        SettingCase{"UsualScales", {{"QT_SCALE_FACTOR", "1.5"}, {"QT_FONT_DPI", "96"}}, nullptr},
        SettingCase{"ScaleAtItsBounds", {{"QT_SCALE_FACTOR", "0.5"}}, nullptr},
        SettingCase{"ScaleAtItsUpperBound", {{"QT_SCALE_FACTOR", "8"}}, nullptr},
        SettingCase{"ScaleWithBlanksAndSign", {{"QT_SCALE_FACTOR", " +2 "}}, nullptr},
        SettingCase{"ScaleZero", {{"QT_SCALE_FACTOR", "0"}}, "QT_SCALE_FACTOR"},
        SettingCase{"ScaleNaN", {{"QT_SCALE_FACTOR", "nan"}}, "QT_SCALE_FACTOR"},
        SettingCase{"ScaleInfinity", {{"QT_SCALE_FACTOR", "inf"}}, "QT_SCALE_FACTOR"},
        SettingCase{"ScaleNegative", {{"QT_SCALE_FACTOR", "-1"}}, "QT_SCALE_FACTOR"},
        SettingCase{"ScaleThousand", {{"QT_SCALE_FACTOR", "1000"}}, "QT_SCALE_FACTOR"},
        SettingCase{"ScaleJustBelow", {{"QT_SCALE_FACTOR", "0.49"}}, "QT_SCALE_FACTOR"},
        SettingCase{"ScaleJustAbove", {{"QT_SCALE_FACTOR", "8.01"}}, "QT_SCALE_FACTOR"},
        SettingCase{"ScaleHuge", {{"QT_SCALE_FACTOR", "1e308"}}, "QT_SCALE_FACTOR"},
        SettingCase{"ScaleNotANumber", {{"QT_SCALE_FACTOR", "two"}}, "QT_SCALE_FACTOR"},
        SettingCase{"ScaleWithTrailingText", {{"QT_SCALE_FACTOR", "1.5x"}}, "QT_SCALE_FACTOR"},
        SettingCase{"ScaleWithAControlCharacter", {{"QT_SCALE_FACTOR", "1\x1b[2J"}}, "QT_SCALE_FACTOR"},
        SettingCase{"ScreenScalesByOrder", {{"QT_SCREEN_SCALE_FACTORS", "1;2;1.25"}}, nullptr},
        SettingCase{"ScreenScalesByName", {{"QT_SCREEN_SCALE_FACTORS", "HDMI-1=2;eDP-1=1.5;"}}, nullptr},
        SettingCase{"ScreenScaleZero", {{"QT_SCREEN_SCALE_FACTORS", "1;0"}}, "QT_SCREEN_SCALE_FACTORS"},
        SettingCase{"ScreenScaleByNameNaN", {{"QT_SCREEN_SCALE_FACTORS", "eDP-1=nan"}}, "QT_SCREEN_SCALE_FACTORS"},
        SettingCase{"ScreenScaleHuge", {{"QT_SCREEN_SCALE_FACTORS", "DP-1=1000"}}, "QT_SCREEN_SCALE_FACTORS"},
        SettingCase{"FontDpiAtItsBounds", {{"QT_FONT_DPI", "48"}}, nullptr},
        SettingCase{"FontDpiAtItsUpperBound", {{"QT_FONT_DPI", "480"}}, nullptr},
        SettingCase{"FontDpiHundredThousand", {{"QT_FONT_DPI", "100000"}}, "QT_FONT_DPI"},
        SettingCase{"FontDpiZero", {{"QT_FONT_DPI", "0"}}, "QT_FONT_DPI"},
        SettingCase{"FontDpiNegative", {{"QT_FONT_DPI", "-96"}}, "QT_FONT_DPI"},
        SettingCase{"FontDpiFraction", {{"QT_FONT_DPI", "96.5"}}, "QT_FONT_DPI"},
        SettingCase{"FontDpiPastThirtyTwoBits", {{"QT_FONT_DPI", "99999999999999999999"}}, "QT_FONT_DPI"},
        SettingCase{"FirstRefusedIsNamed", {{"QT_SCALE_FACTOR", "1"}, {"QT_FONT_DPI", "1"}}, "QT_FONT_DPI"},
        // Read as Qt reads them: QT_FONT_DPI takes its base from its start, as C does.
        SettingCase{"FontDpiOctalAsQtReadsIt", {{"QT_FONT_DPI", "050"}}, "QT_FONT_DPI"},
        SettingCase{"FontDpiOctalInRange", {{"QT_FONT_DPI", "0140"}}, nullptr},
        SettingCase{"FontDpiHexadecimal", {{"QT_FONT_DPI", "0x60"}}, nullptr},
        SettingCase{"FontDpiBinary", {{"QT_FONT_DPI", "0b1100000"}}, nullptr},
        SettingCase{"FontDpiWithBlanksAndSign", {{"QT_FONT_DPI", " +96\t"}}, nullptr},
        SettingCase{"FontDpiNotOctal", {{"QT_FONT_DPI", "096"}}, "QT_FONT_DPI"},
        SettingCase{"FontDpiLongerThanQtReads", {{"QT_FONT_DPI", "00000000000096"}}, "QT_FONT_DPI"},
        SettingCase{"ScaleWithEveryBlankQtSkips", {{"QT_SCALE_FACTOR", "\v\f2 "}}, nullptr},
        SettingCase{"ScaleInfinitySpelledOut", {{"QT_SCALE_FACTOR", "infinity"}}, "QT_SCALE_FACTOR"},
        SettingCase{"ScaleHexadecimal", {{"QT_SCALE_FACTOR", "0x2"}}, "QT_SCALE_FACTOR"},
        SettingCase{"ScreenScaleNamedWithAnEqualsSign", {{"QT_SCREEN_SCALE_FACTORS", "a=b=2"}}, nullptr}),
    [](const ::testing::TestParamInfo<SettingCase>& info) { return std::string(info.param.name); });

// The size is counted in bytes, of which each Japanese character takes three in UTF-8, so 300
// leaves room for far fewer than 300 characters. The ellipsis is what shows that the value was
// cut.
TEST(DisplaySettings, ALongValueIsQuotedCutAndTheLineStaysShort)
{
    const std::string line = refusal({{"QT_SCALE_FACTOR", std::string(100000, '9')}});
    EXPECT_LT(line.size(), 300u) << line;
    EXPECT_NE(line.find("…"), std::string::npos) << line;
}

// 050 is octal, 5 × 8 = 40, so the line adds that reading to the text as written. 500 is refused
// too, but reads as it is written and gets no such note.
TEST(DisplaySettings, AFontDpiReadOtherwiseThanWrittenIsToldAsQtReadsIt)
{
    const std::string line = refusal({{"QT_FONT_DPI", "050"}});
    EXPECT_NE(line.find("QT_FONT_DPI=\"050\" (Qt の読みでは 40) では"), std::string::npos) << line;
    EXPECT_EQ(refusal({{"QT_FONT_DPI", "500"}}).find("Qt の読み"), std::string::npos);
}

TEST(DisplaySettings, NumbersAreReadAsQtReadsThem)
{
    EXPECT_EQ(fontDpiAsQtReadsIt("050"), 40);
    EXPECT_EQ(fontDpiAsQtReadsIt("0X60"), 96);
    EXPECT_EQ(fontDpiAsQtReadsIt("-0x10"), -16);
    EXPECT_EQ(fontDpiAsQtReadsIt("0"), 0);
    EXPECT_EQ(fontDpiAsQtReadsIt("2147483647"), 2147483647);
    // One past the largest int is no number at all; it neither wraps nor sticks at the limit.
    EXPECT_EQ(fontDpiAsQtReadsIt("2147483648"), std::nullopt);
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would give a wider type.
    EXPECT_EQ(fontDpiAsQtReadsIt("-2147483648"), -2147483647 - 1);
    // "08" and "0b2" fail on a digit outside their base, "0x" and "0b" for want of digits after
    // the prefix.
    for (const char* unread : {"", " ", "+", "0x", "0b", "08", "9 6", "+-96", "96.0", "1e2", "0b2"})
        EXPECT_EQ(fontDpiAsQtReadsIt(unread), std::nullopt) << '"' << unread << '"';
    EXPECT_EQ(scaleAsQtReadsIt(" 1.5 "), 1.5);
    EXPECT_EQ(scaleAsQtReadsIt("+.5"), 0.5);
    EXPECT_EQ(scaleAsQtReadsIt("5."), 5.0);
    EXPECT_EQ(scaleAsQtReadsIt("-2e1"), -20.0);
    EXPECT_EQ(scaleAsQtReadsIt("-inf"), -std::numeric_limits<double>::infinity());
    // NaN equals nothing, itself included, so EXPECT_EQ cannot be used. A nullopt turns into 0
    // here and fails the check.
    EXPECT_TRUE(std::isnan(scaleAsQtReadsIt("nan").value_or(0)));
    // The spelling matters: "inf" is read, but "INF" and "infinity" are not.
    for (const char* unread : {"", "+", ".", "e5", "1e", "+-2", "INF", "infinity", "0x2", "1,5", "2 2"})
        EXPECT_EQ(scaleAsQtReadsIt(unread), std::nullopt) << '"' << unread << '"';
}

namespace {

// The ratio and the text height count together: their product is the height on the screen. At
// ratio 8, 12 pixels become 96 and are just taken; at ratio 2, 96 pixels become 192 and are
// refused, though the ratio alone would pass.
struct ScaleCase {
    const char* name;
    double devicePixelRatio;
    int textPixels;
    bool refused;
};

void PrintTo(const ScaleCase& c, std::ostream* out)
{
    *out << c.name;
}

class DisplayScaleTest : public ::testing::TestWithParam<ScaleCase> {};

} // namespace

// What Qt makes of the settings and the screen together: the window's scale and its texts' height.
TEST_P(DisplayScaleTest, TakesAUsableWholeAndRefusesTheRestInOneLine)
{
    const ScaleCase& c = GetParam();
    const std::string line = refusedDisplayScale({c.devicePixelRatio, c.textPixels, 663, 450});
    if (!c.refused) {
        EXPECT_EQ(line, "");
        return;
    }
    ASSERT_FALSE(line.empty());
    // The environment check names a single variable; this line lists all three and the screen's
    // resolution, whichever row is refused.
    EXPECT_EQ(
        line.rfind("itanarabe: 表示の設定 (QT_SCALE_FACTOR、QT_SCREEN_SCALE_FACTORS、QT_FONT_DPI、画面の解像度) を", 0),
        0u)
        << line;
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
    // The row with ratio 1e300 strains this limit: sizes written out in full would take some 300
    // digits each.
    EXPECT_LT(line.size(), 400u) << line;
    EXPECT_NE(line.find("倍率は 8 まで、文字は画面の 6 から 96 ピクセルまで"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Scales, DisplayScaleTest,
    ::testing::Values(ScaleCase{"Usual", 1, 12, false}, ScaleCase{"HalfAtItsBound", 0.5, 12, false},
                      ScaleCase{"EightAtItsBound", 8, 12, false}, ScaleCase{"FiveFromAFontDpi", 5, 12, false},
                      ScaleCase{"AFontDpiUnscaledToFivefold", 1, 60, false}, ScaleCase{"EightByEight", 64, 12, true},
                      ScaleCase{"FourByFour", 16, 12, true}, ScaleCase{"EightWithAFontDpiOfFivefold", 40, 12, true},
                      ScaleCase{"JustPastEight", 8.01, 12, true}, ScaleCase{"HalfByHalf", 0.25, 12, true},
                      ScaleCase{"AnXResolutionOfAHundredThousand", 1041.67, 12, true},
                      ScaleCase{"ThatResolutionUnscaled", 1, 12500, true},
                      ScaleCase{"TextsEightfoldOnAScaleOfTwo", 2, 96, true}, ScaleCase{"NoRatio", 0, 12, true},
                      ScaleCase{"NaN", std::numeric_limits<double>::quiet_NaN(), 12, true},
                      ScaleCase{"Infinite", std::numeric_limits<double>::infinity(), 12, true},
                      ScaleCase{"Huge", 1e300, 12, true}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

// The numbers are products with the ratio: 663 × 40 = 26520, 450 × 40 = 18000, and 12 × 40 = 480
// for the texts.
TEST(DisplaySettings, ARefusedScaleTellsTheWindowAndTheTextsOnTheScreen)
{
    const std::string line = refusedDisplayScale({40, 12, 663, 450});
    EXPECT_NE(line.find("窓は画面の 26520 × 18000 ピクセル以上 (倍率 40)、文字は 480 ピクセル"), std::string::npos)
        << line;
}
