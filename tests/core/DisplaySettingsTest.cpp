// The settings that size the window: which values are taken, and the line for one that is not.
#include "app/DisplaySettings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Checks refusedDisplaySetting against made-up environments, so the variables of the machine
// running the tests play no part. refusal turns a map into the lookup function that the call
// expects and returns its line, which is empty when every setting is taken. The parameterized test
// compares that line with the variable a case expects to be named; a separate test covers a very
// long value.
struct SettingCase {
    const char* name;
    std::map<std::string, std::string> environment;
    const char* refused; // the variable the line names, or null when every setting is taken
};

void PrintTo(const SettingCase& c, std::ostream* out)
{
    *out << c.name;
}

class DisplaySettingsTest : public ::testing::TestWithParam<SettingCase> {};

std::string refusal(const std::map<std::string, std::string>& environment)
{
    // A name missing from the map gives null, as getenv does for an unset variable. The pointer
    // for a found one points into the map, which outlives the call.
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
    // This has to stop the test: on an empty line, size() - 1 further down would wrap around to a
    // huge number.
    ASSERT_FALSE(line.empty());
    // rfind with position 0 can match at the very start and nowhere else, so this tests the
    // beginning of the line.
    EXPECT_EQ(line.rfind("itanarabe: 環境変数 " + std::string(c.refused) + "=\"", 0), 0u) << line;
    // The first line break must also be the last character. That rules out a second break as well
    // as a missing one, since find would then give npos.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
    // The value, quoted (a control character escaped), and the range the program takes.
    const std::string value = c.environment.at(c.refused);
    // An escaped value no longer appears as it was set, so for it the test asks just that the raw
    // escape character is gone. Other values must follow the opening quote, compared up to their
    // first 32 characters.
    if (value.find('\x1b') == std::string::npos)
        EXPECT_NE(line.find("=\"" + value.substr(0, 32)), std::string::npos) << line;
    else
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    // The font setting has its own range, 48 to 480; both scale variables share 0.5 to 8.
    EXPECT_NE(line.find(std::string(c.refused) == "QT_FONT_DPI" ? "48 から 480" : "0.5 から 8"), std::string::npos)
        << line;
}

// The bounds themselves are taken, while 0.49 and 8.01 just outside are refused. A value that is
// empty or blank counts as not set. Screen scales are a list split at semicolons, each entry with
// or without a screen name, and one bad entry refuses the variable: in "1;0" the 1 does not save
// it. In the last case the scale of 1 is fine, so the line must name QT_FONT_DPI.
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
        SettingCase{"FirstRefusedIsNamed", {{"QT_SCALE_FACTOR", "1"}, {"QT_FONT_DPI", "1"}}, "QT_FONT_DPI"}),
    [](const ::testing::TestParamInfo<SettingCase>& info) { return std::string(info.param.name); });

TEST(DisplaySettings, ALongValueIsQuotedCutAndTheLineStaysShort)
{
    const std::string line = refusal({{"QT_SCALE_FACTOR", std::string(100000, '9')}});
    // size() counts bytes, and the Japanese text takes several for each character, so the limit
    // leaves room for the message but not for the 100000 digits.
    EXPECT_LT(line.size(), 300u) << line;
    // The ellipsis tells the reader that the quoted value was cut.
    EXPECT_NE(line.find("…"), std::string::npos) << line;
}
