// Tests of where the program sounds the desktop's bell itself rather than leaving it to Qt.
#include "app/qt/DesktopBell.h"

#include <QGuiApplication>
#include <QString>

#include <gtest/gtest.h>

namespace {

TEST(DesktopBell, SoundsOnlyOnWaylandWhereQtRingsNoBell)
{
    // X rings its own bell; offscreen and minimal run the tests and the bench, with nobody to hear.
    const struct {
        const char* platform;
        bool sounds;
    } cases[] = {{"wayland", true}, {"wayland-egl", true}, {"xcb", false}, {"offscreen", false}, {"minimal", false}};
    for (const auto& c : cases)
        EXPECT_EQ(DesktopBell::soundsFor(QString::fromLatin1(c.platform)), c.sounds) << c.platform;
}

TEST(DesktopBell, LeavesTheBeepToQtOnTheTestsPlatform)
{
    ASSERT_FALSE(DesktopBell::soundsFor(QGuiApplication::platformName()));
    EXPECT_FALSE(DesktopBell::ring());
}

} // namespace
