// Tests that the program reads the display settings as the Qt it runs on reads them.
#include "app/DisplaySettings.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// Qt reads QT_FONT_DPI with qEnvironmentVariableIntValue and the scales with QByteArray::toDouble:
// the program's reading must agree with both, whatever Qt version this is built on.
TEST(DisplaySettingsAsQtReadsThem, FontDpiAsQEnvironmentVariableIntValue)
{
    // The variable is the test's own, so setting and clearing it leaves the QT_FONT_DPI that Qt
    // itself reads untouched.
    constexpr const char* kVariable = "ITANARABE_TEST_FONT_DPI";
    // No expected numbers stand here, since Qt's answer is the measure. A prefix picks the base:
    // "0140" is octal and "0x60" hexadecimal, both 96, while "050" is 40. 2147483647 is the
    // largest int and the next number overflows.
    for (const char* text : {"96",
                             "050",
                             "0140",
                             "096",
                             "0x60",
                             "0X60",
                             "0b1100000",
                             "0b2",
                             "0x",
                             " 96",
                             "96 ",
                             "\t96\n",
                             "+96",
                             "-96",
                             "+-96",
                             "96.5",
                             "1e2",
                             "9 6",
                             "0000000000140",
                             "00000000000096",
                             "2147483647",
                             "2147483648",
                             "-2147483648",
                             "99999999999999999999",
                             ""}) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        qputenv(kVariable, text);
        bool ok = false;
        // A failed reading returns 0 as well, so ok alone tells a refusal from a real zero.
        const int qt = qEnvironmentVariableIntValue(kVariable, &ok);
        const std::optional<int> ours = fontDpiAsQtReadsIt(text);
        EXPECT_EQ(ours.has_value(), ok);
        if (ok && ours) {
            EXPECT_EQ(*ours, qt);
        }
    }
    // Cleared so that the last text does not stay in the environment for later tests in the
    // process.
    qunsetenv(kVariable);
}

TEST(DisplaySettingsAsQtReadsThem, ScaleAsQByteArrayToDouble)
{
    // QByteArray reads numbers by the C locale, so "1,5" is refused even on a desktop that writes
    // decimals with a comma.
    for (const char* text : {"1",   "1.5", " 2 ", "+2", "-2", ".5", "5.",  "1e0",  "2E-1", "\v2\f", "0x2", "1,5",
                             "2 2", "+-2", "e5",  "1e", ".",  "",   "inf", "-inf", "nan",  "1e308", "8",   "8.01"}) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        bool ok = false;
        const double qt = QByteArray(text).toDouble(&ok);
        const std::optional<double> ours = scaleAsQtReadsIt(text);
        EXPECT_EQ(ours.has_value(), ok);
        // A NaN is unequal to itself, so for "nan" the test compares just whether both readings
        // accept it.
        if (ok && ours && !std::isnan(qt)) {
            EXPECT_EQ(*ours, qt);
        }
    }
}

} // namespace
